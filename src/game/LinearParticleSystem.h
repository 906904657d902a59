#pragma once

#include "game/ParticleSystem.h"

// A smoke trail: a puff at the target's position every interval. Once the
// target is gone it lets its puffs fade, then marks itself dead.
class CLinearParticleSystem : public CParticleSystem
{
public:
    static constexpr float kSpread = 0.5f;

    // interval: seconds between two puffs. Owns its box geometry from the start.
    CLinearParticleSystem(CObject* target, CMaterial* material, float interval);

    void Think() override;

private:
    float m_spread = kSpread;
    float m_interval = 0.0f;
    std::uint32_t m_lastEmitTime = 0;
};

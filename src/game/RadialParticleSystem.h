#pragma once

#include "game/ParticleSystem.h"

// A smoke burst: count puffs released at once from one point, flying outwards
// and braking hard; the system marks itself dead when they have faded.
class CRadialParticleSystem : public CParticleSystem
{
public:
    static constexpr float kParticleSize = 0.5f;
    static constexpr float kSpeed = 500.0f;
    static constexpr float kDrag = 100.0f; // braking rate per second

    // count is cut to 0..kMaxParticles.
    CRadialParticleSystem(const CVector3& centre, CMaterial* material, int count);

    void Think() override;

private:
    float m_particleSize = kParticleSize;
    float m_speed = kSpeed;
    float m_drag = kDrag;
};

// A burst of count puffs of "smoke.tga" at centre, put into the world and think lists; not owned
// by the caller. Used by bombs and robots when they blow up.
CRadialParticleSystem* MakeSmokeBurst(const CVector3& centre, int count);

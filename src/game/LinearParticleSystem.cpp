/*
 * Emits puffs around a target at a set interval, and kills itself once the target is gone and no
 * particles remain.
 */
#include "game/LinearParticleSystem.h"

#include "core/Timer.h"

CLinearParticleSystem::CLinearParticleSystem(CObject* target, CMaterial* material, float interval)
    : CParticleSystem(material, target), m_interval(interval)
{
}

void CLinearParticleSystem::Think()
{
    CObject* target = m_target.Get();
    if (target == nullptr && m_particles.empty()) {
        Kill();
        return;
    }
    const std::uint32_t now = CTimer::Get().GetTicks();
    // The interval is in seconds, the ticks in milliseconds: with 0.5 and a last puff at 1000, the
    // next comes in the first call past 1500, one puff however late.
    if (target != nullptr && double(m_lastEmitTime) + double(m_interval) * 1000.0 < double(now)) {
        m_lastEmitTime = now;
        const float o1 = RandomFraction() * m_spread * 0.5f;
        const float o2 = RandomFraction() * m_spread * 0.5f;
        const float o3 = RandomFraction() * m_spread * 0.5f;
        CParticle puff;
        puff.position = target->GetPosition() + CVector3(o3, o2, o1);
        puff.size = m_spread;
        puff.birthTime = now;
        m_particles.push_back(puff);
    }
    RebuildCullingBox(now);
}

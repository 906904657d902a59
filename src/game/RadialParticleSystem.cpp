/*
 * The constructor makes all the puffs up front with one shared birth time, then each Think brakes
 * and moves them until the list is empty and the system kills itself. MakeSmokeBurst builds and
 * registers one.
 */
#include "game/RadialParticleSystem.h"

#include "core/Timer.h"
#include "math/Random.h"
#include "physics/PhysicsSpace.h"
#include "render/Material.h"
#include "render/MaterialManager.h"

#include <algorithm>

CRadialParticleSystem::CRadialParticleSystem(const CVector3& centre, CMaterial* material, int count)
    : CParticleSystem(material, nullptr)
{
    count = std::clamp(count, 0, kMaxParticles);
    const std::uint32_t now = CTimer::Get().GetTicks();
    for (int i = 0; i < count; ++i) {
        // If RandomValue() spans 0..kRandomMax, this runs from 0.6 to about -0.6; normalizing
        // later drops the scale, so only the direction counts.
        const float d = (float(kRandomMax / 2 - RandomValue()) / float(kRandomMax)) * 2.0f * 0.6f;
        const float e = (float(kRandomMax / 2 - RandomValue()) / float(kRandomMax)) * 2.0f * 0.6f;
        const float f = (float(kRandomMax / 2 - RandomValue()) / float(kRandomMax)) * 2.0f * 0.6f;
        const CVector3 direction(f, e, d);
        CParticle puff;
        puff.position = centre;
        // The one direction with no length stays put.
        if (direction.Length() > 0.0f)
            puff.velocity = direction.Normalized() * m_speed;
        puff.size = m_particleSize;
        puff.birthTime = now;
        m_particles.push_back(puff);
    }
}

void CRadialParticleSystem::Think()
{
    // A count of 0 or below ends here on the first Think.
    if (m_particles.empty()) {
        Kill();
        return;
    }
    const float frameTime = CTimer::Get().GetFrameTime();
    // The cap keeps the factor below from going negative and reversing the puffs. At 0.004 s, k is
    // 0.4: speed 500 drops to 300, then moves 1.2 units.
    const float k = std::min(frameTime * m_drag, 1.0f);
    for (CParticle& particle : m_particles) {
        particle.velocity = particle.velocity * (1.0f - k);
        particle.position += particle.velocity * frameTime;
    }
    RebuildCullingBox(CTimer::Get().GetTicks());
}

CRadialParticleSystem* MakeSmokeBurst(const CVector3& centre, int count)
{
    auto* smoke = dynamic_cast<CMaterial*>(CMaterialManager::Get().LoadMaterial("smoke.tga"));
    auto* burst = new CRadialParticleSystem(centre, smoke, count);
    CPhysicsSpace::Get().AddObject(burst);
    CPhysicsSpace::Get().AddThinker(burst);
    return burst;
}

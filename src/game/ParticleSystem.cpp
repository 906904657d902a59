#include "game/ParticleSystem.h"

#include "core/Log.h"
#include "core/Timer.h"
#include "game/LinearParticleSystem.h"
#include "game/RadialParticleSystem.h"
#include "math/Random.h"
#include "physics/Geometry.h"
#include "physics/PhysicsSpace.h"
#include "render/Material.h"
#include "render/MaterialManager.h"
#include "render/Renderer.h"
#include "script/ScriptSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace {

using S = CScriptSystem;

// Milliseconds from then to now, negative when now comes first.
float Elapsed(std::uint32_t then, std::uint32_t now)
{
    return float(std::int64_t(now) - std::int64_t(then));
}

CMaterial* LoadParticleMaterial(lua_State* L, int index)
{
    const char* name = S::GetString(L, index);
    return name ? dynamic_cast<CMaterial*>(CMaterialManager::Get().LoadMaterial(name)) : nullptr;
}

// Named for particle systems alone: a unity build compiles this file beside others, and a template
// called Register would win overload resolution over their own Register(CObject*).
template <class System>
System* RegisterParticleSystem(System* system)
{
    CPhysicsSpace& space = CPhysicsSpace::Get();
    space.AddObject(system);
    space.AddThinker(system);
    return system;
}

} // namespace

bool CParticle::IsSpent(std::uint32_t now) const
{
    return double(birthTime) + double(lifetime) * 1000.0 < double(now);
}

float CParticleSystem::RandomFraction()
{
    return float(RandomValue()) / float(kRandomMax);
}

CParticleSystem::CParticleSystem(CMaterial* material, CObject* target) : m_material(material)
{
    m_target.Set(target);
    m_info.owner = this;
    m_info.collidable = false;
    m_info.rayHittable = false;
    m_geom = CreateBoxGeom(1.0f, 1.0f, 1.0f, &m_info);
}

CParticleSystem::~CParticleSystem()
{
    CPhysicsSpace& space = CPhysicsSpace::Get();
    space.RemoveThinker(this);
    space.RemoveObject(this);
    DestroyGeom(m_geom);
}

void CParticleSystem::Draw()
{
    const std::uint32_t now = CTimer::Get().GetTicks();
    CRenderer& renderer = CRenderer::Get();
    for (const CParticle& particle : m_particles) {
        const float fade = 1.0f - Elapsed(particle.birthTime, now) / (particle.lifetime * 1000.0f);
        renderer.AddBillboard(particle.position, particle.size * (1.0f - fade) * (kGrowth - 1.0f) + particle.size,
                              fade, m_material);
    }
}

void CParticleSystem::RebuildCullingBox(std::uint32_t now)
{
    CVector3 low, high;
    bool any = false;
    float largest = 0.0f;
    for (auto it = m_particles.begin(); it != m_particles.end();) {
        if (it->IsSpent(now)) {
            it = m_particles.erase(it);
            continue;
        }
        const CVector3& p = it->position;
        low = any ? CVector3(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)) : p;
        high = any ? CVector3(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)) : p;
        largest = std::max(largest, it->size);
        any = true;
        ++it;
    }
    // The box reaches as far as a puff's quad can grow (five times its size), so a puff is found
    // while any part of it may show; a box of no size would never be found by the space at all.
    const float reach = std::max(kGrowth * largest, kMinimumReach);
    const CVector3 extent = high - low + CVector3(reach, reach, reach) * 2.0f;
    const CVector3 centre = (low + high) * 0.5f;
    CPhysicsSpace& space = CPhysicsSpace::Get();
    // Without a finite box there is nothing the view could find.
    if (!any || !extent.IsFinite() || !centre.IsFinite()) {
        space.RemoveGeom(m_geom);
        DestroyGeom(m_geom);
        m_geom = nullptr;
        return;
    }
    if (m_geom == nullptr) {
        m_geom = CreateBoxGeom(extent.x, extent.y, extent.z, &m_info);
        space.AddGeom(m_geom);
    } else {
        dGeomBoxSetLengths(m_geom, extent.x, extent.y, extent.z);
    }
    dGeomSetPosition(m_geom, centre.x, centre.y, centre.z);
}

int ScriptCreateLinearParticleSystem(lua_State* L)
{
    S::CheckArgCount(L, 3);
    CObject* target = S::GetTargetAs<CObject>(L, -3);
    const float interval = S::GetNumber(L, -1);
    CMaterial* material = std::isfinite(interval) ? LoadParticleMaterial(L, -2) : nullptr;
    if (material == nullptr) {
        S::PushNil(L);
        return 1;
    }
    S::PushHandle(L, RegisterParticleSystem(new CLinearParticleSystem(target, material, interval)));
    return 1;
}

int ScriptCreateRadialParticleSystem(lua_State* L)
{
    S::CheckArgCount(L, 5);
    const CVector3 centre(S::GetNumber(L, -5), S::GetNumber(L, -4), S::GetNumber(L, -3));
    const int count = S::GetInteger(L, -1);
    CMaterial* material = centre.IsFinite() ? LoadParticleMaterial(L, -2) : nullptr;
    if (material == nullptr) {
        S::PushNil(L);
        return 1;
    }
    if (count > CParticleSystem::kMaxParticles) {
        // The number as the script gave it: the count read is already clamped to the int range.
        const char* asked = S::GetString(L, -1);
        CLog::Get().Warning(std::string("Particle count ") + (asked ? asked : "?") + " cut to " +
                            std::to_string(CParticleSystem::kMaxParticles));
    }
    S::PushHandle(L, RegisterParticleSystem(new CRadialParticleSystem(centre, material, count)));
    return 1;
}

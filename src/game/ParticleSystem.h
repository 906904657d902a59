#pragma once

#include "game/Object.h"
#include "physics/GeomInfo.h"

#include <cstdint>
#include <list>

class CMaterial;
struct lua_State;

// One smoke puff: a camera-facing quad that grows from its base size to five
// times that size and fades out over its lifetime.
struct CParticle
{
    static constexpr float kLifetime = 2.0f;
    // A puff ends its life drawn at this many times its base size.
    static constexpr float kGrowth = 5.0f;

    CVector3 position;
    CVector3 velocity;
    float size = 0.0f; // base half-size
    std::uint32_t birthTime = 0;
    float lifetime = kLifetime;

    // True once the puff has lived out its lifetime at tick now.
    bool IsSpent(std::uint32_t now) const;
};

// A set of puffs drawn as billboards. Each frame the system wraps its live
// puffs, as large as they grow, in a box that takes part in no collision and
// no ray test, so the frustum query finds it whenever a puff may be in view.
// When it has nothing left to show it marks itself dead.
class CParticleSystem : public CObject
{
public:
    const char* GetKindName() const override { return "smoke"; }
    // The most puffs one system makes at once; larger counts are cut to this.
    static constexpr int kMaxParticles = 10000;

    // material is owned by the material manager; target (may be null) is followed weakly.
    CParticleSystem(CMaterial* material, CObject* target);
    // Leaves the think list, the world list and the collision space, and frees the puffs.
    ~CParticleSystem() override;

    // Queues every puff as a billboard, sized and faded by its age at this frame's tick.
    void Draw() override;
    // The culling box, or null while there are no puffs.
    dGeomID GetGeom() override { return m_geom; }
    dBodyID GetBody() override { return nullptr; }
    virtual void SetTarget(CObject* target) { m_target.Set(target); }

    CObject* GetTarget() const { return m_target.Get(); }
    CMaterial* GetMaterial() const { return m_material; }
    const std::list<CParticle>& GetParticles() const { return m_particles; }

    // The next value of the C library's generator as a fraction 0..1.
    static float RandomFraction();

protected:
    static constexpr float kGrowth = CParticle::kGrowth;
    static constexpr float kMinimumReach = 0.01f;

    // Drops the puffs spent at now and refits the culling box around the rest (none when empty).
    void RebuildCullingBox(std::uint32_t now);

    std::list<CParticle> m_particles;
    dGeomID m_geom = nullptr;
    CMaterial* m_material = nullptr;
    CObjectRef m_target;

private:
    CGeomInfo m_info;
};

// Script functions. CreateLinearParticleSystem(target, material, interval) and
// CreateRadialParticleSystem(x, y, z, material, count): the new system's handle, or nil.
int ScriptCreateLinearParticleSystem(lua_State* L);
int ScriptCreateRadialParticleSystem(lua_State* L);

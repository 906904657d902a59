#pragma once

#include "game/Object.h"
#include "physics/GeomInfo.h"

#include <cstdint>
#include <string>

class CModel;
struct lua_State;

// A rocket: a simulated sphere with a model, pushed along its forward axis by
// a constant thrust. Every sub-step it casts a ray over the way it came, so it
// cannot pass through something thinner than one sub-step's flight; it
// detonates where the ray hits, on contact, or when its lifetime runs out.
class CRangedWeapon_Projectile : public CObject
{
public:
    const char* GetKindName() const override { return "projectile"; }
    static constexpr float kBlastRadius = 5.0f;
    static constexpr float kBlastStrength = 50000.0f;
    // Far below the lowest ground a height map can make (0): a projectile this low has left the
    // world and detonates there.
    static constexpr float kLowestHeight = -1000.0f;

    // Loads the model (throws std::runtime_error("Unable to create model!") when it cannot) and
    // makes the body and sphere at the origin; mass and radius must be above zero and finite
    // (std::runtime_error("Invalid params!") otherwise). lifetime: seconds, 0 or less = never.
    // owner is remembered weakly and not used in flight.
    CRangedWeapon_Projectile(const std::string& modelName, float mass, float radius, float thrust, float lifetime,
                             CObject* owner);
    // Destroys the body (with its joints) and the sphere, and leaves every list.
    ~CRangedWeapon_Projectile() override;

    void Draw() override;
    dGeomID GetGeom() override { return m_geom; }
    dBodyID GetBody() override { return m_body; }
    CVector3 GetForward() override;
    CVector3 GetUp() override;
    void SetLinearVelocity(const CVector3& velocity) override;
    // Also restarts the sweep ray from here.
    void SetPosition(const CVector3& position) override;
    CVector3 GetPosition() override;
    CQuaternion GetRotation() override;
    void SetRotation(const CQuaternion& rotation) override;
    // Remembers the contact; detonation follows at the next sub-step.
    void OnCollide(CObject* other) override;
    // Detonates once the lifetime has run out, or when it has fallen out of the world.
    void Think() override;
    // Thrust, then the sweep ray from the last sub-step's position.
    void PhysicsStep() override;

    // Blast at point, "OnDetonate", and marked dead.
    virtual void Detonate(const CVector3& point);

    bool HasDetonated() const { return m_detonated; }
    CObject* GetOwner() const { return m_owner.Get(); }
    const CVector3& GetInitialVelocity() const { return m_initialVelocity; }
    void SetInitialVelocity(const CVector3& velocity) { m_initialVelocity = velocity; }
    std::uint32_t GetSpawnTime() const { return m_spawnTime; }

protected:
    bool m_hit = false;
    bool m_detonated = false;
    float m_thrust = 0.0f;
    float m_mass = 0.0f;
    float m_radius = 0.0f;
    float m_lifetime = 0.0f;
    CVector3 m_initialVelocity;
    CVector3 m_lastPosition;
    CObjectRef m_owner;
    CModel* m_model = nullptr; // owned by the model manager
    std::uint32_t m_spawnTime = 0;
    dBodyID m_body = nullptr;
    dGeomID m_geom = nullptr;
    CGeomInfo m_info;
};

// Script function CreateRangedWeaponProjectile(model, thrust, vx, vy, vz, mass, radius, lifetime,
// owner): the new rocket's handle, or nil.
int ScriptCreateRangedWeaponProjectile(lua_State* L);

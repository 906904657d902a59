/*
 * Flies a rocket from launch to blast. The script function checks the numbers, builds the rocket,
 * enters it in the world, step and think lists and turns it to face its velocity. From then on
 * PhysicsStep pushes it and looks for hits, while Think watches its height and age. Both end in
 * Detonate, which marks the rocket dead; the callbacks test that mark first, so a rocket waiting
 * for the deletion sweep does nothing more.
 */
#include "game/Projectile.h"

#include "core/Timer.h"
#include "model/Model.h"
#include "model/ModelManager.h"
#include "physics/Blast.h"
#include "physics/Body.h"
#include "physics/Geometry.h"
#include "physics/PhysicsSpace.h"
#include "physics/PhysicsWorld.h"
#include "script/ScriptSystem.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

CRangedWeapon_Projectile::CRangedWeapon_Projectile(const std::string& modelName, float mass, float radius,
                                                   float thrust, float lifetime, CObject* owner)
    : m_thrust(thrust), m_mass(mass), m_radius(radius), m_lifetime(lifetime)
{
    m_wantsCollisionEvents = true;
    m_owner.Set(owner);
    m_spawnTime = CTimer::Get().GetTicks();
    m_model = CModelManager::Get().LoadModel(modelName);
    if (m_model == nullptr)
        throw std::runtime_error("Unable to create model!");
    // Written as !(mass > 0) so that NaN, which fails every comparison, is refused as well;
    // infinity needs the separate test.
    if (!(mass > 0.0f) || !(radius > 0.0f) || !std::isfinite(mass) || !std::isfinite(radius))
        throw std::runtime_error("Invalid params!");
    dMass body;
    ClearMass(&body);
    SetMassSphere(&body, mass, radius);
    m_body = CPhysicsWorld::Get().CreateBody(body, 0.0f, 0.0f, 0.0f);
    // The last throw comes before the rocket owns a body or sphere. A constructor that throws gets
    // no destructor call, so a new check belongs above the creation of the body, or it must free
    // the body itself.
    if (m_body == nullptr)
        throw std::runtime_error("Couldn't create!");
    m_info.owner = this;
    m_geom = CreateSphereGeom(radius, &m_info);
    SetGeomBody(m_geom, m_body);
}

// The lists are left first, so none of them still holds the rocket when its sphere and body are
// destroyed.
CRangedWeapon_Projectile::~CRangedWeapon_Projectile()
{
    CPhysicsSpace& space = CPhysicsSpace::Get();
    space.RemoveObject(this);
    space.RemoveThinker(this);
    space.RemoveStepper(this);
    DestroyGeom(m_geom);
    DestroyBody(m_body);
}

void CRangedWeapon_Projectile::Draw()
{
    m_model->Draw(GetPosition(), GetRotation());
}

CVector3 CRangedWeapon_Projectile::GetForward()
{
    return GetBodyForward(m_body);
}

CVector3 CRangedWeapon_Projectile::GetUp()
{
    return GetBodyUp(m_body);
}

void CRangedWeapon_Projectile::SetLinearVelocity(const CVector3& velocity)
{
    SetBodyLinearVelocity(m_body, velocity);
}

void CRangedWeapon_Projectile::SetPosition(const CVector3& position)
{
    SetBodyPosition(m_body, position);
    // Without this the next sweep ray would run from the old place to the new one, and the rocket
    // would detonate on whatever lies between. A new rocket starts at the origin, so placing it at
    // its launch point relies on this.
    m_lastPosition = position;
}

CVector3 CRangedWeapon_Projectile::GetPosition()
{
    return GetBodyPosition(m_body);
}

CQuaternion CRangedWeapon_Projectile::GetRotation()
{
    return GetBodyRotation(m_body);
}

void CRangedWeapon_Projectile::SetRotation(const CQuaternion& rotation)
{
    SetBodyRotation(m_body, rotation);
}

// Sets a flag only; PhysicsStep acts on it, after its ray has had the chance to give a more exact
// point.
void CRangedWeapon_Projectile::OnCollide(CObject*)
{
    if (!m_dead)
        m_hit = true;
}

void CRangedWeapon_Projectile::Think()
{
    if (m_dead)
        return;
    // Something that left the world (thrown past the terrain's edge, a bomb without lifetime)
    // would otherwise fall for ever, and a long game would fill up with such projectiles.
    const CVector3 position = GetPosition();
    // Tested before the lifetime, because a rocket without one returns just below and would never
    // get here.
    if (position.y < kLowestHeight) {
        Detonate(position);
        return;
    }
    if (m_lifetime <= 0.0f)
        return;
    // Worked out in double, so a late spawn tick plus a long lifetime cannot wrap around 32 bits.
    // Spawned at tick 1000 with 2.5 seconds, end is 3500: tick 3500 still flies, 3501 detonates.
    const double end = double(m_spawnTime) + std::trunc(double(m_lifetime) * 1000.0);
    if (end < double(CTimer::Get().GetTicks()))
        Detonate(position);
}

void CRangedWeapon_Projectile::PhysicsStep()
{
    if (m_dead)
        return;
    const CVector3 thrust = GetForward() * m_thrust;
    // ODE clears a body's forces after each step, so a constant thrust has to be added again every
    // sub-step.
    dBodyAddForce(m_body, thrust.x, thrust.y, thrust.z);

    const CVector3 position = GetPosition();
    const CVector3 travelled = position - m_lastPosition;
    CObject* hit = nullptr;
    CVector3 hitPoint;
    // Without motion there is no way to sweep (and ODE refuses a ray without direction). The ray
    // ends at the rocket's centre, inside its own sphere: unless that is skipped, it is met first
    // whenever the rocket ends the sub-step less than its radius past what it crossed.
    if (dGeomID ray = CreateRayGeom(m_lastPosition, travelled)) {
        // The ray covers exactly the last sub-step's path: from (0, 0, 0) to (3, 4, 0) it is 5
        // long.
        SetRayLength(ray, travelled.Length());
        hit = CPhysicsSpace::Get().CastRay(ray, &hitPoint, this);
        DestroyGeom(ray);
    }
    // A ray hit wins over the contact flag, since it knows where the path was crossed; a mere
    // contact detonates at the rocket's centre.
    if (hit != nullptr)
        Detonate(hitPoint);
    else if (m_hit && !m_detonated)
        Detonate(position);
    m_lastPosition = position;
}

// The flag is set before the event, so a handler already finds the rocket detonated. Kill only
// marks the object, which therefore stays valid for the rest of the calling step.
void CRangedWeapon_Projectile::Detonate(const CVector3& point)
{
    m_detonated = true;
    ApplyBlast(point, kBlastRadius, kBlastStrength);
    if (CScriptableEntity* entity = GetEntity())
        entity->FireEvent(kEventDetonate);
    Kill();
}

int ScriptCreateRangedWeaponProjectile(lua_State* L)
{
    using S = CScriptSystem;
    S::CheckArgCount(L, 9);
    const char* model = S::GetString(L, -9);
    const float thrust = S::GetNumber(L, -8);
    const CVector3 velocity(S::GetNumber(L, -7), S::GetNumber(L, -6), S::GetNumber(L, -5));
    const float mass = S::GetNumber(L, -4);
    const float radius = S::GetNumber(L, -3);
    const float lifetime = S::GetNumber(L, -2);
    CObject* owner = S::GetTargetAs<CObject>(L, -1);
    // Numbers the simulation cannot use are refused before anything is made.
    const bool usable = model != nullptr && owner != nullptr && std::isfinite(thrust) && velocity.IsFinite() &&
                        std::isfinite(lifetime) && std::isfinite(mass) && mass > 0.0f && std::isfinite(radius) &&
                        radius > 0.0f;
    CRangedWeapon_Projectile* rocket = nullptr;
    if (usable) {
        // The constructor can still fail on the model or the body. Its exception must not travel
        // on into Lua, so it becomes nil like the refused numbers.
        try {
            rocket = new CRangedWeapon_Projectile(model, mass, radius, thrust, lifetime, owner);
        } catch (const std::runtime_error&) {
            rocket = nullptr;
        }
    }
    if (rocket == nullptr) {
        S::PushNil(L);
        return 1;
    }
    // This one is only a record of the launch; the next call is what moves the body.
    rocket->SetInitialVelocity(velocity);
    rocket->SetLinearVelocity(velocity);
    CPhysicsSpace& space = CPhysicsSpace::Get();
    space.AddObject(rocket);
    space.AddStepper(rocket);
    space.AddThinker(rocket);

    // Face the way it flies: its thrust pushes along its forward axis (local +x).
    if (velocity.Length() > 0.0f) {
        const CVector3 forward(1.0f, 0.0f, 0.0f);
        const CVector3 direction = velocity.Normalized();
        // The axis is perpendicular to +x and the flight direction. For velocity (0, 0, 10) the
        // direction is (0, 0, 1), the axis (0, -1, 0) and the angle a quarter turn, which carries
        // +x onto +z.
        const CVector3 axis = forward.Cross(direction);
        // Rounding can push the dot product slightly past 1, where acos gives NaN; the clamp
        // prevents that.
        const float angle = std::acos(std::clamp(forward.Dot(direction), -1.0f, 1.0f));
        // Flight along +x or -x gives a zero axis. Along +x no turn is needed; along -x the angle
        // is pi, and the y axis serves for the half turn.
        if (axis.Length() > 0.0f)
            rocket->SetRotation(CQuaternion::FromAxisAngle(axis, angle));
        else if (direction.x < 0.0f)
            rocket->SetRotation(CQuaternion::FromAxisAngle(CVector3(0.0f, 1.0f, 0.0f), angle));
    }
    S::PushHandle(L, rocket);
    return 1;
}

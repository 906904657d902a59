// Characters. Open cases and their answers:
// - Angular motors from a definition use as many axes as it gives, counted from axis 0 up to the
//   first one of zero length. ODE measures no angle for them, so every sub-step tells each one how
//   far its first body has turned relative to its second about each axis since the character was
//   made (CMotorAngles): the stops then hold about those axes, both at 0 locking the turn.
// - A body whose mass cannot be simulated (none, negative) is left out with its geometries, with
//   "Unable to create body NAME"; a definition where no body can be made fails as one without bodies.
// - Joint axes of zero length, hinge-2 axes that are parallel and values that are NaN are left
//   unset (the joint keeps ODE's default), as the physics would otherwise stop the process.
// - SetForward turns by the signed angle, so the character ends facing the direction asked for.
// - A character's weapon is held weakly: once deleted it reads as none.

#include "game/NPC.h"

#include "core/Log.h"
#include "core/Timer.h"
#include "game/Weapon.h"
#include "model/Model.h"
#include "model/ModelManager.h"
#include "model/Model_MD3.h"
#include "physics/Body.h"
#include "physics/Geometry.h"
#include "physics/Joint.h"
#include "physics/PhysicsSpace.h"
#include "physics/PhysicsWorld.h"
#include "script/ScriptSystem.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <stdexcept>

namespace {

using S = CScriptSystem;

constexpr const char* kNoBody = "Must have at least 1 body!";
// Animation indices in the order of a Quake III animation.cfg.
constexpr int kBothDeath1 = 0, kBothDead1 = 1, kTorsoStand = 11, kLegsRun = 15, kLegsBack = 16, kLegsIdle = 22;
// Whole frames one part may advance in one drawn frame; the rest of a long pause is dropped.
constexpr int kMaxFrameSteps = 64;

bool IsUsableAxis(const CVector3& axis)
{
    return axis.IsFinite() && axis.Length() > 0.0f;
}

// Clearing first leaves a kind without a case at zero mass, and BuildFromTemplates then leaves
// that body out. m_size is read by kind: three sides for a box, x alone for a sphere, x and y for
// both cylinders.
void SetMass(dMass& mass, const CModel_Body& body)
{
    ClearMass(&mass);
    const CVector3& s = body.m_size;
    switch (body.m_kind) {
    case BODY_BOX:
        SetMassBox(&mass, body.m_mass, s.x, s.y, s.z);
        break;
    case BODY_SPHERE:
        SetMassSphere(&mass, body.m_mass, s.x);
        break;
    case BODY_CAPPED_CYLINDER:
        SetMassCappedCylinder(&mass, body.m_mass, s.x, s.y, body.m_direction);
        break;
    case BODY_CYLINDER:
        SetMassCylinder(&mass, body.m_mass, s.x, s.y, body.m_direction);
        break;
    default:
        break;
    }
}

// ODE takes anchors and axes in world coordinates and keeps them relative to the attached bodies,
// so both must already stand in place; BuildFromTemplates positions every body before it makes the
// first joint.
void SetJoint(dJointID joint, const CModel_Joint& from)
{
    const CVector3* axes = from.m_axes;
    const CVector3& anchor = from.m_anchor;
    switch (from.m_kind) {
    case JOINT_HINGE:
        SetHingeHiStop(joint, from.m_hiStop[0]);
        SetHingeLoStop(joint, from.m_loStop[0]);
        SetHingeAnchor(joint, anchor.x, anchor.y, anchor.z);
        SetHingeAxis(joint, axes[0].x, axes[0].y, axes[0].z);
        break;
    case JOINT_HINGE2:
        SetHinge2HiStop(joint, from.m_hiStop[0]);
        SetHinge2LoStop(joint, from.m_loStop[0]);
        SetHinge2Anchor(joint, anchor.x, anchor.y, anchor.z);
        SetHinge2Axes(joint, axes[0], axes[1]);
        break;
    case JOINT_AMOTOR: {
        SetAMotorAxis1(joint, axes[0].x, axes[0].y, axes[0].z);
        SetAMotorAxis2(joint, axes[1].x, axes[1].y, axes[1].z);
        SetAMotorAxis3(joint, axes[2].x, axes[2].y, axes[2].z);
        // With axes 0 and 2 given and axis 1 zero, used is 1 and axis 2 plays no part, although
        // its stops are still set below.
        int used = 0;
        while (used < 3 && IsUsableAxis(axes[used]))
            ++used;
        dJointSetAMotorNumAxes(joint, used);
        SetAMotorHiStop1(joint, from.m_hiStop[0]);
        SetAMotorLoStop1(joint, from.m_loStop[0]);
        SetAMotorHiStop2(joint, from.m_hiStop[1]);
        SetAMotorLoStop2(joint, from.m_loStop[1]);
        SetAMotorHiStop3(joint, from.m_hiStop[2]);
        SetAMotorLoStop3(joint, from.m_loStop[2]);
        break;
    }
    default:
        break;
    }
}

} // namespace

CNPC::CNPC(const std::string& modelName) : CNPC(CModelManager::Get().LoadModel(modelName)) {}

CNPC::CNPC(CModel* model) : m_model(model)
{
    if (model == nullptr)
        throw std::runtime_error(kNoBody);
    if (CPhysicsWorld::Get().GetWorldID() == nullptr)
        throw std::runtime_error("Couldn't create!");
    // The cast decides which of the two builds runs. It must come before ChooseAnimations, which
    // reads m_isMD3 and the animation ranges of m_character.
    m_character = dynamic_cast<CModel_MD3*>(model);
    m_isMD3 = m_character != nullptr;
    // m_state still holds its starting value NPC_RUN, so a new MD3 character begins with the
    // running legs.
    ChooseAnimations();
    m_wantsContactFeedback = true;
    if (m_isMD3)
        BuildRig();
    else
        BuildFromTemplates();
    m_look = CVector3(1.0f, 0.0f, 0.0f);
    m_aim = m_look;
    m_pitch = 0.0f;
    m_health = m_maxHealth = kMaxHealth;
}

// Each call makes a separate copy owned by this character. The vector holds pointers, so an
// address given to a geometry stays valid while m_infos grows; the copies are freed as members,
// after the destructor's body has destroyed the geometries.
CGeomInfo* CNPC::NewInfo(const CGeomInfo& from)
{
    m_infos.push_back(std::make_unique<CGeomInfo>(from));
    m_infos.back()->owner = this;
    return m_infos.back().get();
}

void CNPC::BuildRig()
{
    CGeomInfo upper;
    upper.rayHittable = false;
    upper.groundProbe = true;
    CGeomInfo lower;
    lower.friction = 1.0f;
    m_upperGeom = CreateSphereGeom(0.6f, NewInfo(upper));
    m_lowerGeom = CreateSphereGeom(0.6f, NewInfo(lower));

    m_bodyMass = 50.0f;
    dMass mass;
    ClearMass(&mass);
    SetMassSphere(&mass, m_bodyMass, 1.0f);
    m_rootBody = CPhysicsWorld::Get().CreateBody(mass, 0.0f, 0.0f, 0.0f);
    ClearMass(&mass);
    SetMassSphere(&mass, 10.0f, 0.5f);
    m_footBody = CPhysicsWorld::Get().CreateBody(mass, 0.0f, 0.0f, 0.0f);
    // The foot is placed before the drive joint is made, because ODE records the anchor (y -0.5,
    // the foot's centre) relative to both bodies when it is set. SetPosition repeats this 0.5
    // offset, and the two must agree.
    SetBodyPosition(m_footBody, CVector3(0.0f, -0.5f, 0.0f));
    SetGeomBody(m_upperGeom, m_rootBody);
    SetGeomBody(m_lowerGeom, m_footBody);

    // Upright: every axis of the world locked for the upper body.
    dWorldID world = CPhysicsWorld::Get().GetWorldID();
    dJointID upright = dJointCreateAMotor(world, nullptr);
    dJointAttach(upright, m_rootBody, nullptr);
    dJointSetAMotorNumAxes(upright, 3);
    dJointSetAMotorAxis(upright, 0, 0, 1, 0, 0);
    dJointSetAMotorAxis(upright, 1, 0, 0, 1, 0);
    dJointSetAMotorAxis(upright, 2, 0, 0, 0, 1);
    // Nothing gives this motor an angle, so it stays 0, and equal stops at 0 forbid any turning
    // speed about the three axes. Yaw can still turn the character because it sets the rotation
    // directly.
    for (int axis = 0; axis < 3; ++axis) {
        dJointSetAMotorParam(upright, axis * dParamGroup + dParamHiStop, 0);
        dJointSetAMotorParam(upright, axis * dParamGroup + dParamLoStop, 0);
    }

    m_driveJoint = dJointCreateUniversal(world, nullptr);
    dJointAttach(m_driveJoint, m_rootBody, m_footBody);
    dJointSetUniversalAnchor(m_driveJoint, 0, -0.5, 0);
    // Axis 1 is z and fixed to the upper body: rolling about it carries the foot along x, the
    // direction of the starting look. Axis 2 is x, fixed to the foot, for sideways roll.
    // Parameters ending in 2 belong to axis 2, the plain ones to axis 1.
    dJointSetUniversalAxis1(m_driveJoint, 0, 0, 1);
    dJointSetUniversalAxis2(m_driveJoint, 1, 0, 0);
    dJointSetUniversalParam(m_driveJoint, dParamFMax, 500);
    dJointSetUniversalParam(m_driveJoint, dParamFMax2, 305);

    dSpaceID space = CreateSimpleSpace();
    // An ODE space is itself a geometry, so the cast lets GetGeom hand out the whole rig as one.
    m_geom = reinterpret_cast<dGeomID>(space);
    SetGeomInfo(m_geom, NewInfo(CGeomInfo()));
    SpaceAddGeom(m_lowerGeom, space);
    SpaceAddGeom(m_upperGeom, space);
}

// Works in two passes, bodies with their geometries and then joints, since a joint looks up its
// two bodies in m_bodyByName. m_geom ends as null without geometries, as the geometry itself with
// one, and as a space with more.
void CNPC::BuildFromTemplates()
{
    const auto& bodies = m_model->GetBodies();
    for (const auto& [name, body] : bodies) {
        dMass mass;
        SetMass(mass, *body);
        dBodyID made = CPhysicsWorld::Get().CreateBody(mass, 0.0f, 0.0f, 0.0f);
        if (made == nullptr) {
            std::cout << "Unable to create body " << name << '\n';
            continue;
        }
        std::cout << "pbody = " << static_cast<void*>(made) << '\n';
        for (const auto& [geomName, geom] : body->m_geoms) {
            dGeomID part = nullptr;
            if (geom->m_kind == GEOM_SPHERE)
                part = CreateSphereGeom(geom->m_size.x, nullptr);
            else if (geom->m_kind == GEOM_BOX)
                part = CreateBoxGeom(geom->m_size.x, geom->m_size.y, geom->m_size.z, nullptr);
            if (part == nullptr)
                continue;
            SetGeomBody(part, made);
            const CGeomInfo& defaults = geom->m_info ? *geom->m_info : CGeomInfo();
            if (m_hasGeomSpace) {
                SpaceAddGeom(part, reinterpret_cast<dSpaceID>(m_geom));
            } else if (m_geom != nullptr) {
                // The first geometry, until now m_geom itself, moves into a new space together
                // with the second. For parts A, B and C, m_geom is A, then a space of A and B,
                // then the same space with C added by the branch above.
                dSpaceID space = CreateSimpleSpace();
                SpaceAddGeom(m_geom, space);
                SpaceAddGeom(part, space);
                m_geom = reinterpret_cast<dGeomID>(space);
                SetGeomInfo(m_geom, NewInfo(defaults));
                m_hasGeomSpace = true;
            } else {
                m_geom = part;
            }
            m_geomParts.push_back({part, geom->m_subgroup});
            SetGeomInfo(part, NewInfo(defaults));
        }
        SetBodyPosition(made, body->m_position);
        std::cout << "now pbody = " << static_cast<void*>(made) << '\n';
        // The first body made serves as root until one marked m_root replaces it; if several are
        // marked, the last one visited stays.
        if (body->m_root || m_rootBody == nullptr) {
            m_rootBody = made;
            std::cout << "Root set to " << name << " (" << static_cast<void*>(made) << ")" << '\n';
        }
        m_bodyByName[name] = made;
    }
    // Geometries are made only on bodies that were made: without a body nothing exists yet.
    if (m_rootBody == nullptr)
        throw std::runtime_error(kNoBody);

    for (const auto& [name, joint] : m_model->GetJoints()) {
        dJointID made = nullptr;
        const auto first = m_bodyByName.find(joint->m_body1);
        const auto second = m_bodyByName.find(joint->m_body2);
        if (first == m_bodyByName.end()) {
            std::cout << "Unable to find " << joint->m_body1 << '\n';
        } else if (second == m_bodyByName.end()) {
            std::cout << "Unable to find " << joint->m_body2 << '\n';
        } else {
            made = CPhysicsWorld::Get().CreateJoint(first->second, second->second, joint->m_kind);
            if (made != nullptr)
                SetJoint(made, *joint);
            if (made != nullptr && joint->m_kind == JOINT_AMOTOR && dJointGetAMotorNumAxes(made) > 0)
                m_motorAngles.Add(made);
        }
        // A joint that could not be made is stored as null, so FindJoint answers the same for it
        // as for an unknown name.
        m_jointByName[name] = made;
    }
}

CNPC::~CNPC()
{
    CPhysicsSpace& space = CPhysicsSpace::Get();
    space.RemoveObject(this);
    space.RemoveThinker(this);
    space.RemoveStepper(this);
    // With a single part, m_geom is that part: asked only once the parts are gone, ODE would read
    // a freed geometry.
    const bool ownSpace = m_geom != nullptr && dGeomIsSpace(m_geom);
    // The parts go before their space: a destroyed ODE geometry leaves its space, while a space
    // destroyed first would by default take its contents along and leave these handles dangling.
    for (const SGeomPart& part : m_geomParts)
        DestroyGeom(part.geom);
    DestroyGeom(m_upperGeom);
    DestroyGeom(m_lowerGeom);
    if (ownSpace)
        dSpaceDestroy(reinterpret_cast<dSpaceID>(m_geom));
    // Each body takes its joints along: the definition's, or the rig's motor and drive joint.
    for (const auto& [name, body] : m_bodyByName)
        DestroyBody(body);
    // Only the rig's bodies are destroyed through these members; a definition's m_rootBody is one
    // of m_bodyByName and is already gone here.
    if (m_isMD3) {
        DestroyBody(m_rootBody);
        DestroyBody(m_footBody);
    }
}

// Only the pending frames are set. The current and next frames stay, so the old pose runs on into
// the new animation, whose first frame becomes the next one at the following step of
// AdvanceFrames.
void CNPC::ChooseAnimations()
{
    if (!m_isMD3)
        return;
    switch (m_state) {
    case NPC_RUN:
        m_upperAnimation = kTorsoStand;
        m_lowerAnimation = kLegsRun;
        break;
    case NPC_BACKWARD:
        m_upperAnimation = kTorsoStand;
        m_lowerAnimation = kLegsBack;
        break;
    case NPC_DYING:
        m_upperAnimation = m_lowerAnimation = kBothDeath1;
        break;
    case NPC_DEAD:
        m_upperAnimation = m_lowerAnimation = kBothDead1;
        break;
    default: // idle, and any other state
        m_upperAnimation = kTorsoStand;
        m_lowerAnimation = kLegsIdle;
        break;
    }
    m_upperPendingFrame = unsigned(m_character->GetAnimation(m_upperAnimation).m_firstFrame);
    m_lowerPendingFrame = unsigned(m_character->GetAnimation(m_lowerAnimation).m_firstFrame);
}

void CNPC::SetState(int state)
{
    m_state = state;
    ChooseAnimations();
}

// At each whole step next becomes current, pending becomes next, and pending moves on. For a
// looping range that starts at 10 and has 3 frames, pending runs 10, 11, 12 and goes back to 10 on
// reaching 13.
void CNPC::AdvanceFrames(bool upper)
{
    float& lerp = upper ? m_upperLerp : m_lowerLerp;
    unsigned& frame = upper ? m_upperFrame : m_lowerFrame;
    unsigned& next = upper ? m_upperNextFrame : m_lowerNextFrame;
    unsigned& pending = upper ? m_upperPendingFrame : m_lowerPendingFrame;
    CMD3Animation range = m_character->GetAnimation(upper ? m_upperAnimation : m_lowerAnimation);
    lerp += CTimer::Get().GetFrameTime() * float(range.m_fps);
    // Keeps the loop short and finite, as infinity would never fall below 1. A progress of 70.25
    // becomes 1.25, which gives one step and leaves 0.25; a value that is not finite becomes 0.
    if (!std::isfinite(lerp) || lerp >= float(kMaxFrameSteps))
        lerp = std::isfinite(lerp) ? std::fmod(lerp, 1.0f) + 1.0f : 0.0f;
    while (lerp >= 1.0f) {
        lerp -= 1.0f;
        frame = next;
        next = pending;
        ++pending;
        if (std::int64_t(pending) < std::int64_t(range.m_firstFrame) + range.m_numFrames)
            continue;
        // The end of the torso's death is the dead pose; everything else loops.
        if (upper && m_state == NPC_DYING) {
            SetState(NPC_DEAD);
            // SetState has switched m_upperAnimation and, through the member that pending refers
            // to, the pending frame; the remaining steps must therefore wrap within the dead
            // pose's range.
            range = m_character->GetAnimation(m_upperAnimation);
        } else {
            pending = unsigned(range.m_firstFrame);
        }
    }
}

void CNPC::Animate()
{
    // Once a frame, whether the character is drawn (Draw) or only thinks (Think): one killed out of
    // view still comes to the end of its death.
    const std::uint32_t tick = CTimer::Get().GetTicks();
    // The flag is needed besides the tick: m_animatedTick starts at 0, so a first call at tick 0
    // would otherwise pass for one already done.
    if (!m_isMD3 || (m_animated && tick == m_animatedTick))
        return;
    m_animated = true;
    m_animatedTick = tick;
    // The torso goes first: if its death ends here, SetState also moves the legs to the dead pose,
    // and the second call already advances them in that range.
    AdvanceFrames(true);
    AdvanceFrames(false);
}

void CNPC::Draw()
{
    if (!m_isMD3) {
        for (const SGeomPart& part : m_geomParts)
            if (dBodyID body = GetGeomBody(part.geom))
                m_model->DrawSubgroup(part.name, GetBodyPosition(body), GetBodyRotation(body));
        return;
    }
    Animate();
    const CMD3FrameState states[2] = {{"upper", int(m_upperFrame), int(m_upperNextFrame), m_upperLerp},
                                      {"lower", int(m_lowerFrame), int(m_lowerNextFrame), m_lowerLerp}};
    CWeapon* weapon = GetWeapon();
    m_character->DrawAnimated(states, 2, GetPosition(), GetRotation(), weapon ? weapon->GetModel() : nullptr);
}

CVector3 CNPC::GetForward()
{
    return m_isMD3 ? m_look : GetBodyForward(m_rootBody);
}

CVector3 CNPC::GetUp()
{
    return m_isMD3 ? m_up : GetBodyUp(m_rootBody);
}

// Compares only the horizontal parts. With the look along +x and v along +z, (a x b).y is -1 and
// the dot product 0, so Yaw gets minus a quarter turn.
void CNPC::SetForward(const CVector3& v)
{
    CVector3 a(m_look.x, 0.0f, m_look.z);
    CVector3 b(v.x, 0.0f, v.z);
    // The negated comparisons also catch NaN lengths, while an infinite direction has a length
    // above zero and needs its own test. A vertical direction has no horizontal part and changes
    // nothing.
    if (!(a.Length() > 0.0f) || !(b.Length() > 0.0f) || !b.IsFinite())
        return;
    a.Normalize();
    b.Normalize();
    // The turn about +y that takes a onto b: its sine is (a x b).y.
    Yaw(std::atan2(a.Cross(b).y, std::clamp(a.Dot(b), -1.0f, 1.0f)));
}

CVector3 CNPC::GetLinearVelocity()
{
    return GetBodyLinearVelocity(m_rootBody);
}

void CNPC::SetLinearVelocity(const CVector3& velocity)
{
    if (m_isMD3) {
        SetBodyLinearVelocity(m_rootBody, velocity);
        SetBodyLinearVelocity(m_footBody, velocity);
        return;
    }
    for (const auto& [name, body] : m_bodyByName)
        SetBodyLinearVelocity(body, velocity);
}

void CNPC::SetPosition(const CVector3& position)
{
    if (m_isMD3) {
        SetBodyPosition(m_rootBody, position);
        SetBodyPosition(m_footBody, position - CVector3(0.0f, 0.5f, 0.0f));
        return;
    }
    // Taken once, before the loop moves the root as well. One shift for all bodies keeps the
    // assembled shape: a root going from x 1 to x 4 moves every body by 3.
    const CVector3 shift = position - GetBodyPosition(m_rootBody);
    for (const auto& [name, body] : m_bodyByName)
        SetBodyPosition(body, GetBodyPosition(body) + shift);
}

CVector3 CNPC::GetPosition()
{
    return GetBodyPosition(m_rootBody);
}

CQuaternion CNPC::GetRotation()
{
    return GetBodyRotation(m_rootBody);
}

void CNPC::Pitch(float delta)
{
    if (!std::isfinite(delta))
        return;
    // The clamped total is applied to the body's own forward, not to the previous look, so
    // repeated tilts do not pile up. A delta of 0.7 at a pitch of 0.5 ends at 1.0, not 1.2.
    m_pitch = std::clamp(m_pitch + delta, -1.4f, 1.0f);
    const CVector3 forward = GetBodyForward(m_rootBody);
    // Horizontal and square to forward; for a forward of +x it is -z, about which a positive angle
    // tips the look down.
    const CVector3 side(forward.z, 0.0f, -forward.x);
    m_up = CVector3(0.0f, 1.0f, 0.0f);
    // A body facing straight up or down has no side to tilt about: the look stays.
    if (!(side.Length() > 0.0f))
        return;
    m_look = CQuaternion::RotateVector(forward, side.Normalized(), m_pitch).Normalized();
}

void CNPC::Yaw(float angle)
{
    if (!std::isfinite(angle))
        return;
    const CVector3 up(0.0f, 1.0f, 0.0f);
    // Multiplying on the left turns about the world's vertical instead of the body's own. The foot
    // takes the upper body's rotation and drops its own roll, which keeps the drive joint's two
    // axes square to each other.
    const CQuaternion turned = CQuaternion::FromAxisAngle(up, angle) * GetBodyRotation(m_rootBody);
    SetBodyRotation(m_rootBody, turned);
    if (m_footBody != nullptr)
        SetBodyRotation(m_footBody, turned);
    m_look = CQuaternion::RotateVector(m_look, up, angle);
}

void CNPC::ApplyForce(const CVector3& force)
{
    dBodyAddForce(m_rootBody, force.x, force.y, force.z);
}

void CNPC::ApplyDamage(float amount)
{
    // NaN must not reach LoseHealth: it would pass through the clamp there and make the conversion
    // to int undefined.
    if (std::isfinite(amount))
        LoseHealth(amount);
}

void CNPC::LoseHealth(double amount)
{
    // Computed in double and clamped before the conversion, since an out-of-range value has no
    // defined int. The cut is toward zero: 100 less 30.5 leaves 69, and 1 less 0.5 leaves 0, which
    // already means dying.
    const double left = std::trunc(double(m_health) - amount);
    m_health = int(std::clamp(left, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
    if (m_health > 0)
        return;
    // The state changes before the hook runs, so an OnDeath override finds NPC_DYING set and can
    // replace it.
    SetState(NPC_DYING);
    OnDeath();
}

void PrintCharacterFailure(const std::runtime_error& error)
{
    std::cout << error.what() << '\n';
}

void CNPC::Think()
{
    Animate();
    if (m_state == NPC_DEAD)
        return;
    // Reset before the event, so an aim that a script sets in its handler stays until the next
    // Think.
    m_aim = m_look;
    if (CScriptableEntity* entity = GetEntity())
        entity->FireEvent(kEventThink);
}

void CNPC::PhysicsStep()
{
    m_motorAngles.Feed();
    if (CGeomInfo* info = GetGeomInfo(m_geom); info && info->onGround) {
        info->onGround = false;
        std::cout << "WOOT!" << '\n';
    }
    if (m_driveJoint == nullptr)
        return;
    float speed = 0.0f;
    switch (m_state) {
    case NPC_IDLE:
    case NPC_DEAD:
        // A target speed of 0 with force behind it acts as a brake, holding the wheel about both
        // axes.
        dJointSetUniversalParam(m_driveJoint, dParamFMax, 800);
        dJointSetUniversalParam(m_driveJoint, dParamFMax2, 800);
        speed = 0.0f;
        break;
    case NPC_RUN:
        dJointSetUniversalParam(m_driveJoint, dParamFMax, 800);
        // In radians per second: with the foot's radius of 0.6, 12 rolls at about 7.2 units per
        // second if it does not slip, and -3 at about 1.8 the other way.
        speed = 12.0f;
        break;
    case NPC_BACKWARD:
        speed = -3.0f;
        break;
    default:
        return;
    }
    dJointSetUniversalParam(m_driveJoint, dParamVel, speed);
    dJointSetUniversalParam(m_driveJoint, dParamVel2, 0);
}

void CNPC::Fire()
{
    std::cout << "Firing! forward = " << m_look << '\n';
    if (CWeapon* weapon = GetWeapon())
        weapon->Fire();
}

void CNPC::MoveForward()
{
    SetState(NPC_RUN);
}

void CNPC::StopMoving()
{
    SetState(NPC_IDLE);
}

void CNPC::MoveBackward()
{
    SetState(NPC_BACKWARD);
}

CWeapon* CNPC::GetWeapon() const
{
    return static_cast<CWeapon*>(m_weapon.Get());
}

void CNPC::SetWeapon(CWeapon* weapon)
{
    // The old weapon is released before the new one learns its holder. In the opposite order,
    // setting the weapon already held would leave it without one.
    if (CWeapon* held = GetWeapon())
        held->SetHolder(nullptr);
    m_weapon.Set(weapon);
    if (weapon != nullptr)
        weapon->SetHolder(this);
}

dJointID CNPC::FindJoint(const std::string& name) const
{
    const auto found = m_jointByName.find(name);
    return found == m_jointByName.end() ? nullptr : found->second;
}

CResource* FindLoadedModel(const char* function, const char* name)
{
    if (name == nullptr)
        return nullptr;
    CResource* model = CModelManager::Get().FindResource(name);
    if (model == nullptr)
        CLog::Get().Warning(std::string(function) + ": no model \"" + name +
                            "\" was loaded (LoadModel loads it first)");
    return model;
}

int ScriptCreateNPC(lua_State* L)
{
    S::CheckArgCount(L, 1);
    // A null or a resource that is no CModel casts to null, and MakeCharacter turns a failed build
    // into null, so both give the script nil.
    auto* model = dynamic_cast<CModel*>(FindLoadedModel("CreateNPC", S::GetString(L, -1)));
    CNPC* character = model ? MakeCharacter<CNPC>(model) : nullptr;
    if (character == nullptr) {
        S::PushNil(L);
        return 1;
    }
    CPhysicsSpace& space = CPhysicsSpace::Get();
    space.AddObject(character);
    space.AddStepper(character);
    space.AddThinker(character);
    S::PushHandle(L, character);
    return 1;
}

int ScriptSetNPCCurrentWeapon(lua_State* L)
{
    S::CheckArgCount(L, 2);
    CNPC* character = S::GetTargetAs<CNPC>(L, -2);
    auto* weapon = S::GetTargetAs<CWeapon>(L, -1);
    // A handle of another kind is refused; nil, and a weapon that is gone, mean no weapon.
    const EHandleKind kind = CHandleRegistry::Get().GetKind(S::GetHandleRef(L, -1));
    const bool usable = character != nullptr && (weapon != nullptr || kind == EHandleKind::None);
    if (usable)
        character->SetWeapon(weapon);
    S::PushBoolean(L, usable);
    return 1;
}

int ScriptGetNPCJoint(lua_State* L)
{
    S::CheckArgCount(L, 2);
    CNPC* character = S::GetTargetAs<CNPC>(L, -2);
    const char* name = S::GetString(L, -1);
    dJointID joint = character && name ? character->FindJoint(name) : nullptr;
    S::PushHandle(L, EHandleKind::Joint, joint);
    return 1;
}

int ScriptFireWeapon(lua_State* L)
{
    S::CheckArgCount(L, 1);
    CNPC* character = S::GetTargetAs<CNPC>(L, -1);
    // The result tells whether a character was given, not whether it held a weapon.
    if (character != nullptr)
        character->Fire();
    S::PushBoolean(L, character != nullptr);
    return 1;
}

int ScriptSetNPCWeaponForward(lua_State* L)
{
    S::CheckArgCount(L, 4);
    CNPC* character = S::GetTargetAs<CNPC>(L, -4);
    const CVector3 aim(S::GetNumber(L, -3), S::GetNumber(L, -2), S::GetNumber(L, -1));
    const bool usable = character != nullptr && aim.IsFinite();
    // The aim is stored at the length given and lasts until Think next resets it to the look.
    if (usable)
        character->SetAim(aim);
    S::PushBoolean(L, usable);
    return 1;
}

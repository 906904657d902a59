#include "physics/PhysicsWorld.h"

#include "core/Timer.h"
#include "physics/FrustumGeom.h"
#include "physics/JointFunctions.h"
#include "physics/PhysicsSpace.h"
#include "script/Handle.h"

#include <cmath>

CPhysicsWorld& CPhysicsWorld::Get()
{
    static CPhysicsWorld world;
    return world;
}

int CPhysicsWorld::Init()
{
    if (m_world != nullptr)
        return 0;
    dInitODE2(0);
    // The solver draws from ODE's process-wide generator: restarting it makes the same script give
    // the same world, whatever ran before in the process.
    dRandSetSeed(0);
    m_world = dWorldCreate();
    dWorldSetGravity(m_world, 0, -9.8, 0);
    dWorldSetERP(m_world, 0.8);
    dWorldSetCFM(m_world, 1e-5);
    m_frustumClass = RegisterFrustumClass();
    m_stepAccumulator = 0.0f;
    RegisterJointFunctions();
    return 0;
}

int CPhysicsWorld::Shutdown()
{
    if (m_world == nullptr)
        return 0;
    CHandleRegistry::Get().ReleaseKind(EHandleKind::Joint);
    dWorldDestroy(m_world);
    m_world = nullptr;
    m_frustumClass = -1;
    dCloseODE();
    return 0;
}

dBodyID CPhysicsWorld::CreateBody(const dMass& mass, float x, float y, float z)
{
    // ODE aborts on a mass it cannot simulate (none, negative, or a broken inertia).
    if (m_world == nullptr || !std::isfinite(mass.mass) || mass.mass <= 0 || !dMassCheck(&mass))
        return nullptr;
    dBodyID body = dBodyCreate(m_world);
    dBodySetPosition(body, x, y, z);
    dBodySetMass(body, &mass);
    return body;
}

dJointID CPhysicsWorld::CreateJoint(dBodyID body1, dBodyID body2, int kind)
{
    // ODE cannot join a body to itself.
    if (m_world == nullptr || (body1 != nullptr && body1 == body2))
        return nullptr;
    dJointID joint = nullptr;
    switch (kind) {
    case JOINT_SLIDER:
        joint = dJointCreateSlider(m_world, nullptr);
        break;
    case JOINT_HINGE:
        joint = dJointCreateHinge(m_world, nullptr);
        break;
    case JOINT_HINGE2:
        joint = dJointCreateHinge2(m_world, nullptr);
        break;
    case JOINT_AMOTOR:
        joint = dJointCreateAMotor(m_world, nullptr);
        break;
    default:
        return nullptr;
    }
    dJointAttach(joint, body1, body2);
    return joint;
}

int CPhysicsWorld::Step()
{
    Advance(CTimer::Get().GetFrameTime());
    return 0;
}

int CPhysicsWorld::Advance(float frameTime)
{
    m_stepAccumulator += frameTime;
    CPhysicsSpace& space = CPhysicsSpace::Get();
    space.RunThinkers();
    int steps = 0;
    while (steps < kMaxSubSteps && m_stepAccumulator >= kSubStep) {
        space.Collide();
        space.RunSteppers();
        if (m_world != nullptr)
            dWorldQuickStep(m_world, kSubStep);
        m_stepAccumulator -= kSubStep;
        space.DeliverContactFeedback();
        ++steps;
    }
    return steps;
}

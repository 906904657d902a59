#include "physics/PhysicsWorld.h"

#include "core/Timer.h"
#include "physics/DeferredTriMesh.h"
#include "physics/FrustumGeom.h"
#include "physics/JointFunctions.h"
#include "physics/OdeFailure.h"
#include "physics/OdeMemory.h"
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
    // ODE stops the process when a check of its own fails (a bad argument, a broken internal
    // assertion) and its handler returns. The handlers log the failure and throw COdeFailure, which
    // ODE, being C++ inside, lets unwind through its own frames. It is caught where the engine calls
    // into ODE, so that only the piece of work that failed is lost:
    // - the world step (StepWorld): the bodies it broke are put back, and the world gets fresh
    //   stepping machinery (a threading object and working memory). The old machinery cannot be
    //   handed back through ODE (the threading object's destructor fails on the step's jobs still
    //   queued), so its blocks are freed directly (see OdeMemory.h);
    // - each thinker, stepper and contact-feedback call, and each space-walk callback (collisions and
    //   queries; see CPhysicsSpace): an exception unwinding through ODE's walk of a space would leave
    //   that space locked for good;
    // - script functions: CScriptSystem turns the exception into a script error.
    // Errors thrown anywhere else (start-up, shut-down) are not caught: they stop the engine as ODE
    // would have, with the reason in the log.
    ode_memory::Install();
    InstallOdeHandlers();
    dInitODE2(0);
    // The solver draws from ODE's process-wide generator: restarting it makes the same script give
    // the same world, whatever ran before in the process.
    dRandSetSeed(0);
    m_world = dWorldCreate();
    // The world's working-memory record is made now, outside any stepping machinery: it lives as
    // long as the world, while what a step puts in it can be thrown away.
    dWorldStepReserveInfo reserve{};
    reserve.struct_size = sizeof(reserve);
    reserve.reserve_factor = dWORLDSTEP_RESERVEFACTOR_DEFAULT;
    reserve.reserve_minimum = dWORLDSTEP_RESERVESIZE_DEFAULT;
    dWorldSetStepMemoryReservationPolicy(m_world, &reserve);
    ReplaceThreading();
    dWorldSetGravity(m_world, 0, -9.8, 0);
    dWorldSetERP(m_world, 0.8);
    dWorldSetCFM(m_world, 1e-5);
    m_frustumClass = RegisterFrustumClass();
    RegisterDeferredTriMeshClass();
    m_stepAccumulator = 0.0f;
    RegisterJointFunctions();
    return 0;
}

int CPhysicsWorld::Shutdown()
{
    if (m_world == nullptr)
        return 0;
    CHandleRegistry::Get().ReleaseKind(EHandleKind::Joint);
    m_bodyCheck.Reset();
    ReportOdeRepeats();
    dWorldDestroy(m_world);
    m_world = nullptr;
    dThreadingFreeImplementation(m_threading);
    m_threading = nullptr;
    m_failedSteps = 0;
    m_frustumClass = -1;
    ForgetDeferredTriMeshClass();
    dCloseODE();
    return 0;
}

void CPhysicsWorld::ReplaceThreading()
{
    const unsigned old = ode_memory::NewGeneration();
    dThreadingImplementationID previous = m_threading;
    {
        const ode_memory::CMachineryScope machinery;
        m_threading = dThreadingAllocateSelfThreadedImplementation();
    }
    // Lets go of everything the world made with the previous threading object.
    dWorldSetStepThreadingImplementation(m_world, dThreadingImplementationGetFunctions(m_threading), m_threading);
    if (previous == nullptr)
        return;
    dWorldCleanupWorkingMemory(m_world);
    ode_memory::FreeGenerationsUpTo(old);
}

dBodyID CPhysicsWorld::CreateBody(const dMass& mass, float x, float y, float z)
{
    // ODE aborts on a mass it cannot simulate (none, negative, or a broken inertia). dMassCheck
    // lets a NaN through (its comparisons are all false), and such a body fails every step: a box
    // body of NaN size made one.
    if (m_world == nullptr || !std::isfinite(mass.mass) || mass.mass <= 0 || !dMassCheck(&mass))
        return nullptr;
    for (const dReal value : mass.c)
        if (!std::isfinite(value))
            return nullptr;
    for (const dReal value : mass.I)
        if (!std::isfinite(value))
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
            StepWorld();
        m_stepAccumulator -= kSubStep;
        space.DeliverContactFeedback();
        ++steps;
    }
    return steps;
}

void CPhysicsWorld::StepWorld()
{
    m_bodyCheck.BeforeStep(CPhysicsSpace::Get().GetObjects());
    try {
        const ode_memory::CMachineryScope machinery;
        dWorldQuickStep(m_world, kSubStep);
    } catch (const COdeFailure&) {
        ++m_failedSteps;
        ReplaceThreading();
        m_bodyCheck.AfterFailedStep();
        return;
    }
    m_bodyCheck.AfterStep();
}

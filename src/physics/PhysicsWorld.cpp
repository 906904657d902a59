#include "physics/PhysicsWorld.h"

#include "core/Timer.h"
#include "physics/FrustumGeom.h"
#include "physics/JointFunctions.h"
#include "physics/OdeFailure.h"
#include "physics/PhysicsSpace.h"
#include "script/Handle.h"

#include <cmath>

#if defined(__SANITIZE_ADDRESS__)
#define VELMAR_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMAR_LEAK_CHECK 1
#endif
#endif
#ifdef VELMAR_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// ODE's memory for a step it fails inside is lost with the step (see CPhysicsWorld::Init): in
// sanitizer builds, the leak checker is told not to count what ODE allocates while stepping.
struct SStepAllocations
{
    SStepAllocations()
    {
#ifdef VELMAR_LEAK_CHECK
        __lsan_disable();
#endif
    }
    ~SStepAllocations()
    {
#ifdef VELMAR_LEAK_CHECK
        __lsan_enable();
#endif
    }
};

// Lets go of a threading object for good, without freeing it (see CPhysicsWorld::Init).
void Abandon([[maybe_unused]] dThreadingImplementationID threading)
{
#ifdef VELMAR_LEAK_CHECK
    __lsan_ignore_object(threading);
#endif
}

} // namespace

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
    // - the world step (StepWorld): the bodies it broke are put back, and the world gets a fresh
    //   threading object. The step's jobs stay queued on the old one, whose destructor checks the
    //   queue is empty (another failure, inside a destructor, where no exception may leave), so it
    //   is abandoned, never freed: a few kilobytes per failed step, with the step's own memory;
    // - each thinker, stepper and contact-feedback call, and each space-walk callback (collisions and
    //   queries; see CPhysicsSpace): an exception unwinding through ODE's walk of a space would leave
    //   that space locked for good;
    // - script functions: CScriptSystem turns the exception into a script error.
    // Errors thrown anywhere else (start-up, shut-down) are not caught: they stop the engine as ODE
    // would have, with the reason in the log.
    InstallOdeHandlers();
    dInitODE2(0);
    // The solver draws from ODE's process-wide generator: restarting it makes the same script give
    // the same world, whatever ran before in the process.
    dRandSetSeed(0);
    m_world = dWorldCreate();
    ReplaceThreading();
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
    m_bodyCheck.Reset();
    ReportOdeRepeats();
    dWorldDestroy(m_world);
    m_world = nullptr;
    dThreadingFreeImplementation(m_threading);
    m_threading = nullptr;
    m_failedSteps = 0;
    m_frustumClass = -1;
    dCloseODE();
    return 0;
}

void CPhysicsWorld::ReplaceThreading()
{
    if (m_threading != nullptr)
        Abandon(m_threading);
    m_threading = dThreadingAllocateSelfThreadedImplementation();
    dWorldSetStepThreadingImplementation(m_world, dThreadingImplementationGetFunctions(m_threading), m_threading);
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
        const SStepAllocations allocations;
        dWorldQuickStep(m_world, kSubStep);
    } catch (const COdeFailure&) {
        ++m_failedSteps;
        ReplaceThreading();
        m_bodyCheck.AfterFailedStep();
        return;
    }
    m_bodyCheck.AfterStep();
}

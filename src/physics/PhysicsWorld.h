#pragma once

#include "physics/BodyCheck.h"

#include <ode/ode.h>

// Joint kinds for CPhysicsWorld::CreateJoint.
enum EJointKind
{
    JOINT_SLIDER = 0,
    JOINT_HINGE = 1,
    JOINT_HINGE2 = 2,
    JOINT_AMOTOR = 6,
};

// The dynamics world, advanced in fixed 0.01 s sub-steps (at most ten a frame;
// time left over is carried into the next frame).
class CPhysicsWorld
{
public:
    static constexpr float kSubStep = 0.01f;
    static constexpr int kMaxSubSteps = 10;

    // The process-wide world; lives until process exit.
    static CPhysicsWorld& Get();

    // Installs ODE's failure handlers, starts ODE, makes the world (gravity -9.8 on y), registers
    // the frustum geometry class and the joint script functions; 0.
    int Init();
    // Destroys the world with every body and joint in it, and stops ODE; 0. Joint handles read null.
    // Logs how many ODE failures and non-finite bodies went without a log line of their own.
    int Shutdown();

    // The world, or null when not started; owned by this world.
    dWorldID GetWorldID() const { return m_world; }
    // A new body at (x, y, z) with mass, owned by the world (destroyed with it or by dBodyDestroy);
    // null when the world is not started or the mass is not a usable one (none, negative, NaN).
    dBodyID CreateBody(const dMass& mass, float x, float y, float z);
    // A new joint of kind attached to the bodies (a null body is the static environment), owned
    // by the world; null for an unknown kind, for two null bodies' world being absent, or when
    // both bodies are the same one.
    dJointID CreateJoint(dBodyID body1, dBodyID body2, int kind);

    // Advances by this frame's time: thinkers once, then the sub-steps; 0.
    int Step();
    // Advances by frameTime seconds; returns the number of sub-steps run. Bodies left non-finite
    // are put back (see CBodyCheck); an ODE failure inside a thinker, a stepper, a collision or the
    // world step is logged and ends only that piece of work.
    int Advance(float frameTime);
    // Seconds of frame time not yet simulated.
    float GetStepAccumulator() const { return m_stepAccumulator; }
    // The ODE class number of the view-frustum geometry, or -1 before Init.
    int GetFrustumClass() const { return m_frustumClass; }
    // Bodies put back since Init for being non-finite.
    int GetBodiesPutBack() const { return m_bodyCheck.GetResetCount(); }
    // World steps ODE failed inside since Init.
    int GetFailedSteps() const { return m_failedSteps; }

private:
    CPhysicsWorld() = default;
    // One dWorldQuickStep with the body check around it.
    void StepWorld();
    // Gives the world a fresh threading object (see Init).
    void ReplaceThreading();

    dWorldID m_world = nullptr;
    dThreadingImplementationID m_threading = nullptr;
    CBodyCheck m_bodyCheck;
    int m_failedSteps = 0;
    float m_stepAccumulator = 0.0f;
    int m_frustumClass = -1;
};

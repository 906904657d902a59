#pragma once

#include <ode/ode.h>

#include <vector>

// The angles that make an angular motor's stops hold. A motor in ODE's user mode measures no angle
// of its own: its stops test whatever angle it was last told, 0 unless told otherwise, so a stop
// range containing 0 did nothing, one excluding 0 pushed for ever, and only 0/0 held. Each motor
// added here is told, once a sub-step, how far its first body has turned relative to its second
// (or to the world) about each of its axes since it was added.
class CMotorAngles
{
public:
    // Starts feeding joint, an angular motor attached to its bodies; their turn now counts as 0.
    // The joint must live as long as this list, or be removed by Clear first.
    void Add(dJointID joint);
    // Tells every motor its angles; before each world step, after anything that moves its bodies.
    void Feed() const;
    // Stops feeding every motor.
    void Clear() { m_motors.clear(); }
    bool IsEmpty() const { return m_motors.empty(); }

private:
    struct SMotor
    {
        dJointID joint;
        dQuaternion rest; // the first body's turn relative to the second when added
    };
    std::vector<SMotor> m_motors;
};

// The turn, in radians within -pi .. pi, of body1 relative to body2 (null: the world) about the world
// axis, counted from rest (body1's turn relative to body2 at the start, as dQMultiply1(rest, q2, q1)
// gives it).
double TurnAbout(dBodyID body1, dBodyID body2, const dQuaternion rest, const dVector3 axis);

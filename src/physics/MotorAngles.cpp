#include "physics/MotorAngles.h"

#include <cmath>

namespace {

const dQuaternion kIdentity = {1, 0, 0, 0};

// body1's turn relative to body2, in body2's frame.
void RelativeTurn(dBodyID body1, dBodyID body2, dQuaternion out)
{
    const dReal* q1 = body1 ? dBodyGetQuaternion(body1) : kIdentity;
    const dReal* q2 = body2 ? dBodyGetQuaternion(body2) : kIdentity;
    dQMultiply1(out, q2, q1);
}

} // namespace

double TurnAbout(dBodyID body1, dBodyID body2, const dQuaternion rest, const dVector3 axis)
{
    dQuaternion relative, delta;
    RelativeTurn(body1, body2, relative);
    dQMultiply2(delta, relative, rest);
    // The world axis as body2 sees it, where the turn was measured.
    dVector3 local = {axis[0], axis[1], axis[2], 0};
    if (body2 != nullptr)
        dBodyVectorFromWorld(body2, axis[0], axis[1], axis[2], local);
    const double length = std::sqrt(local[0] * local[0] + local[1] * local[1] + local[2] * local[2]);
    if (!(length > 0))
        return 0;
    // The twist of delta about the axis: its part of the turn that is about that axis.
    const double along = (delta[1] * local[0] + delta[2] * local[1] + delta[3] * local[2]) / length;
    double angle = 2 * std::atan2(along, double(delta[0]));
    if (angle > M_PI)
        angle -= 2 * M_PI;
    else if (angle < -M_PI)
        angle += 2 * M_PI;
    return std::isfinite(angle) ? angle : 0;
}

void CMotorAngles::Add(dJointID joint)
{
    if (joint == nullptr || dJointGetType(joint) != dJointTypeAMotor)
        return;
    SMotor motor{joint, {}};
    RelativeTurn(dJointGetBody(joint, 0), dJointGetBody(joint, 1), motor.rest);
    m_motors.push_back(motor);
}

void CMotorAngles::Feed() const
{
    for (const SMotor& motor : m_motors) {
        dBodyID body1 = dJointGetBody(motor.joint, 0);
        dBodyID body2 = dJointGetBody(motor.joint, 1);
        const int axes = dJointGetAMotorNumAxes(motor.joint);
        for (int i = 0; i < axes; ++i) {
            dVector3 axis;
            dJointGetAMotorAxis(motor.joint, i, axis);
            dJointSetAMotorAngle(motor.joint, i, TurnAbout(body1, body2, motor.rest, axis));
        }
    }
}

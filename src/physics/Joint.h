#pragma once

#include "math/Vector3.h"

#include <ode/ode.h>

// Thin wrappers over ODE joint parameters. Angles are radians; nothing is
// converted, clamped or type-checked here (the script functions check types).
// Values ODE would stop the process on are left unset: axes of zero length or
// with NaN, NaN anchors and NaN stops (infinite stops mean no stop).

void SetHingeHiStop(dJointID joint, float value);
void SetHingeLoStop(dJointID joint, float value);
void SetHingeAnchor(dJointID joint, float x, float y, float z);
void SetHingeAxis(dJointID joint, float x, float y, float z);
void SetHinge2HiStop(dJointID joint, float value);
void SetHinge2LoStop(dJointID joint, float value);
void SetHinge2Anchor(dJointID joint, float x, float y, float z);
void SetHinge2Axis1(dJointID joint, float x, float y, float z);
void SetHinge2Axis2(dJointID joint, float x, float y, float z);
// Both hinge-2 axes at once (an unusable one keeps the joint's own); nothing changes when they would
// be parallel.
void SetHinge2Axes(dJointID joint, const CVector3& axis1, const CVector3& axis2);
// Axes 1 and 2 are relative to the first body, axis 3 to the second.
void SetAMotorAxis1(dJointID joint, float x, float y, float z);
void SetAMotorAxis2(dJointID joint, float x, float y, float z);
void SetAMotorAxis3(dJointID joint, float x, float y, float z);
void SetAMotorHiStop1(dJointID joint, float value);
void SetAMotorLoStop1(dJointID joint, float value);
void SetAMotorHiStop2(dJointID joint, float value);
void SetAMotorLoStop2(dJointID joint, float value);
void SetAMotorHiStop3(dJointID joint, float value);
// Also prints "Set AMotor lo stop 3 to <value>".
void SetAMotorLoStop3(dJointID joint, float value);

// Destroys joint; every script handle to it reads null from then on. Does nothing for null.
void DestroyJoint(dJointID joint);

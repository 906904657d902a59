/*
 * Passes anchors, axes and stops on to ODE hinge, hinge-2 and angular motor joints, and destroys
 * joints. Each setter tests its value first and silently leaves the joint as it was when the value
 * is unusable. Both hinge-2 axes go through one helper, since they must be judged as a pair. The
 * setters do not test the joint for null; DestroyJoint does.
 */
#include "physics/Joint.h"

#include "script/Handle.h"

#include <cmath>
#include <iostream>

namespace {

// ODE normalises axes and stops the process on one of zero length.
bool IsUsableAxis(float x, float y, float z)
{
    // One non-zero component is enough, and the length need not be 1.
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && (x != 0.0f || y != 0.0f || z != 0.0f);
}

bool IsUsablePoint(float x, float y, float z)
{
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(z);
}

// Stops may be infinite (no stop), never NaN.
bool IsUsableStop(float value)
{
    return !std::isnan(value);
}

// Sets the hinge-2 axes that are usable, keeping the joint's own for the others, when the two end up
// independent (ODE stops the process on parallel axes).
void SetHinge2Axes(dJointID joint, const float* axis1, const float* axis2)
{
    dVector3 first, second;
    dJointGetHinge2Axis1(joint, first);
    dJointGetHinge2Axis2(joint, second);
    dReal a[3] = {first[0], first[1], first[2]};
    dReal b[3] = {second[0], second[1], second[2]};
    if (axis1 && IsUsableAxis(axis1[0], axis1[1], axis1[2]))
        a[0] = axis1[0], a[1] = axis1[1], a[2] = axis1[2];
    if (axis2 && IsUsableAxis(axis2[0], axis2[1], axis2[2]))
        b[0] = axis2[0], b[1] = axis2[1], b[2] = axis2[2];
    const dReal cross[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    // The squared cross product is both squared lengths times the squared sine of the angle
    // between the axes, so comparing it with lengths ignores scale. For (0, 0, 2) and (0, 3, 0)
    // both are 36 and the pair passes; 1e-8 refuses angles whose sine is 0.0001 or less.
    const dReal crossSquared = cross[0] * cross[0] + cross[1] * cross[1] + cross[2] * cross[2];
    const dReal lengths = (a[0] * a[0] + a[1] * a[1] + a[2] * a[2]) * (b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
    // Negated so that a NaN from overflowing products is refused too.
    if (!(crossSquared > 1e-8 * lengths))
        return;
    dJointSetHinge2Axes(joint, a, b);
}

} // namespace

void SetHingeHiStop(dJointID joint, float value)
{
    if (IsUsableStop(value))
        dJointSetHingeParam(joint, dParamHiStop, value);
}

void SetHingeLoStop(dJointID joint, float value)
{
    if (IsUsableStop(value))
        dJointSetHingeParam(joint, dParamLoStop, value);
}

// ODE takes the anchor in world coordinates and stores it relative to the attached bodies as they
// stand, so attach and place those first.
void SetHingeAnchor(dJointID joint, float x, float y, float z)
{
    if (IsUsablePoint(x, y, z))
        dJointSetHingeAnchor(joint, x, y, z);
}

void SetHingeAxis(dJointID joint, float x, float y, float z)
{
    if (IsUsableAxis(x, y, z))
        dJointSetHingeAxis(joint, x, y, z);
}

void SetHinge2HiStop(dJointID joint, float value)
{
    if (IsUsableStop(value))
        dJointSetHinge2Param(joint, dParamHiStop, value);
}

void SetHinge2LoStop(dJointID joint, float value)
{
    if (IsUsableStop(value))
        dJointSetHinge2Param(joint, dParamLoStop, value);
}

void SetHinge2Anchor(dJointID joint, float x, float y, float z)
{
    if (IsUsablePoint(x, y, z))
        dJointSetHinge2Anchor(joint, x, y, z);
}

// The new axis is tested against the joint's present second one: with axes z and y, asking for y
// here changes nothing. To change both, use SetHinge2Axes, which tests only the final pair.
void SetHinge2Axis1(dJointID joint, float x, float y, float z)
{
    const float axis[3] = {x, y, z};
    SetHinge2Axes(joint, axis, nullptr);
}

void SetHinge2Axis2(dJointID joint, float x, float y, float z)
{
    const float axis[3] = {x, y, z};
    SetHinge2Axes(joint, nullptr, axis);
}

void SetHinge2Axes(dJointID joint, const CVector3& axis1, const CVector3& axis2)
{
    const float first[3] = {axis1.x, axis1.y, axis1.z};
    const float second[3] = {axis2.x, axis2.y, axis2.z};
    SetHinge2Axes(joint, first, second);
}

// Axes count from 1 here and from 0 in ODE. The argument after the index ties the axis to a body:
// the first for axes 1 and 2, the second for axis 3.
void SetAMotorAxis1(dJointID joint, float x, float y, float z)
{
    if (IsUsableAxis(x, y, z))
        dJointSetAMotorAxis(joint, 0, 1, x, y, z);
}

void SetAMotorAxis2(dJointID joint, float x, float y, float z)
{
    if (IsUsableAxis(x, y, z))
        dJointSetAMotorAxis(joint, 1, 1, x, y, z);
}

void SetAMotorAxis3(dJointID joint, float x, float y, float z)
{
    if (IsUsableAxis(x, y, z))
        dJointSetAMotorAxis(joint, 2, 2, x, y, z);
}

// ODE's parameter without a suffix belongs to the first axis; the other two use suffixes 2 and 3.
void SetAMotorHiStop1(dJointID joint, float value)
{
    if (IsUsableStop(value))
        dJointSetAMotorParam(joint, dParamHiStop, value);
}

void SetAMotorLoStop1(dJointID joint, float value)
{
    if (IsUsableStop(value))
        dJointSetAMotorParam(joint, dParamLoStop, value);
}

void SetAMotorHiStop2(dJointID joint, float value)
{
    if (IsUsableStop(value))
        dJointSetAMotorParam(joint, dParamHiStop2, value);
}

void SetAMotorLoStop2(dJointID joint, float value)
{
    if (IsUsableStop(value))
        dJointSetAMotorParam(joint, dParamLoStop2, value);
}

void SetAMotorHiStop3(dJointID joint, float value)
{
    if (IsUsableStop(value))
        dJointSetAMotorParam(joint, dParamHiStop3, value);
}

void SetAMotorLoStop3(dJointID joint, float value)
{
    std::cout << "Set AMotor lo stop 3 to " << value << '\n';
    if (IsUsableStop(value))
        dJointSetAMotorParam(joint, dParamLoStop3, value);
}

void DestroyJoint(dJointID joint)
{
    if (joint == nullptr)
        return;
    // Released while the joint still exists: once it is destroyed, a new joint may get the same
    // address.
    CHandleRegistry::Get().Release(joint);
    dJointDestroy(joint);
}

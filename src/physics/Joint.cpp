#include "physics/Joint.h"

#include "script/Handle.h"

#include <iostream>

void SetHingeHiStop(dJointID joint, float value)
{
    dJointSetHingeParam(joint, dParamHiStop, value);
}

void SetHingeLoStop(dJointID joint, float value)
{
    dJointSetHingeParam(joint, dParamLoStop, value);
}

void SetHingeAnchor(dJointID joint, float x, float y, float z)
{
    dJointSetHingeAnchor(joint, x, y, z);
}

void SetHingeAxis(dJointID joint, float x, float y, float z)
{
    dJointSetHingeAxis(joint, x, y, z);
}

void SetHinge2HiStop(dJointID joint, float value)
{
    dJointSetHinge2Param(joint, dParamHiStop, value);
}

void SetHinge2LoStop(dJointID joint, float value)
{
    dJointSetHinge2Param(joint, dParamLoStop, value);
}

void SetHinge2Anchor(dJointID joint, float x, float y, float z)
{
    dJointSetHinge2Anchor(joint, x, y, z);
}

void SetHinge2Axis1(dJointID joint, float x, float y, float z)
{
    const dReal axis[3] = {x, y, z};
    dJointSetHinge2Axes(joint, axis, nullptr);
}

void SetHinge2Axis2(dJointID joint, float x, float y, float z)
{
    const dReal axis[3] = {x, y, z};
    dJointSetHinge2Axes(joint, nullptr, axis);
}

void SetAMotorAxis1(dJointID joint, float x, float y, float z)
{
    dJointSetAMotorAxis(joint, 0, 1, x, y, z);
}

void SetAMotorAxis2(dJointID joint, float x, float y, float z)
{
    dJointSetAMotorAxis(joint, 1, 1, x, y, z);
}

void SetAMotorAxis3(dJointID joint, float x, float y, float z)
{
    dJointSetAMotorAxis(joint, 2, 2, x, y, z);
}

void SetAMotorHiStop1(dJointID joint, float value)
{
    dJointSetAMotorParam(joint, dParamHiStop, value);
}

void SetAMotorLoStop1(dJointID joint, float value)
{
    dJointSetAMotorParam(joint, dParamLoStop, value);
}

void SetAMotorHiStop2(dJointID joint, float value)
{
    dJointSetAMotorParam(joint, dParamHiStop2, value);
}

void SetAMotorLoStop2(dJointID joint, float value)
{
    dJointSetAMotorParam(joint, dParamLoStop2, value);
}

void SetAMotorHiStop3(dJointID joint, float value)
{
    dJointSetAMotorParam(joint, dParamHiStop3, value);
}

void SetAMotorLoStop3(dJointID joint, float value)
{
    std::cout << "Set AMotor lo stop 3 to " << value << std::endl;
    dJointSetAMotorParam(joint, dParamLoStop3, value);
}

void DestroyJoint(dJointID joint)
{
    if (joint == nullptr)
        return;
    CHandleRegistry::Get().Release(joint);
    dJointDestroy(joint);
}

/*
 * Lets scripts create slider joints between objects and drive slider, hinge and hinge-2 joints.
 * Each handler reads its arguments from the top of the Lua stack, makes at most one joint call and
 * leaves one result: a joint handle from the creator, true or false from the setters. A setter
 * reaches ODE only when the handle names a joint of the expected type and the numbers are finite;
 * otherwise it answers false and the joint stays as it was. RegisterJointFunctions binds the
 * handlers to their script names.
 */
#include "physics/JointFunctions.h"

#include "game/Object.h"
#include "physics/PhysicsWorld.h"
#include "script/ScriptSystem.h"

#include <cmath>
#include <initializer_list>

namespace {

using S = CScriptSystem;

dJointID GetJoint(lua_State* L, int index)
{
    return static_cast<dJointID>(S::GetHandle(L, index, EHandleKind::Joint));
}

// The joint at index when it is of type (any type for dJointTypeNone), else null.
dJointID GetJointOfType(lua_State* L, int index, int type)
{
    dJointID joint = GetJoint(L, index);
    // ODE's parameter calls are specific to a joint type, so a hinge handle given to a slider
    // function becomes null here and its caller answers false.
    if (joint != nullptr && dJointGetType(joint) != type)
        return nullptr;
    return joint;
}

// Numbers that ODE cannot use (NaN, infinities) would poison the whole world.
bool AllFinite(std::initializer_list<float> values)
{
    for (const float v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

int Answer(lua_State* L, bool value)
{
    // Pushing shifts what negative indices refer to, so callers read all their arguments before
    // they answer.
    S::PushBoolean(L, value);
    return 1;
}

int CreateSliderJoint(lua_State* L)
{
    S::CheckArgCount(L, 2);
    CObject* first = S::GetTargetAs<CObject>(L, -2);
    CObject* second = S::GetTargetAs<CObject>(L, -1);
    dBodyID body1 = first ? first->GetBody() : nullptr;
    dBodyID body2 = second ? second->GetBody() : nullptr;
    dJointID joint = nullptr;
    // One null body is accepted, since in ODE it stands for the static environment. With two there
    // is nothing to move, so no joint is made and the script gets a null handle.
    if (body1 != nullptr || body2 != nullptr)
        joint = CPhysicsWorld::Get().CreateJoint(body1, body2, JOINT_SLIDER);
    S::PushHandle(L, EHandleKind::Joint, joint);
    return 1;
}

int SetSliderJointAxis(lua_State* L)
{
    S::CheckArgCount(L, 4);
    dJointID joint = GetJointOfType(L, -4, dJointTypeSlider);
    const float x = S::GetNumber(L, -3), y = S::GetNumber(L, -2), z = S::GetNumber(L, -1);
    // ODE normalises the axis: a zero vector has no direction.
    if (!joint || !AllFinite({x, y, z}) || x * x + y * y + z * z <= 0.0f)
        return Answer(L, false);
    dJointSetSliderAxis(joint, x, y, z);
    return Answer(L, true);
}

// joint, value: sets one slider parameter.
int SetSliderParam(lua_State* L, int parameter)
{
    S::CheckArgCount(L, 2);
    dJointID joint = GetJointOfType(L, -2, dJointTypeSlider);
    const float value = S::GetNumber(L, -1);
    if (!joint || !AllFinite({value}))
        return Answer(L, false);
    dJointSetSliderParam(joint, parameter, value);
    return Answer(L, true);
}

int SetSliderMotorVelocity(lua_State* L)
{
    // An ODE motor acts only while its maximum force is above zero, so a velocity set alone drives
    // nothing.
    return SetSliderParam(L, dParamVel);
}

int SetSliderMotorMaxForce(lua_State* L)
{
    return SetSliderParam(L, dParamFMax);
}

int SetSliderStop(lua_State* L)
{
    // Passes the upper stop alone. An infinite value gets false, like any other non-finite number.
    return SetSliderParam(L, dParamHiStop);
}

int AddTorqueToHingeJoint(lua_State* L)
{
    S::CheckArgCount(L, 2);
    dJointID joint = GetJointOfType(L, -2, dJointTypeHinge);
    const float torque = S::GetNumber(L, -1);
    if (!joint || !AllFinite({torque}))
        return Answer(L, false);
    // ODE clears accumulated torques after each world step, so a lasting torque has to be added
    // again for every step.
    dJointAddHingeTorque(joint, torque);
    return Answer(L, true);
}

int SetHingeParam(lua_State* L, int parameter)
{
    S::CheckArgCount(L, 2);
    dJointID joint = GetJointOfType(L, -2, dJointTypeHinge);
    const float value = S::GetNumber(L, -1);
    if (!joint || !AllFinite({value}))
        return Answer(L, false);
    dJointSetHingeParam(joint, parameter, value);
    return Answer(L, true);
}

int SetHingeMotorForce(lua_State* L)
{
    return SetHingeParam(L, dParamFMax);
}

int SetHingeMotorVelocity(lua_State* L)
{
    return SetHingeParam(L, dParamVel);
}

int AddHinge2Torques(lua_State* L)
{
    S::CheckArgCount(L, 3);
    dJointID joint = GetJointOfType(L, -3, dJointTypeHinge2);
    const float torque1 = S::GetNumber(L, -2), torque2 = S::GetNumber(L, -1);
    if (!joint || !AllFinite({torque1, torque2}))
        return Answer(L, false);
    dJointAddHinge2Torques(joint, torque1, torque2);
    return Answer(L, true);
}

// joint, axis, value: axis 2 picks the second axis's parameter, anything else the first's.
int SetHinge2Param(lua_State* L, int firstAxis, int secondAxis)
{
    S::CheckArgCount(L, 3);
    dJointID joint = GetJointOfType(L, -3, dJointTypeHinge2);
    const int axis = S::GetInteger(L, -2);
    const float value = S::GetNumber(L, -1);
    if (!joint || !AllFinite({value}))
        return Answer(L, false);
    // When called with dParamFMax and dParamFMax2, axis 2 and value 50 set dParamFMax2 to 50,
    // while axis 1, 0 or 7 would set dParamFMax.
    dJointSetHinge2Param(joint, axis == 2 ? secondAxis : firstAxis, value);
    return Answer(L, true);
}

int SetHinge2MotorForce(lua_State* L)
{
    return SetHinge2Param(L, dParamFMax, dParamFMax2);
}

int SetHinge2MotorVelocity(lua_State* L)
{
    return SetHinge2Param(L, dParamVel, dParamVel2);
}

} // namespace

int RegisterJointFunctions()
{
    CScriptSystem& script = CScriptSystem::Get();
    // Scripts call the functions by these strings, so renaming one breaks the scripts that use it.
    script.RegisterFunction("CreateSliderJoint", CreateSliderJoint);
    script.RegisterFunction("SetSliderJointAxis", SetSliderJointAxis);
    script.RegisterFunction("SetSliderMotorVelocity", SetSliderMotorVelocity);
    script.RegisterFunction("SetSliderMotorMaxForce", SetSliderMotorMaxForce);
    script.RegisterFunction("SetSliderStop", SetSliderStop);
    script.RegisterFunction("AddTorqueToHingeJoint", AddTorqueToHingeJoint);
    script.RegisterFunction("SetHingeMotorForce", SetHingeMotorForce);
    script.RegisterFunction("SetHingeMotorVelocity", SetHingeMotorVelocity);
    script.RegisterFunction("AddHinge2Torques", AddHinge2Torques);
    script.RegisterFunction("SetHinge2MotorForce", SetHinge2MotorForce);
    script.RegisterFunction("SetHinge2MotorVelocity", SetHinge2MotorVelocity);
    return 0;
}

/*
 * Gives scripts the pose and force operations that world objects share. Each function checks its
 * argument count, turns the handle into an object, reads the numbers and leaves one answer on the
 * Lua stack. The setters screen their numbers for NaN and infinity before they touch the object;
 * the getters push a new table, or false for a null object. RegisterObjectFunctions ties the
 * functions to their script names and must run before a script can call them.
 */
#include "game/ObjectFunctions.h"

#include "game/Object.h"
#include "script/ScriptSystem.h"

#include <cmath>

namespace {

using S = CScriptSystem;

// Reads the (handle, table) or (handle, x, y, z) form; the handle is then at -2 or -4.
// Raises a script error for any other count.
CObject* ReadObjectAndVector(lua_State* L, CVector3& out)
{
    const int count = S::GetArgCount(L);
    if (count == 4) {
        out = CVector3(S::GetNumber(L, -3), S::GetNumber(L, -2), S::GetNumber(L, -1));
        return S::GetTargetAs<CObject>(L, -4);
    }
    // The lines below take two arguments for granted, so the raise must not return here.
    if (count != 2)
        S::RaiseWrongCountError(L);
    // The handle is fetched while it still sits at -2; once GetVector has removed the table, that
    // index no longer names it.
    CObject* object = S::GetTargetAs<CObject>(L, -2);
    float values[3] = {0.0f, 0.0f, 0.0f};
    S::GetVector(L, -1, values, 3); // removes the table: the handle is now on top
    out = CVector3(values[0], values[1], values[2]);
    return object;
}

int GetPosition(lua_State* L)
{
    S::CheckArgCount(L, 1);
    CObject* object = S::GetTargetAs<CObject>(L, -1);
    if (object == nullptr)
        S::PushBoolean(L, false);
    else
        PushVector3(L, object->GetPosition());
    return 1;
}

int SetPosition(lua_State* L)
{
    CVector3 position;
    CObject* object = ReadObjectAndVector(L, position);
    // NaN or infinite numbers would poison the physics world: refused.
    const bool usable = object != nullptr && position.IsFinite();
    if (usable)
        object->SetPosition(position);
    S::PushBoolean(L, usable);
    return 1;
}

// Takes handle, x, y, z, angle, hence the handle at -5. The answer tells only whether the numbers
// were finite: a null object with finite numbers still gives true.
int SetRotation(lua_State* L)
{
    S::CheckArgCount(L, 5);
    CObject* object = S::GetTargetAs<CObject>(L, -5);
    const CVector3 axis(S::GetNumber(L, -4), S::GetNumber(L, -3), S::GetNumber(L, -2));
    const float angle = S::GetNumber(L, -1);
    if (!axis.IsFinite() || !std::isfinite(angle)) {
        S::PushBoolean(L, false);
        return 1;
    }
    if (object != nullptr)
        object->SetRotation(CQuaternion::FromAxisAngle(axis, angle));
    S::PushBoolean(L, true);
    return 1;
}

int ApplyForce(lua_State* L)
{
    CVector3 force;
    CObject* object = ReadObjectAndVector(L, force);
    const bool usable = object != nullptr && force.IsFinite();
    if (usable)
        object->ApplyForce(force);
    S::PushBoolean(L, usable);
    return 1;
}

int GetForward(lua_State* L)
{
    S::CheckArgCount(L, 1);
    CObject* object = S::GetTargetAs<CObject>(L, -1);
    if (object == nullptr)
        S::PushBoolean(L, false);
    else
        PushVector3(L, object->GetForward());
    return 1;
}

int SetForward(lua_State* L)
{
    S::CheckArgCount(L, 4);
    CObject* object = S::GetTargetAs<CObject>(L, -4);
    if (object == nullptr) {
        S::PushBoolean(L, false);
        return 1;
    }
    const CVector3 forward(S::GetNumber(L, -3), S::GetNumber(L, -2), S::GetNumber(L, -1));
    // Has to come before the length test: NaN > 0 is false, so a NaN vector would pass for the
    // zero vector and be answered with true.
    if (!forward.IsFinite()) {
        S::PushBoolean(L, false);
        return 1;
    }
    // The zero vector has no direction: the object keeps the one it has.
    if (forward.Length() > 0.0f)
        object->SetForward(forward.Normalized());
    S::PushBoolean(L, true);
    return 1;
}

} // namespace

void PushVector3(lua_State* L, const CVector3& v)
{
    const float values[3] = {v.x, v.y, v.z};
    CScriptSystem::PushVector(L, values, 3);
}

int RegisterObjectFunctions()
{
    CScriptSystem& script = CScriptSystem::Get();
    script.RegisterFunction("GetPosition", GetPosition);
    script.RegisterFunction("SetPosition", SetPosition);
    script.RegisterFunction("SetRotation", SetRotation);
    script.RegisterFunction("ApplyForce", ApplyForce);
    script.RegisterFunction("GetForward", GetForward);
    script.RegisterFunction("SetForward", SetForward);
    return 0;
}

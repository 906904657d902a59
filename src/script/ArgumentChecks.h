#pragma once

#include "script/Handle.h"
#include "script/ScriptSystem.h"

struct lua_State;
class CScriptableEntityTarget;

// The arguments of engine functions that refuse unusable input with one warning: each Read
// answers whether the argument at index is usable and, when it is not, has already warned
// (CScriptSystem::WarnRefused) naming function, the argument (what) and why. Nothing is popped.
namespace ScriptArgs {

// Whether the argument at index is nil (given as nil, or not given).
bool IsNil(lua_State* L, int index);
// A number (or a string holding one) that is finite, into out.
bool ReadFinite(lua_State* L, int index, const char* function, const char* what, float* out);
// A table {x, y, z} of finite numbers into out[0..2]; a missing component counts as 0.
bool ReadFiniteVector(lua_State* L, int index, const char* function, const char* what, float out[3]);
// The handle at index when it names something alive, of any kind; the null handle after warning
// (not a handle, or its object gone). wanted names what function asks for in the warning ("an object").
SHandle ReadLiveHandle(lua_State* L, int index, const char* function, const char* wanted);
// The object or resource the handle at index names, or null after warning.
CScriptableEntityTarget* ReadTarget(lua_State* L, int index, const char* function, const char* wanted);
// Warns that the value at index is not what function wants ("a character"): a handle of another
// kind, or no handle at all.
void WarnWrongKind(lua_State* L, int index, const char* function, const char* wanted);

// The target at index when it is a T, else null after warning; not owned.
template <class T>
T* ReadTargetAs(lua_State* L, int index, const char* function, const char* wanted)
{
    CScriptableEntityTarget* target = ReadTarget(L, index, function, wanted);
    T* typed = dynamic_cast<T*>(target);
    if (target != nullptr && typed == nullptr)
        WarnWrongKind(L, index, function, wanted);
    return typed;
}

} // namespace ScriptArgs

/*
 * Checks script arguments for engine functions and words the warning when one is unusable. Numbers
 * and vectors are written to the caller's output only once they have passed. Handles go through
 * two stages: ReadLiveHandle asks the registry whether the object still lives, then ReadTarget
 * asks for a scriptable target. Both report a mismatch through WarnWrongKind, whose wording comes
 * from Describe.
 */
#include "script/ArgumentChecks.h"

#include "script/ScriptableEntity.h"

#include <lua.hpp>

#include <cmath>
#include <string>

namespace ScriptArgs {

namespace {

using S = CScriptSystem;

// "a prop", "an entity": the kind name with its article.
std::string WithArticle(const char* kind)
{
    const char first = kind[0];
    const bool vowel = first == 'a' || first == 'e' || first == 'i' || first == 'o' || first == 'u';
    return std::string(vowel ? "an " : "a ") + kind;
}

// What the value at index is, for a warning: "a prop", "an entity", "a number", "nil".
std::string Describe(lua_State* L, int index)
{
    if (lua_isnil(L, index))
        return "nil";
    // The handle's kind is tried first, because the Lua type name alone would not tell one kind of
    // object from another.
    if (const char* kind = S::GetKindName(S::GetHandleRef(L, index)))
        return WithArticle(kind);
    return WithArticle(luaL_typename(L, index));
}

} // namespace

bool IsNil(lua_State* L, int index)
{
    return lua_isnoneornil(L, index);
}

bool ReadFinite(lua_State* L, int index, const char* function, const char* what, float* out)
{
    if (!lua_isnumber(L, index)) {
        S::WarnRefused(L, function, std::string(what) + " is " + Describe(L, index) + ", not a number");
        return false;
    }
    const float value = S::GetNumber(L, index);
    // The test is on the float, the type the caller receives, not on Lua's own number.
    if (!std::isfinite(value)) {
        S::WarnRefused(L, function, std::string(what) + " is not a finite number");
        return false;
    }
    *out = value;
    return true;
}

bool ReadFiniteVector(lua_State* L, int index, const char* function, const char* what, float out[3])
{
    if (!lua_istable(L, index)) {
        S::WarnRefused(L, function, std::string(what) + " is " + Describe(L, index) + ", not a table {x, y, z}");
        return false;
    }
    float values[3] = {0.0f, 0.0f, 0.0f};
    // GetVector removes the table it reads, so it is given a copy and the caller's stack stays as
    // it was.
    lua_pushvalue(L, index);
    S::GetVector(L, -1, values, 3); // takes the copy off again
    for (const float value : values) {
        if (!std::isfinite(value)) {
            S::WarnRefused(L, function, std::string(what) + " holds a number that is not finite");
            return false;
        }
    }
    // Copied only after all three components passed, so a refused vector leaves out untouched.
    for (int i = 0; i < 3; ++i)
        out[i] = values[i];
    return true;
}

SHandle ReadLiveHandle(lua_State* L, int index, const char* function, const char* wanted)
{
    const SHandle handle = S::GetHandleRef(L, index);
    if (handle.IsNull()) {
        WarnWrongKind(L, index, function, wanted);
        return {};
    }
    // A non-null handle of kind None once named something that has since been released, which
    // earns a different warning from a value that is no handle.
    if (CHandleRegistry::Get().GetKind(handle) == EHandleKind::None) {
        S::WarnRefused(L, function, std::string("wants ") + wanted + ", not a handle to something gone");
        return {};
    }
    return handle;
}

CScriptableEntityTarget* ReadTarget(lua_State* L, int index, const char* function, const char* wanted)
{
    if (ReadLiveHandle(L, index, function, wanted).IsNull())
        return nullptr;
    // The handle is alive here, so null means it names a kind that is not a scriptable target.
    CScriptableEntityTarget* target = S::GetTarget(L, index);
    if (target == nullptr)
        WarnWrongKind(L, index, function, wanted);
    return target;
}

void WarnWrongKind(lua_State* L, int index, const char* function, const char* wanted)
{
    S::WarnRefused(L, function, std::string("wants ") + wanted + ", not " + Describe(L, index));
}

} // namespace ScriptArgs

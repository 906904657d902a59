/*
 * Gives Lua scripts the functions that create entities, attach them to targets, and read or set
 * their properties and event bindings. Each one checks its argument count first, then turns stack
 * values into entities, targets and names, and answers false when one of these cannot be had. The
 * work itself is left to CScriptableEntity. Every function pushes one value and returns 1, the
 * number of results Lua takes from the stack.
 */
#include "script/ScriptableEntityFunctions.h"

#include "core/Log.h"
#include "script/ScriptSystem.h"
#include "script/ScriptableEntity.h"

#include <lua.hpp>

#include <iostream>
#include <string>

namespace {

using S = CScriptSystem;

// The functions below index from the top of the stack, which finds the right arguments only when
// the count is exact: with three arguments -3 is the first, with four it would be the second.
void RequireArgs(lua_State* L, int count)
{
    if (S::GetArgCount(L) != count)
        S::RaiseArgCountError(L);
}

// The string argument at index, or false when it has no text form.
bool ReadName(lua_State* L, int index, std::string& out)
{
    std::size_t length = 0;
    const char* text = S::GetString(L, index, &length);
    // out stays untouched here, so a caller that passes an empty string still has an empty string
    // after a failure.
    if (!text)
        return false;
    // Copied by length, so text with a zero byte inside is kept whole.
    out.assign(text, length);
    return true;
}

int CreateScriptableEntity(lua_State* L)
{
    RequireArgs(L, 0);
    S::PushHandle(L, CScriptableEntity::Create());
    return 1;
}

int AttachScriptableEntityToTarget(lua_State* L)
{
    RequireArgs(L, 2);
    CScriptableEntity* entity = S::GetEntity(L, -2);
    CScriptableEntityTarget* target = S::GetTarget(L, -1);
    if (!entity || !target) {
        S::PushBoolean(L, false);
        return 1;
    }
    std::cout << "Attaching scriptable entity!" << '\n';
    // With link, SetTarget also calls the target's SetEntity, which raises m_holders and so keeps
    // the entity alive. Without it the entity would only know the target's handle.
    entity->SetTarget(target, true);
    S::PushBoolean(L, true);
    return 1;
}

int GetScriptableEntityTarget(lua_State* L)
{
    RequireArgs(L, 1);
    CScriptableEntity* entity = S::GetEntity(L, -1);
    if (!entity) {
        S::PushBoolean(L, false);
        return 1;
    }
    // Nil and false differ for the script: nil means a live entity without a live target, false
    // means that the argument gave no entity.
    CScriptableEntityTarget* target = entity->GetTarget();
    if (target)
        S::PushHandle(L, target);
    else
        S::PushNil(L);
    return 1;
}

int CreateScriptableEntityProperty(lua_State* L)
{
    // The one entity function whose count error carries no message.
    if (S::GetArgCount(L) != 3)
        S::RaiseWrongCountError(L);
    CScriptableEntity* entity = S::GetEntity(L, -3);
    std::string name, typeName;
    if (!entity || !ReadName(L, -2, name) || !ReadName(L, -1, typeName)) {
        S::PushBoolean(L, false);
        return 1;
    }
    static const struct { const char* name; int type; } kTypes[] = {
        {"string", PROPERTY_STRING}, {"number", PROPERTY_NUMBER}, {"boolean", PROPERTY_BOOLEAN},
        {"handle", PROPERTY_HANDLE}, {"pointer", PROPERTY_HANDLE},
    };
    // The match is exact, so "Number" finds no entry and gives false. "handle" and "pointer"
    // create the same type, and nothing records which word was used.
    for (const auto& type : kTypes) {
        if (typeName == type.name) {
            // Also false when the name is taken, as CreateProperty then returns -1 and leaves the
            // old property alone.
            S::PushBoolean(L, entity->CreateProperty(name, type.type) == 0);
            return 1;
        }
    }
    S::PushBoolean(L, false);
    return 1;
}

int GetScriptableEntityProperty(lua_State* L)
{
    RequireArgs(L, 2);
    CScriptableEntity* entity = S::GetEntity(L, -2);
    std::string name;
    if (!entity || !ReadName(L, -1, name)) {
        S::PushBoolean(L, false);
        return 1;
    }
    // Choosing by the stored type means each getter is asked for the type the property has, so its
    // fallback for a mismatch does not come into play.
    switch (entity->GetPropertyType(name)) {
    case PROPERTY_BOOLEAN:
        S::PushBoolean(L, entity->GetBoolProperty(name));
        break;
    case PROPERTY_NUMBER:
        S::PushNumber(L, entity->GetNumberProperty(name));
        break;
    case PROPERTY_STRING:
        S::PushString(L, entity->GetStringProperty(name));
        break;
    case PROPERTY_HANDLE:
        S::PushHandleRef(L, entity->GetHandleProperty(name));
        break;
    default:
        std::cout << "Unable to find property " << name << '\n';
        std::cout << "oh lawd!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!" << '\n';
        S::PushBoolean(L, false);
        break;
    }
    return 1;
}

int SetScriptableEntityProperty(lua_State* L)
{
    RequireArgs(L, 3);
    CScriptableEntity* entity = S::GetEntity(L, -3);
    std::string name;
    if (!entity || !ReadName(L, -2, name)) {
        S::PushBoolean(L, false);
        return 1;
    }
    // The property's type was fixed when it was made; the value's Lua type is never examined.
    switch (entity->GetPropertyType(name)) {
    case PROPERTY_BOOLEAN:
        entity->SetBoolProperty(name, S::GetBoolean(L, -1));
        break;
    case PROPERTY_NUMBER:
        entity->SetNumberProperty(name, S::GetNumber(L, -1));
        break;
    case PROPERTY_STRING: {
        std::string value;
        // The result is not needed: a value without a text form leaves the string empty, and that
        // is what gets stored.
        ReadName(L, -1, value);
        entity->SetStringProperty(name, value);
        break;
    }
    case PROPERTY_HANDLE: {
        const SHandle handle = S::GetHandleRef(L, -1);
        // The kind comes from the registry, not from the script. It later lets NamedEntity tell an
        // entity's handle from a target's, and so decides whether the value counts in m_namedBy.
        entity->SetHandleProperty(name, CHandleRegistry::Get().GetKind(handle), handle);
        break;
    }
    default:
        std::cout << "Invalid property!!!" << '\n';
        break;
    }
    S::PushBoolean(L, true);
    return 1;
}

// Mistakes that still bind (or keep) what the script asked for: the warnings name its line.
void WarnAboutBinding(const CScriptableEntity& entity, const std::string& event)
{
    const char* const function = "SetScriptableEntityEventFunction";
    if (!CScriptableEntity::IsRaisedEvent(event))
        CLog::Get().Warning(std::string(function) + ": the engine never raises an event named \"" + event +
                            "\" (only \"OnThink\", \"OnFire\" and \"OnDetonate\")");
    if (const std::string* bound = entity.GetEventFunction(event))
        CLog::Get().Warning(std::string(function) + ": \"" + event + "\" is already bound to " + *bound +
                            "; the first binding stays");
}

int SetScriptableEntityEventFunction(lua_State* L)
{
    RequireArgs(L, 3);
    CScriptableEntity* entity = S::GetEntity(L, -3);
    std::string event, function;
    // Settled before any text is read, so that ReadName is tried on the last argument only when it
    // is not a function.
    const bool isFunction = lua_isfunction(L, -1);
    if (!entity || !ReadName(L, -2, event) || (!isFunction && !ReadName(L, -1, function))) {
        S::PushBoolean(L, false);
        return 1;
    }
    // Has to come before the binding is made; afterwards GetEventFunction would find the new
    // binding and report it as already bound.
    WarnAboutBinding(*entity, event);
    // Checked here so that Keep takes a reference only when there is a binding to own it.
    if (entity->GetEventFunction(event) == nullptr) {
        // C++ does not fix the order in which Keep and DescribeFunction run. Both read the
        // function at -1, so neither may leave the stack changed.
        if (isFunction)
            entity->SetEventFunction(event, S::Keep(L, -1), S::DescribeFunction(L, -1));
        else
            entity->SetEventFunction(event, function);
    }
    S::PushBoolean(L, true);
    return 1;
}

} // namespace

// These strings are the names scripts call. WarnAboutBinding spells out the last one in its
// messages, so the two must change together.
void RegisterScriptableEntityFunctions()
{
    CScriptSystem& script = CScriptSystem::Get();
    script.RegisterFunction("CreateScriptableEntity", CreateScriptableEntity);
    script.RegisterFunction("AttachScriptableEntityToTarget", AttachScriptableEntityToTarget);
    script.RegisterFunction("GetScriptableEntityTarget", GetScriptableEntityTarget);
    script.RegisterFunction("CreateScriptableEntityProperty", CreateScriptableEntityProperty);
    script.RegisterFunction("GetScriptableEntityProperty", GetScriptableEntityProperty);
    script.RegisterFunction("SetScriptableEntityProperty", SetScriptableEntityProperty);
    script.RegisterFunction("SetScriptableEntityEventFunction", SetScriptableEntityEventFunction);
}

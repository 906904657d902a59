/*
 * Builds two rows that time events fired from C++ into Lua, one with a function that reads a
 * position and one with an empty function. Both compare against the same loop of bare Lua calls.
 * The rows' callbacks share one state object: setUp loads the script and fills in the box and
 * entity, the timed loops fire events on that entity, and tearDown removes the box.
 */
#include "ScriptRows.h"

#include "BenchObjects.h"

#include "physics/PhysicsSpace.h"
#include "script/ScriptSystem.h"
#include "script/ScriptableEntity.h"

#include <lua.hpp>

#include <memory>
#include <stdexcept>
#include <string>

namespace {

constexpr int kCallsPerSample = 10000;

// BenchEvent keeps its result in a local, while BenchCheck stores x in the global bench_x, where
// the remark can pick it up after the timing.
const char* const kScript = R"lua(
function BenchEmpty()
end
function BenchEmptyEvent(entity)
end
function BenchEvent(entity)
    local position = GetPosition(GetScriptableEntityTarget(entity))
    return position
end
function BenchCheck(entity)
    bench_x = GetPosition(GetScriptableEntityTarget(entity))[1]
end
)lua";

// The pointers are null until setUp has run. The event names are strings built once, so the timed
// loops need not construct one from a literal on each call.
struct SScriptState
{
    CBenchBox* box = nullptr;
    CScriptableEntity* entity = nullptr;
    const std::string event = "BenchEvent";
    const std::string emptyEvent = "BenchEmptyEvent";
};

} // namespace

std::vector<SBenchRow> MakeScriptRows()
{
    auto state = std::make_shared<SScriptState>();

    SBenchRow row;
    row.name = "Script event";
    row.subject.name = "entity → bound function → `GetPosition` → return";
    row.subject.operations = kCallsPerSample;
    row.subject.run = [state] {
        for (int i = 0; i < kCallsPerSample; ++i)
            state->entity->FireEvent(state->event);
    };
    row.reference.name = "bare `lua_pcall` of an empty function";
    row.reference.operations = kCallsPerSample;
    row.reference.run = [] {
        lua_State* L = CScriptSystem::Get().GetState();
        for (int i = 0; i < kCallsPerSample; ++i) {
            // The lookup pushes the function and the call pops it again, leaving no results, so
            // the stack has the same height after each pass.
            lua_getfield(L, LUA_GLOBALSINDEX, "BenchEmpty");
            lua_pcall(L, 0, 0, 0);
        }
    };
    row.setUp = [state] {
        lua_State* L = CScriptSystem::Get().GetState();
        // On failure Lua leaves its message on top of the stack, which becomes the exception's
        // text.
        if (luaL_dostring(L, kScript) != 0)
            throw std::runtime_error(std::string("bench script: ") + lua_tostring(L, -1));
        state->box = new CBenchBox(CVector3(12.0f, 34.0f, 56.0f));
        state->entity = CScriptableEntity::Create();
        state->entity->SetTarget(state->box, true);
        state->entity->SetEventFunction(state->event, "BenchEvent");
        state->entity->SetEventFunction("BenchCheck", "BenchCheck");
        state->entity->SetEventFunction(state->emptyEvent, "BenchEmptyEvent");
    };
    // Shows that the event reached the object: its x read back through the same path.
    row.remark = [state] {
        state->entity->FireEvent("BenchCheck");
        lua_State* L = CScriptSystem::Get().GetState();
        lua_getfield(L, LUA_GLOBALSINDEX, "bench_x");
        // A missing or non-numeric global is reported as "nothing" instead of a misleading 0; 12.0
        // prints as 12.
        const std::string x = lua_isnumber(L, -1) ? std::to_string(int(lua_tonumber(L, -1))) : "nothing";
        lua_pop(L, 1);
        return "x read back: " + x + " (12 set)";
    };
    row.tearDown = [state] {
        state->box->Kill();
        CPhysicsSpace::Get().DeleteDeadObjects();
    };

    // The dispatch alone: the same entity and reference, the bound function doing nothing.
    SBenchRow empty;
    empty.name = "Script event, empty function";
    empty.subject.name = "entity → bound function that does nothing";
    empty.subject.operations = kCallsPerSample;
    empty.subject.run = [state] {
        for (int i = 0; i < kCallsPerSample; ++i)
            state->entity->FireEvent(state->emptyEvent);
    };
    // The copied callbacks hold the same shared state, so the two rows must run one after the
    // other; the second setUp replaces the box and entity pointers left by the first.
    empty.reference = row.reference;
    empty.setUp = row.setUp;
    empty.tearDown = row.tearDown;
    return {row, empty};
}

#include "script/ScriptSystem.h"

#include "core/Console.h"
#include "core/Log.h"
#include "script/EntityStore.h"
#include "script/ScriptError.h"
#include "script/ScriptInterrupt.h"
#include "script/ScriptLibraries.h"
#include "script/ScriptableEntity.h"
#include "vfs/File.h"
#include "vfs/FileSystem.h"

#include <lua.hpp>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <string>

namespace {

const char* const kHandleMetatable = "velmar.handle";

// Registry references made at start-up: the first references of an interpreter, they sit in the
// registry's array part and are found by index, without hashing, by every event and every handle
// pushed or read.
int s_handleMetatableRef = LUA_NOREF;
int s_eventCallRef = LUA_NOREF;
int s_errorHandlerRef = LUA_NOREF;
// A table from slot to the handle block naming it, with weak values: the one value per object
// lasts as long as a script holds it.
int s_handleCacheRef = LUA_NOREF;
// The globals table as it stood when the interpreter was made: where the event caller, made then,
// looks up a function by name whatever a script later does with setfenv.
int s_globalsRef = LUA_NOREF;
// Which interpreter is running: references made by an earlier one name nothing.
std::uint32_t s_interpreter = 0;

// Pushes the registry's value under one of the references above.
void PushRegistryValue(lua_State* L, int reference)
{
    lua_rawgeti(L, LUA_REGISTRYINDEX, reference);
}

// What a handle userdata block holds.
struct SHandleBlock
{
    std::uint32_t slot;
    std::uint32_t generation;
};

// The engine function running now, innermost first: what its warnings name.
struct SEngineCall
{
    lua_State* state;
    const char* name;
    bool warnedNumber = false;
};
SEngineCall* s_engineCall = nullptr;

// Where the script called the engine function running on L: the nearest script line.
std::string ScriptCallPlace(void* data)
{
    auto* L = static_cast<lua_State*>(data);
    lua_Debug frame;
    for (int level = 1; lua_getstack(L, level, &frame); ++level) {
        lua_getinfo(L, "Sl", &frame);
        if (frame.currentline > 0)
            return std::string(frame.short_src) + ":" + std::to_string(frame.currentline);
    }
    return {};
}

// Runs the registered engine function kept in upvalue 1 (its name in upvalue 2). Lua's own
// errors pass through untouched; a C++ exception becomes a script error with its text. The
// warnings logged meanwhile name the script line that called it.
int CallEngineFunction(lua_State* L)
{
    lua_CFunction fn;
    std::memcpy(&fn, lua_touserdata(L, lua_upvalueindex(1)), sizeof fn);
    ForgetWrongArgumentCount();
    SEngineCall call{L, lua_tostring(L, lua_upvalueindex(2))};
    SEngineCall* const outer = s_engineCall;
    s_engineCall = &call;
    struct SRestore
    {
        SEngineCall* outer;
        ~SRestore() { s_engineCall = outer; }
    } restore{outer};
    const CLog::CPlaceScope place(ScriptCallPlace, L);
    try {
        return fn(L);
    } catch (const std::exception& error) {
        lua_pushstring(L, error.what());
    }
    return lua_error(L);
}

// Warns, once per engine function call, that a string where a number was wanted counts as 0.
void WarnNotANumber(lua_State* L, int index)
{
    if (s_engineCall == nullptr || s_engineCall->state != L || s_engineCall->warnedNumber)
        return;
    s_engineCall->warnedNumber = true;
    std::size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    constexpr std::size_t kShown = 40;
    std::string shown(text, length < kShown ? length : kShown);
    if (length > kShown)
        shown += "...";
    CLog::Get().Warning(std::string(s_engineCall->name ? s_engineCall->name : "?") + ": \"" + shown +
                        "\" is not a number; it counts as 0");
}

// lua_tonumber, warning about a string that holds no number.
double ToNumber(lua_State* L, int index)
{
    const double value = lua_tonumber(L, index);
    if (value == 0 && lua_type(L, index) == LUA_TSTRING && !lua_isnumber(L, index))
        WarnNotANumber(L, index);
    return value;
}

// A handle block's finalizer: its object has one script value fewer, and an entity that had its
// last may be freed (see CEntityStore). Lua calls it from inside its collector: nothing here may
// raise a script error, nor let an exception reach Lua's C frames.
int CollectHandle(lua_State* L)
{
    const auto* block = static_cast<const SHandleBlock*>(lua_touserdata(L, 1));
    if (!block)
        return 0;
    const SHandle handle{block->slot, block->generation};
    CHandleRegistry& registry = CHandleRegistry::Get();
    const EHandleKind kind = registry.GetKind(handle);
    if (registry.DropScriptRef(handle) != 0 || kind != EHandleKind::Entity)
        return 0;
    try {
        CEntityStore::Get().Reconsider(static_cast<CScriptableEntity*>(registry.Resolve(handle, kind)));
    } catch (const std::exception& error) {
        CLog::Get().Error(std::string("Unable to free a scriptable entity: ") + error.what());
    }
    return 0;
}

// "character 12"; a handle whose object is gone says so.
int HandleToString(lua_State* L)
{
    const auto* block = static_cast<const SHandleBlock*>(lua_touserdata(L, 1));
    const char* kind = block ? CScriptSystem::GetKindName({block->slot, block->generation}) : nullptr;
    if (kind == nullptr)
        lua_pushstring(L, "handle (gone)");
    else
        lua_pushfstring(L, "%s %d", kind, int(block->slot));
    return 1;
}

// The error value on top of the stack as readable text. A number is written as Lua writes it, but
// not converted in place: that would make a new string, which may run the collector or fail.
std::string ErrorText(lua_State* L)
{
    if (lua_type(L, -1) == LUA_TSTRING)
        return lua_tostring(L, -1);
    if (lua_type(L, -1) == LUA_TNUMBER) {
        char text[LUAI_MAXNUMBER2STR];
        std::snprintf(text, sizeof text, LUA_NUMBER_FMT, lua_tonumber(L, -1));
        return text;
    }
    return std::string("(error value is a ") + luaL_typename(L, -1) + ")";
}

struct SEventCall
{
    const char* function; // the global's name, or null for a kept function
    int reference;        // the kept function's registry reference
    std::string_view role;
    std::span<const SScriptArgument> arguments;
    std::string error; // the error text when it failed
    bool failed = false;
    SScriptRef* nameKept = nullptr; // where the global's name is kept as a script string, if anywhere
};

// The handle block scripts already hold for handle, pushed; false (nothing pushed) when there is
// none and one would have to be made. cache is the stack index of the table of handle blocks. A
// handle not known to be live is looked up first: a gone one is pushed as nil.
bool PushExistingHandle(lua_State* L, SHandle handle, int cache, bool live)
{
    if (!live && CHandleRegistry::Get().GetKind(handle) == EHandleKind::None) {
        lua_pushnil(L);
        return true;
    }
    lua_rawgeti(L, cache, int(handle.slot));
    if (const auto* cached = static_cast<const SHandleBlock*>(lua_touserdata(L, -1));
        cached != nullptr && cached->generation == handle.generation)
        return true;
    lua_pop(L, 1);
    return false;
}

void PushArgument(lua_State* L, const SScriptArgument& argument)
{
    switch (argument.type) {
    case SScriptArgument::EType::Number:
        lua_pushnumber(L, argument.number);
        return;
    case SScriptArgument::EType::Text:
        lua_pushlstring(L, argument.text.data(), argument.text.size());
        return;
    case SScriptArgument::EType::Boolean:
        lua_pushboolean(L, argument.boolean);
        return;
    case SScriptArgument::EType::Entity:
        CScriptSystem::PushHandle(L, argument.entity);
        return;
    case SScriptArgument::EType::Handle:
        CScriptSystem::PushHandleRef(L, argument.handle);
        return;
    }
    lua_pushnil(L);
}

bool IsHandleArgument(const SScriptArgument& argument)
{
    return argument.type == SScriptArgument::EType::Entity || argument.type == SScriptArgument::EType::Handle;
}

// Pushes what needs nothing made: no string, no new handle block. False when the argument needs
// more (the caller takes the stack back). cache: the stack index of the table of handle blocks,
// which a handle argument needs.
bool PushArgumentAsItIs(lua_State* L, const SScriptArgument& argument, int cache)
{
    switch (argument.type) {
    case SScriptArgument::EType::Number:
    case SScriptArgument::EType::Boolean:
        PushArgument(L, argument);
        return true;
    case SScriptArgument::EType::Text:
        return false;
    case SScriptArgument::EType::Entity:
        return PushExistingHandle(L, CHandleRegistry::Get().Acquire(EHandleKind::Entity, argument.entity), cache, false);
    case SScriptArgument::EType::Handle:
        return PushExistingHandle(L, argument.handle, cache, true);
    }
    return false;
}

// Runs the event function under the error handler, all inside a protected call, so that nothing
// a script did to its globals can raise an error outside protection.
int CallEventFunction(lua_State* L)
{
    auto* call = static_cast<SEventCall*>(lua_touserdata(L, 1));
    const int count = int(call->arguments.size());
    luaL_checkstack(L, count + 3, "no room for a script function's arguments");
    PushRegistryValue(L, s_errorHandlerRef);
    const int handler = lua_gettop(L);
    if (call->function) {
        lua_pushstring(L, call->function);
        if (call->nameKept != nullptr && call->nameKept->interpreter != s_interpreter) {
            lua_pushvalue(L, -1);
            *call->nameKept = {luaL_ref(L, LUA_REGISTRYINDEX), s_interpreter};
        }
        lua_gettable(L, LUA_GLOBALSINDEX);
    } else {
        lua_rawgeti(L, LUA_REGISTRYINDEX, call->reference);
    }
    for (const SScriptArgument& argument : call->arguments)
        PushArgument(L, argument);
    const CScriptCallName name(L, call->function, call->role);
    if (lua_pcall(L, count, 0, handler) != 0) {
        call->error = ErrorText(L);
        call->failed = true;
    }
    return 0;
}

// Lua's memory, capped so that a script asking for a huge string or table gets Lua's "not enough
// memory" error instead of taking the machine's memory: far beyond what a game's script holds.
std::size_t s_scriptMemoryLimit = CScriptSystem::kDefaultMemoryLimit;
std::size_t s_scriptMemory = 0;

void* LimitedAlloc(void*, void* block, std::size_t oldSize, std::size_t newSize)
{
    if (newSize == 0) {
        std::free(block);
        s_scriptMemory -= oldSize;
        return nullptr;
    }
    if (newSize > oldSize && (s_scriptMemory > s_scriptMemoryLimit || newSize - oldSize > s_scriptMemoryLimit - s_scriptMemory))
        return nullptr;
    void* grown = std::realloc(block, newSize);
    if (grown != nullptr)
        s_scriptMemory = s_scriptMemory - oldSize + newSize;
    return grown;
}

} // namespace

CScriptSystem& CScriptSystem::Get()
{
    static CScriptSystem system;
    return system;
}

int CScriptSystem::Init()
{
    if (m_state)
        return 0;
    m_state = lua_newstate(LimitedAlloc, nullptr);
    if (!m_state)
        return -1;
    // Never 0, which marks a reference that is not set.
    if (++s_interpreter == 0)
        ++s_interpreter;
    ScriptInterrupt::Install(m_state);

    OpenScriptLibraries(m_state);

    luaL_newmetatable(m_state, kHandleMetatable);
    // Scripts may look at a handle's metatable but never reach or change it.
    lua_pushboolean(m_state, 0);
    lua_setfield(m_state, -2, "__metatable");
    lua_pushcfunction(m_state, CollectHandle);
    lua_setfield(m_state, -2, "__gc");
    lua_pushcfunction(m_state, HandleToString);
    lua_setfield(m_state, -2, "__tostring");
    s_handleMetatableRef = luaL_ref(m_state, LUA_REGISTRYINDEX);

    lua_newtable(m_state);
    lua_newtable(m_state);
    lua_pushliteral(m_state, "v");
    lua_setfield(m_state, -2, "__mode");
    lua_setmetatable(m_state, -2);
    s_handleCacheRef = luaL_ref(m_state, LUA_REGISTRYINDEX);

    // Made once rather than at every event, each of which would otherwise allocate both.
    lua_pushcfunction(m_state, CallEventFunction);
    s_eventCallRef = luaL_ref(m_state, LUA_REGISTRYINDEX);
    lua_pushcfunction(m_state, AddScriptErrorContext);
    s_errorHandlerRef = luaL_ref(m_state, LUA_REGISTRYINDEX);
    lua_pushvalue(m_state, LUA_GLOBALSINDEX);
    s_globalsRef = luaL_ref(m_state, LUA_REGISTRYINDEX);
    return 0;
}

int CScriptSystem::Shutdown()
{
    FlushScriptErrorRepeats();
    if (m_state) {
        ScriptInterrupt::Forget();
        // Cleared first, so that a later Init makes a fresh interpreter instead of using a closed
        // one, and so that entities freed while it closes give nothing back to it.
        lua_State* const state = m_state;
        m_state = nullptr;
        lua_close(state);
    }
    return 0;
}

int CScriptSystem::RunStartupScript()
{
    if (!m_state || ScriptInterrupt::WasRequested())
        return -1;
    std::unique_ptr<CFile> file = CFileSystem::Get().OpenUnique("startup.lua");
    if (!file)
        return -1;
    std::string text;
    if (file->ReadAll(text) != 0) {
        CLog::Get().Error("Unable to run startup script: unable to read startup.lua");
        return -1;
    }
    file.reset();

    // "@" makes Lua name the chunk by its file name in error messages: startup.lua:3: ...
    if (luaL_loadbuffer(m_state, text.data(), text.size(), "@startup.lua") != 0) {
        CLog::Get().Error("Unable to run startup script: " + ErrorText(m_state));
        lua_pop(m_state, 1);
        return -1;
    }
    lua_pushcfunction(m_state, AddScriptErrorContext);
    lua_insert(m_state, -2);
    const int handler = lua_gettop(m_state) - 1;
    ScriptInterrupt::CRun run;
    const bool failed = lua_pcall(m_state, 0, 0, handler) != 0;
    if (failed)
        LogScriptError(ErrorText(m_state));
    lua_settop(m_state, handler - 1);
    return failed ? -1 : 0;
}

int CScriptSystem::RegisterFunction(const char* name, lua_CFunction fn)
{
    if (!m_state || !name || !fn)
        return -1;
    lua_pushstring(m_state, name);
    void* block = lua_newuserdata(m_state, sizeof fn);
    std::memcpy(block, &fn, sizeof fn);
    lua_pushstring(m_state, name);
    lua_pushcclosure(m_state, CallEngineFunction, 2);
    lua_settable(m_state, LUA_GLOBALSINDEX);
    return 0;
}

namespace {

// description: how the failure names the function; a global's own name when empty.
int ReportCallFailure(const SEventCall& call, std::string_view description)
{
    if (description.empty() && call.function != nullptr)
        description = call.function;
    ReportScriptError(call.error, "Unable to run script function " + std::string(description));
    return -1;
}

// The event call with one protected call instead of two, when everything it pushes before that
// call exists already: the error handler, the function (a kept one, or a global found as it
// stands, under its kept name), and the arguments. Nothing before lua_pcall can then raise an
// error or run the collector; a global that is not there goes the long way, where a metatable on
// the globals may answer for it. True when it ran (call.failed tells how); false, with the stack
// as it was, when the long way is needed.
bool CallWithoutMaking(lua_State* L, SEventCall& call)
{
    const int count = int(call.arguments.size());
    if (call.function != nullptr &&
        (call.nameKept == nullptr || call.nameKept->interpreter != s_interpreter))
        return false;
    if (!lua_checkstack(L, count + 5))
        return false;
    const int base = lua_gettop(L);
    PushRegistryValue(L, s_errorHandlerRef);
    // The table of handle blocks, when an argument needs it, waits below the function, as the
    // globals do, so that nothing has to be taken out from under the arguments.
    int cache = 0;
    for (const SScriptArgument& argument : call.arguments)
        if (IsHandleArgument(argument)) {
            PushRegistryValue(L, s_handleCacheRef);
            cache = base + 2;
            break;
        }
    if (call.function != nullptr) {
        // The globals stay below the function until the call is over.
        PushRegistryValue(L, s_globalsRef);
        lua_rawgeti(L, LUA_REGISTRYINDEX, call.nameKept->reference);
        lua_rawget(L, -2);
        if (lua_isnil(L, -1)) {
            lua_settop(L, base);
            return false;
        }
    } else {
        lua_rawgeti(L, LUA_REGISTRYINDEX, call.reference);
    }
    for (const SScriptArgument& argument : call.arguments)
        if (!PushArgumentAsItIs(L, argument, cache)) {
            lua_settop(L, base);
            return false;
        }
    const CScriptCallName name(L, call.function, call.role);
    if (lua_pcall(L, count, 0, base + 1) != 0) {
        call.error = ErrorText(L);
        call.failed = true;
    }
    lua_settop(L, base);
    return true;
}

// Runs call as lua_cpcall does, but with the function made at start-up: nothing in the call can
// raise an error outside protection. Reports a failure; 0 or -1.
int RunCall(lua_State* L, SEventCall& call, std::string_view description = {})
{
    // After an interrupt the game is ending: nothing more is called.
    if (ScriptInterrupt::WasRequested())
        return 0;
    ScriptInterrupt::CRun run;
    if (CallWithoutMaking(L, call))
        return call.failed ? ReportCallFailure(call, description) : 0;
    // As lua_cpcall does, but with the function made at start-up: nothing in the call can raise
    // an error outside protection.
    if (!lua_checkstack(L, 2))
        return -1;
    PushRegistryValue(L, s_eventCallRef);
    lua_pushlightuserdata(L, &call);
    if (lua_pcall(L, 1, 0, 0) != 0) {
        // Only running out of memory fails outside the function's own protected call.
        call.error = ErrorText(L);
        call.failed = true;
        lua_pop(L, 1);
    }
    if (!call.failed)
        return 0;
    return ReportCallFailure(call, description);
}

} // namespace

int CScriptSystem::CallFunction(const char* name, std::span<const SScriptArgument> arguments, std::string_view role)
{
    if (!m_state || !name)
        return -1;
    SEventCall call{name, LUA_NOREF, role, arguments, {}};
    return RunCall(m_state, call);
}

int CScriptSystem::CallFunction(const char* name, SScriptRef& nameKept, std::span<const SScriptArgument> arguments,
                                std::string_view role)
{
    if (!m_state || !name)
        return -1;
    SEventCall call{name, LUA_NOREF, role, arguments, {}};
    call.nameKept = &nameKept;
    return RunCall(m_state, call);
}

int CScriptSystem::CallFunction(const SScriptRef& function, std::string_view description,
                                std::span<const SScriptArgument> arguments, std::string_view role)
{
    if (!m_state || function.interpreter != s_interpreter)
        return -1;
    SEventCall call{nullptr, function.reference, role, arguments, {}};
    return RunCall(m_state, call, description);
}

SScriptRef CScriptSystem::Keep(lua_State* L, int index)
{
    lua_pushvalue(L, index);
    return {luaL_ref(L, LUA_REGISTRYINDEX), s_interpreter};
}

std::string CScriptSystem::DescribeFunction(lua_State* L, int index)
{
    lua_Debug where;
    if (!lua_isfunction(L, index))
        return "<?>";
    lua_pushvalue(L, index);
    lua_getinfo(L, ">S", &where);
    if (where.linedefined <= 0)
        return std::string("<") + where.short_src + ">";
    return std::string("<") + where.short_src + ":" + std::to_string(where.linedefined) + ">";
}

void CScriptSystem::Release(SScriptRef& function)
{
    if (m_state && function.IsSet() && function.interpreter == s_interpreter)
        luaL_unref(m_state, LUA_REGISTRYINDEX, function.reference);
    function = {};
}

int CScriptSystem::GetArgCount(lua_State* L)
{
    return lua_gettop(L);
}

void CScriptSystem::RaiseError(lua_State* L)
{
    lua_error(L);
    std::terminate(); // lua_error does not return
}

void CScriptSystem::RaiseWrongCountError(lua_State* L)
{
    NoteWrongArgumentCount(L, GetArgCount(L));
    RaiseError(L);
}

void CScriptSystem::RaiseArgCountError(lua_State* L)
{
    NoteWrongArgumentCount(L, GetArgCount(L));
    lua_pushstring(L, "Invalid number of arguments");
    RaiseError(L);
}

void CScriptSystem::CheckArgCount(lua_State* L, int count)
{
    if (GetArgCount(L) != count)
        RaiseWrongCountError(L);
}

int CScriptSystem::GetInteger(lua_State* L, int index)
{
    const double value = ToNumber(L, index);
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

float CScriptSystem::GetNumber(lua_State* L, int index)
{
    const double value = ToNumber(L, index);
    if (value > FLT_MAX)
        return std::numeric_limits<float>::infinity();
    if (value < -FLT_MAX)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

const char* CScriptSystem::GetString(lua_State* L, int index, std::size_t* length)
{
    return lua_tolstring(L, index, length);
}

bool CScriptSystem::GetBoolean(lua_State* L, int index)
{
    return lua_toboolean(L, index) != 0;
}

SHandle CScriptSystem::GetHandleRef(lua_State* L, int index)
{
    const void* block = lua_touserdata(L, index);
    if (!block || lua_islightuserdata(L, index) || !lua_getmetatable(L, index))
        return {};
    PushRegistryValue(L, s_handleMetatableRef);
    const bool ours = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    if (!ours)
        return {};
    const auto* handle = static_cast<const SHandleBlock*>(block);
    return {handle->slot, handle->generation};
}

void* CScriptSystem::GetHandle(lua_State* L, int index, EHandleKind kind)
{
    return CHandleRegistry::Get().Resolve(GetHandleRef(L, index), kind);
}

CScriptableEntity* CScriptSystem::GetEntity(lua_State* L, int index)
{
    return static_cast<CScriptableEntity*>(GetHandle(L, index, EHandleKind::Entity));
}

CScriptableEntityTarget* CScriptSystem::GetTarget(lua_State* L, int index)
{
    return static_cast<CScriptableEntityTarget*>(GetHandle(L, index, EHandleKind::Target));
}

int CScriptSystem::GetVector(lua_State* L, int index, float* out, int count)
{
    if (!out)
        return -1;
    const int absolute = index < 0 ? lua_gettop(L) + index + 1 : index;
    int pairs = 0;
    if (lua_istable(L, absolute)) {
        lua_pushnil(L);
        while (lua_next(L, absolute) != 0) {
            ++pairs;
            // Compared as a double first: truncating a huge or NaN key to int is undefined.
            const double key = std::trunc(lua_tonumber(L, -2));
            if (key >= 1 && key <= count)
                out[static_cast<int>(key) - 1] = GetNumber(L, -1);
            lua_pop(L, 1);
        }
    }
    lua_remove(L, absolute);
    return pairs;
}

void CScriptSystem::PushNumber(lua_State* L, float value)
{
    lua_pushnumber(L, value);
}

void CScriptSystem::PushBoolean(lua_State* L, bool value)
{
    lua_pushboolean(L, value ? 1 : 0);
}

void CScriptSystem::PushString(lua_State* L, std::string_view text)
{
    lua_pushlstring(L, text.data(), text.size());
}

void CScriptSystem::PushNil(lua_State* L)
{
    lua_pushnil(L);
}

void CScriptSystem::PushHandleRef(lua_State* L, SHandle handle)
{
    luaL_checkstack(L, 4, "no room for a handle");
    if (CHandleRegistry::Get().GetKind(handle) == EHandleKind::None) {
        lua_pushnil(L);
        return;
    }
    PushRegistryValue(L, s_handleCacheRef);
    const int cache = lua_gettop(L);
    lua_rawgeti(L, cache, int(handle.slot));
    // A block left from the slot's earlier object names an older generation: it is replaced.
    if (const auto* cached = static_cast<const SHandleBlock*>(lua_touserdata(L, -1));
        cached != nullptr && cached->generation == handle.generation) {
        lua_remove(L, cache);
        return;
    }
    lua_pop(L, 1);
    auto* block = static_cast<SHandleBlock*>(lua_newuserdata(L, sizeof(SHandleBlock)));
    block->slot = handle.slot;
    block->generation = handle.generation;
    // Counted only once the block exists: its finalizer, which takes the count back, comes with it.
    CHandleRegistry::Get().AddScriptRef(handle);
    PushRegistryValue(L, s_handleMetatableRef);
    lua_setmetatable(L, -2);
    lua_pushvalue(L, -1);
    lua_rawseti(L, cache, int(handle.slot));
    lua_remove(L, cache);
}

void CScriptSystem::SetMemoryLimit(std::size_t bytes)
{
    s_scriptMemoryLimit = bytes;
}

const char* CScriptSystem::GetKindName(SHandle handle)
{
    CHandleRegistry& registry = CHandleRegistry::Get();
    switch (registry.GetKind(handle)) {
    case EHandleKind::None:
        return nullptr;
    case EHandleKind::Entity:
        return "entity";
    case EHandleKind::Joint:
        return "joint";
    case EHandleKind::Label:
        return "label";
    case EHandleKind::Sound:
        return "sound";
    case EHandleKind::Voice:
        return "voice";
    case EHandleKind::Target:
        return static_cast<CScriptableEntityTarget*>(registry.Resolve(handle, EHandleKind::Target))
            ->GetKindName();
    }
    return nullptr;
}

void CScriptSystem::WarnRefused(lua_State* L, const char* function, std::string_view reason)
{
    std::string text = std::string(function ? function : "?") + ": ";
    text += reason;
    // Level 1 is the script function that made the call (the engine function is level 0).
    lua_Debug where;
    if (lua_getstack(L, 1, &where) && lua_getinfo(L, "Sl", &where) && where.currentline > 0)
        text += std::string(" (") + where.short_src + ":" + std::to_string(where.currentline) + ")";
    // The refusal names its line itself, at the end.
    const CLog::CPlaceScope unplaced(nullptr, nullptr);
    CLog::Get().Warning(text);
}

void CScriptSystem::PushHandle(lua_State* L, EHandleKind kind, void* object)
{
    PushHandleRef(L, CHandleRegistry::Get().Acquire(kind, object));
}

void CScriptSystem::PushHandle(lua_State* L, CScriptableEntity* entity)
{
    PushHandle(L, EHandleKind::Entity, entity);
}

void CScriptSystem::PushHandle(lua_State* L, CScriptableEntityTarget* target)
{
    PushHandle(L, EHandleKind::Target, target);
}

void CScriptSystem::PushVector(lua_State* L, const float* values, int count)
{
    luaL_checkstack(L, 3, "no room for a vector");
    lua_createtable(L, count > 0 ? count : 0, 0);
    for (int i = 0; i < count; ++i) {
        lua_pushnumber(L, values[i]);
        lua_rawseti(L, -2, i + 1);
    }
}

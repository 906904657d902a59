#pragma once

#include "script/Handle.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

struct lua_State;
typedef int (*lua_CFunction)(lua_State* L);

class CScriptableEntity;
class CScriptableEntityTarget;

// One argument the engine hands a script function it calls: a number, a text, a boolean or an
// entity's handle. Made by the named makers; a text is not copied and must outlive the call.
struct SScriptArgument
{
    enum class EType { Number, Text, Boolean, Entity, Handle };

    static SScriptArgument Number(double value) { return {EType::Number, value, {}, false, nullptr, {}}; }
    static SScriptArgument Text(std::string_view value) { return {EType::Text, 0.0, value, false, nullptr, {}}; }
    static SScriptArgument Boolean(bool value) { return {EType::Boolean, 0.0, {}, value, nullptr, {}}; }
    static SScriptArgument Entity(CScriptableEntity* value) { return {EType::Entity, 0.0, {}, false, value, {}}; }
    // A handle the caller already has and knows to name a live object (an entity its own), pushed
    // as the one value scripts hold for it.
    static SScriptArgument Handle(SHandle value) { return {EType::Handle, 0.0, {}, false, nullptr, value}; }

    EType type;
    double number;
    std::string_view text;
    bool boolean;
    CScriptableEntity* entity;
    SHandle handle;
};

// A script value the engine keeps (a function an event is bound to): a reference in the
// interpreter's registry, made by CScriptSystem::Keep and given back by Release. It belongs to the
// interpreter that made it: once that one is closed, the reference names nothing.
struct SScriptRef
{
    int reference = -2; // LUA_NOREF
    std::uint32_t interpreter = 0;

    bool IsSet() const { return interpreter != 0; }
};

// The one embedded Lua interpreter (the libraries of ScriptLibraries.h), the
// registration of engine functions, and the accessors every engine function
// reads its arguments and pushes its results with.
//
// Each live object has one handle value at a time: pushing the same object again pushes the same
// userdata, so handles compare equal with == and serve as table keys.
//
// Arguments are read by negative index: with n arguments the first is at -n and
// the last at -1. Handles are full userdata holding a registry slot and
// generation (SHandle); a handle whose object is gone, or of another kind than
// the one asked for, reads as null. The registry counts each object's live
// handle blocks (a block's finalizer takes its count back): while a block
// names a scriptable entity, the entity stays alive.
class CScriptSystem
{
public:
    // The process-wide script host; lives until process exit.
    static CScriptSystem& Get();

    // Creates the interpreter and opens its libraries; 0 (also when already started), -1 when it cannot be made.
    int Init();
    // Lua's memory is capped, so that a script asking for a huge string or table gets Lua's "not
    // enough memory" error instead of the machine's memory: far beyond what a game's script holds.
    static constexpr std::size_t kDefaultMemoryLimit = std::size_t(1) << 30;
    // Sets the cap on the interpreter's memory in bytes (kDefaultMemoryLimit until then); lasts
    // until set again.
    static void SetMemoryLimit(std::size_t bytes);
    // Closes the interpreter; 0. Handles held by scripts go with it.
    int Shutdown();
    // The interpreter, or null when not started; owned by the script host.
    lua_State* GetState() const { return m_state; }

    // Reads "startup.lua" through the file system and runs it once; 0, or -1 on any failure (an
    // interrupt among them, see ScriptInterrupt.h).
    int RunStartupScript();
    // Makes fn the global function name (replacing an earlier one); returns 0. A C++ exception
    // leaving fn becomes a script error carrying its text.
    int RegisterFunction(const char* name, lua_CFunction fn);
    // Calls the global function name with these arguments, protected, under the error handler that
    // adds the script's line and a traceback naming the function as "ROLE 'NAME'"; 0 when it ran,
    // -1 otherwise. A failure is reported (ReportScriptError): the error in the log and on the
    // console, then the warning "Unable to run script function NAME". Its answers are dropped and
    // the stack is left as it was. After an interrupt (ScriptInterrupt.h) nothing is called and the
    // answer is 0: the game is ending.
    int CallFunction(const char* name, std::span<const SScriptArgument> arguments,
                     std::string_view role = "function");
    // The same, keeping name's script string in nameKept from the first call on (the caller gives
    // it back with Release), so that a later call whose arguments exist already in the script
    // makes nothing new and needs one protected call instead of two.
    int CallFunction(const char* name, SScriptRef& nameKept, std::span<const SScriptArgument> arguments,
                     std::string_view role);
    // The same with entity's handle as the one argument: how events are called.
    int CallFunction(const char* name, CScriptableEntity* entity, std::string_view role = "function")
    {
        const SScriptArgument argument = SScriptArgument::Entity(entity);
        return CallFunction(name, {&argument, 1}, role);
    }
    // The same for a kept function; description stands for its name in the warning.
    int CallFunction(const SScriptRef& function, std::string_view description,
                     std::span<const SScriptArgument> arguments, std::string_view role = "function");

    // Keeps the value at index for the engine until Release; the reference is the caller's.
    static SScriptRef Keep(lua_State* L, int index);
    // Where the function at index was defined, "<startup.lua:12>", to name a kept function in
    // messages; "<?>" for a value that is not a function.
    static std::string DescribeFunction(lua_State* L, int index);
    // Gives the kept value back and clears function; nothing for an unset reference or one whose
    // interpreter is closed.
    void Release(SScriptRef& function);

    // --- accessors for engine functions ---

    // The number of arguments.
    static int GetArgCount(lua_State* L);
    // Raises a script error with the topmost value as the error value; never returns.
    [[noreturn]] static void RaiseError(lua_State* L);
    // Raises RaiseError's error for a call given the wrong number of arguments, and has the
    // console say so; never returns.
    [[noreturn]] static void RaiseWrongCountError(lua_State* L);
    // Pushes "Invalid number of arguments" and raises it as a wrong count; never returns.
    [[noreturn]] static void RaiseArgCountError(lua_State* L);
    // Raises a script error (the last argument is the error value) unless there are exactly count arguments.
    static void CheckArgCount(lua_State* L, int count);
    // The number at index as float (0 for a non-number; out-of-range values become infinities).
    static float GetNumber(lua_State* L, int index);
    // The number at index truncated toward zero and clamped to the int range (0 for NaN or a non-number).
    static int GetInteger(lua_State* L, int index);
    // The text at index (numbers convert), or null; valid while the value stays on the stack.
    static const char* GetString(lua_State* L, int index, std::size_t* length = nullptr);
    // Lua truth of the value at index.
    static bool GetBoolean(lua_State* L, int index);
    // The handle at index, or the null handle for anything that is not one of ours.
    static SHandle GetHandleRef(lua_State* L, int index);
    // The live object of this kind that the handle at index names, or null.
    static void* GetHandle(lua_State* L, int index, EHandleKind kind);
    // Typed forms: the entity, or the target (object or resource), behind the handle at index, or null.
    static CScriptableEntity* GetEntity(lua_State* L, int index);
    static CScriptableEntityTarget* GetTarget(lua_State* L, int index);
    // The target at index when it is a T, else null (a handle of another kind is refused).
    template <class T>
    static T* GetTargetAs(lua_State* L, int index)
    {
        return dynamic_cast<T*>(GetTarget(L, index));
    }
    // What scripts call the kind of object behind handle ("character", "joint", "label"...), or null
    // when it is gone; a static text.
    static const char* GetKindName(SHandle handle);
    // Logs a warning, on the console and in the log, that the engine function `function` refused
    // its call: "FUNCTION: REASON (CHUNK:LINE)", naming the script line that called it.
    static void WarnRefused(lua_State* L, const char* function, std::string_view reason);

    // Fills out[0..count) from the table at index by its numeric keys 1..count (other keys
    // and entries missing from the table leave out unchanged), then removes the value at index.
    // Returns the number of table pairs seen, or -1 for a null out.
    static int GetVector(lua_State* L, int index, float* out, int count);

    static void PushNumber(lua_State* L, float value);
    static void PushBoolean(lua_State* L, bool value);
    static void PushString(lua_State* L, std::string_view text);
    static void PushNil(lua_State* L);
    // Pushes the handle value naming object as kind (the one already given to scripts, while one
    // lives); nil for a null object.
    static void PushHandle(lua_State* L, EHandleKind kind, void* object);
    static void PushHandle(lua_State* L, CScriptableEntity* entity);
    static void PushHandle(lua_State* L, CScriptableEntityTarget* target);
    // Pushes the handle value naming handle's object, or nil when its object is gone.
    static void PushHandleRef(lua_State* L, SHandle handle);
    // Pushes a new table {1 = values[0], 2 = values[1], ...}.
    static void PushVector(lua_State* L, const float* values, int count);

private:
    CScriptSystem() = default;

    lua_State* m_state = nullptr;
};

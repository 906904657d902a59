#pragma once

// What the console and the log show when a script fails: the error where it happened and the
// script functions it passed through, so that an author can find the line without a debugger;
// and, for an error that repeats every frame, a count instead of a flood.

#include <cstdint>
#include <string_view>

struct lua_State;

// A message handler for lua_pcall: replaces the error value on top of the stack with a text
// that starts "CHUNK:LINE: " (added when the value does not already say where it came from,
// naming the engine function that raised it), followed by a short traceback of the script
// functions on the stack, innermost first. Always answers the one value it leaves.
int AddScriptErrorContext(lua_State* L);

// Notes that the engine function running now on L (level 0) is failing because it was given
// `given` arguments, so the handler can say so whatever the error value is (the last argument).
// Only an error raised by that same function reads the note; the next engine function to start
// forgets it.
void NoteWrongArgumentCount(lua_State* L, int given);
// Forgets any such note: every engine function starts without one.
void ForgetWrongArgumentCount();

// While it lives, the handler describes the script function that the C function running now on L
// is about to call (under the handler) as "in ROLE 'NAME'", or "in ROLE <FILE:LINE>" for a null
// name: Lua itself cannot name a function that C calls. name and role must outlive the scope.
// Scopes nest, as calls from script to engine to script do.
class CScriptCallName
{
public:
    CScriptCallName(lua_State* L, const char* name, std::string_view role);
    ~CScriptCallName();
    CScriptCallName(const CScriptCallName&) = delete;
    CScriptCallName& operator=(const CScriptCallName&) = delete;
};

// Milliseconds of the frame clock (CTimer::GetTicks) over which a repeated script error is
// counted instead of reported.
constexpr std::uint32_t kScriptErrorRepeatInterval = 5000;

// Reports a script that failed, with the text the handler made: "Script error: TEXT" as an error
// in the log and on the console, then `warning` (when not empty) as a warning. The same text again
// is only counted while it keeps coming back: every kScriptErrorRepeatInterval milliseconds one error
// line says "Script error: " and the error's first line, then " … repeated N times". Once an error has not come
// back for a whole interval, it is reported in full again the next time.
void ReportScriptError(std::string_view text, std::string_view warning = {});
// Writes "Script error: TEXT" as an error in the log and on the console, without counting it:
// for a script that runs once, as the start-up script does.
void LogScriptError(std::string_view text);
// Writes the counts whose interval has passed, for errors that have stopped repeating; called
// once a frame.
void ReportDueScriptErrorRepeats();
// Writes every count not yet written and forgets every error: at shut-down.
void FlushScriptErrorRepeats();

// Design notes.
//
// One hook does everything, since Lua 5.1 keeps one hook a thread: every kSteadyCount
// instructions it keeps the console flowing and, once the engine's call has run for kLookPause,
// looks for the window's close at most every kLookPause (pumping SDL's events costs a system
// call or more). A coroutine inherits the hook of the thread that made it, so a loop inside one
// is watched as well.
//
// A quit signal usually lands while a script that is not stuck runs (the game calls its scripts
// every frame): such a call is let end as it would, and the game ends in order without an error.
// Only a call still running kGrace after the hook first saw the request is interrupted.
//
// The interrupt itself is what Lua's own interpreter does on Ctrl-C: a hook at every instruction,
// call and return that raises the error there. The request only sets a flag, which the steady
// count's hook reads within a few milliseconds. Once raised, the hook stays set at every instruction for as long as the
// engine's call runs: a script that catches the error with pcall fails again at its next
// instruction, outside the pcall, and cannot go on. A coroutine that was running is stopped by its
// own hook at its next steady count, and sets its resumer's hook as well.
//
// Where the error is not raised. Outside the engine's calls (a finalizer run by the collector in
// the middle of the engine's own work, or the shut-down's lua_close): no protected call would
// catch it. At the call of a C function (an engine function, a finalizer, the message handler):
// it would stop that function before it starts, the next Lua instruction stops the script anyway.
// A message handler run for an error the hook raised runs with hooks off (Lua's rule), so a
// script's own xpcall handler that loops cannot be interrupted: a second Ctrl-C ends the process.

#include "script/ScriptInterrupt.h"

#include "core/Console.h"
#include "core/Input.h"

#include <lua.hpp>

#include <chrono>
#include <csignal>

namespace ScriptInterrupt {

namespace {

// About 5 ms of plain script.
constexpr int kSteadyCount = 1 << 20;
// The console's pace: about 0.04 s of script (see CConsole::KeepFlowing).
constexpr unsigned kTicksPerConsoleCheck = 8;
constexpr auto kLookPause = std::chrono::milliseconds(50);
// How long a call may go on after a quit request before it is interrupted: far more than any
// frame's script, far less than a player waits.
constexpr auto kGrace = std::chrono::milliseconds(250);
constexpr int kEveryInstruction = LUA_MASKCALL | LUA_MASKRET | LUA_MASKCOUNT;

lua_State* volatile s_state = nullptr;
volatile std::sig_atomic_t s_requested = 0;
// How deep in the engine's calls the interpreter is; the signal handler reads it.
volatile std::sig_atomic_t s_depth = 0;
// Counts the engine's outermost calls, so the hook sees when a new one has started.
unsigned long s_runs = 0;
unsigned long s_runsSeen = 0;
unsigned s_ticks = 0;
std::chrono::steady_clock::time_point s_lastLook;
// When the hook first saw the request during an engine call, and whether the grace is over.
bool s_requestSeen = false;
std::chrono::steady_clock::time_point s_requestSeenAt;
bool s_raising = false;

void Hook(lua_State* L, lua_Debug* event);

void Arm(lua_State* L)
{
    lua_sethook(L, Hook, kEveryInstruction, 1);
}

void Disarm(lua_State* L)
{
    lua_sethook(L, Hook, LUA_MASKCOUNT, kSteadyCount);
}

// The steady count's work; may request an interrupt.
void KeepWatch()
{
    if (++s_ticks % kTicksPerConsoleCheck == 0)
        CConsole::Get().KeepFlowing();
    if (s_depth == 0)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (s_runs != s_runsSeen) {
        s_runsSeen = s_runs;
        s_lastLook = now;
        return;
    }
    if (now - s_lastLook < kLookPause)
        return;
    s_lastLook = now;
    if (CInput::Get().TakeQuitEvent())
        Request();
}

void Hook(lua_State* L, lua_Debug* event)
{
    if (event->event == LUA_HOOKCOUNT && !s_requested)
        KeepWatch();
    if (!s_requested || s_depth == 0)
        return;
    if (!s_raising) {
        const auto now = std::chrono::steady_clock::now();
        if (!s_requestSeen) {
            s_requestSeen = true;
            s_requestSeenAt = now;
        }
        if (now - s_requestSeenAt < kGrace)
            return;
        s_raising = true;
    }
    if (event->event != LUA_HOOKCOUNT && lua_getinfo(L, "S", event) && *event->what == 'C')
        return;
    Arm(L);
    if (lua_State* main = s_state; main != nullptr && main != L)
        Arm(main);
    lua_pushliteral(L, "interrupted");
    lua_error(L);
}

} // namespace

void Install(lua_State* L)
{
    s_requested = 0;
    s_requestSeen = false;
    s_raising = false;
    s_depth = 0;
    Disarm(L);
    s_state = L;
    CInput::SetQuitSignalListener(Request);
}

void Forget()
{
    s_state = nullptr;
}

void Request()
{
    // The steady count's hook sees it within a few milliseconds; the grace starts there.
    s_requested = 1;
}

bool WasRequested()
{
    return s_requested != 0;
}

CRun::CRun()
{
    if (s_depth == 0)
        ++s_runs;
    s_depth = s_depth + 1;
}

CRun::~CRun()
{
    s_depth = s_depth - 1;
    // After the depth is back to 0 a signal no longer arms the hook, so this cannot undo a later one.
    if (s_depth == 0 && s_requested)
        if (lua_State* L = s_state)
            Disarm(L);
}

} // namespace ScriptInterrupt

/*
 * Passes a script's wishes about the pointer's grab and about quitting on to the input layer,
 * answering true once handed over.
 */
#include "app/GrabQuitFunctions.h"

#include "core/Input.h"
#include "script/ScriptSystem.h"

#include <lua.hpp>

namespace grabquit {

using S = CScriptSystem;

int SetMouseGrab(lua_State* L)
{
    S::CheckArgCount(L, 1);
    // Only a real boolean passes: SetMouseGrab(0) is refused with false and leaves the grab
    // unchanged, though Lua counts 0 as true.
    if (!lua_isboolean(L, -1)) {
        S::WarnRefused(L, "SetMouseGrab", "the argument must be true or false");
        S::PushBoolean(L, false);
        return 1;
    }
    // A script cannot choose FollowLook again; only registration sets it.
    CInput::Get().SetMouseGrab(S::GetBoolean(L, -1) ? CInput::EMouseGrab::Always : CInput::EMouseGrab::Never);
    S::PushBoolean(L, true);
    return 1;
}

// Returns normally, so the script's lines after Quit() still run.
int Quit(lua_State* L)
{
    S::CheckArgCount(L, 0);
    CInput::Get().RequestQuit();
    S::PushBoolean(L, true);
    return 1;
}

} // namespace grabquit

int RegisterGrabQuitFunctions()
{
    // A reloaded game holds the pointer as a new one does, until it says otherwise.
    CInput::Get().SetMouseGrab(CInput::EMouseGrab::FollowLook);
    CScriptSystem& script = CScriptSystem::Get();
    script.RegisterFunction("SetMouseGrab", grabquit::SetMouseGrab);
    script.RegisterFunction("Quit", grabquit::Quit);
    return 0;
}

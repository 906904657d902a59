#include "app/TimeInputFunctions.h"

#include "app/FrameScript.h"
#include "app/InGameConsole.h"
#include "core/Input.h"
#include "core/Timer.h"
#include "script/ScriptSystem.h"

#include <lua.hpp>

#include <cmath>
#include <string>
#include <string_view>

namespace timeinput {

using S = CScriptSystem;

// A script's text as a warning shows it: quoted, and cut short (at a character's start) when long.
std::string Quoted(std::string_view text)
{
    constexpr std::size_t kShown = 40;
    if (text.size() <= kShown)
        return "\"" + std::string(text) + "\"";
    std::size_t cut = kShown;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return "\"" + std::string(text.substr(0, cut)) + "...\"";
}

// Refuses the call with a warning; the refusal answer (nil or false) is pushed by the caller.
int Refuse(lua_State* L, const char* function, std::string_view reason, bool withNil)
{
    S::WarnRefused(L, function, reason);
    if (withNil)
        S::PushNil(L);
    else
        S::PushBoolean(L, false);
    return 1;
}

// The one argument as a function name: true with name set ("" for nil, which stops), false for
// anything else.
bool ReadFunctionName(lua_State* L, std::string_view* name)
{
    if (lua_isnil(L, -1)) {
        *name = {};
        return true;
    }
    if (lua_type(L, -1) != LUA_TSTRING)
        return false;
    std::size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    *name = std::string_view(text, length);
    // A name is looked up as a C string: one holding a zero byte would name another function.
    return name->find('\0') == std::string_view::npos;
}

int GetTime(lua_State* L)
{
    S::CheckArgCount(L, 0);
    // Pushed as Lua's double: a float would lose the milliseconds after a few hours.
    lua_pushnumber(L, CTimer::Get().GetSeconds());
    return 1;
}

int GetFrameTime(lua_State* L)
{
    S::CheckArgCount(L, 0);
    S::PushNumber(L, CTimer::Get().GetFrameTime());
    return 1;
}

// Binds the one argument with set: a function, or a function's name (nil or "" unbinds); true, or
// false with the refusal's warning for anything else.
int BindFunction(lua_State* L, const char* function, void (CFrameScript::*set)(std::string_view, SScriptRef))
{
    S::CheckArgCount(L, 1);
    if (lua_isfunction(L, -1)) {
        (CFrameScript::Get().*set)(S::DescribeFunction(L, -1), S::Keep(L, -1));
        S::PushBoolean(L, true);
        return 1;
    }
    std::string_view name;
    if (!ReadFunctionName(L, &name))
        return Refuse(L, function, "the argument must be a function, a function's name, or nil to stop", false);
    (CFrameScript::Get().*set)(name, {});
    S::PushBoolean(L, true);
    return 1;
}

int SetFrameFunction(lua_State* L)
{
    return BindFunction(L, "SetFrameFunction", &CFrameScript::SetFrameFunction);
}

int SetKeyFunction(lua_State* L)
{
    return BindFunction(L, "SetKeyFunction", &CFrameScript::SetKeyFunction);
}

int SetFrameRateLimit(lua_State* L)
{
    S::CheckArgCount(L, 1);
    const double fps = lua_tonumber(L, -1);
    // Slower than a frame a second, the window would not answer its close button for as long.
    if (lua_type(L, -1) != LUA_TNUMBER || !std::isfinite(fps) || (fps != 0.0 && fps < 1.0))
        return Refuse(L, "SetFrameRateLimit", "the limit must be 0 (none) or at least 1 frame a second", false);
    CFrameScript::Get().SetFrameRateLimit(fps);
    S::PushBoolean(L, true);
    return 1;
}

int IsKeyDown(lua_State* L)
{
    S::CheckArgCount(L, 1);
    int key = -1;
    if (lua_type(L, -1) == LUA_TSTRING) {
        std::size_t length = 0;
        const char* name = lua_tolstring(L, -1, &length);
        key = CInput::FindKey(std::string_view(name, length));
        if (key < 0)
            return Refuse(L, "IsKeyDown", "unknown key name " + Quoted({name, length}), true);
    } else if (lua_type(L, -1) == LUA_TNUMBER) {
        const double code = lua_tonumber(L, -1);
        if (!(code >= 0 && code < CInput::kKeyCount && code == std::floor(code)))
            return Refuse(L, "IsKeyDown", "no SDL key code " + std::string(lua_tostring(L, -1)), true);
        key = int(code);
    } else {
        return Refuse(L, "IsKeyDown", "the key must be a key name or an SDL key code", true);
    }
    // The in-game console has the keyboard while it is open: the game's keys read as up.
    S::PushBoolean(L, CInput::Get().IsKeyDown(key) && !CInGameConsole::Get().IsOpen());
    return 1;
}

int IsMouseButtonDown(lua_State* L)
{
    S::CheckArgCount(L, 1);
    const double button = lua_tonumber(L, -1);
    if (lua_type(L, -1) != LUA_TNUMBER || !(button == 1 || button == 2 || button == 3))
        return Refuse(L, "IsMouseButtonDown", "the button must be 1 (left), 2 (middle) or 3 (right)", true);
    bool down[3] = {false, false, false};
    CInput::Get().GetMouseButtons(&down[0], &down[1], &down[2]);
    S::PushBoolean(L, down[int(button) - 1]);
    return 1;
}

int GetMouseMotion(lua_State* L)
{
    S::CheckArgCount(L, 0);
    int dx = 0, dy = 0;
    CInput::Get().GetMouseMotion(&dx, &dy);
    S::PushNumber(L, float(dx));
    S::PushNumber(L, float(dy));
    return 2;
}

int SetDefaultControls(lua_State* L)
{
    S::CheckArgCount(L, 1);
    if (!lua_isboolean(L, -1))
        return Refuse(L, "SetDefaultControls", "the argument must be true or false", false);
    CFrameScript::Get().SetDefaultControls(S::GetBoolean(L, -1));
    S::PushBoolean(L, true);
    return 1;
}

} // namespace timeinput

int RegisterTimeInputFunctions()
{
    CFrameScript::Get().Reset();
    CScriptSystem& script = CScriptSystem::Get();
    script.RegisterFunction("GetTime", timeinput::GetTime);
    script.RegisterFunction("GetFrameTime", timeinput::GetFrameTime);
    script.RegisterFunction("SetFrameFunction", timeinput::SetFrameFunction);
    script.RegisterFunction("SetFrameRateLimit", timeinput::SetFrameRateLimit);
    script.RegisterFunction("IsKeyDown", timeinput::IsKeyDown);
    script.RegisterFunction("IsMouseButtonDown", timeinput::IsMouseButtonDown);
    script.RegisterFunction("GetMouseMotion", timeinput::GetMouseMotion);
    script.RegisterFunction("SetKeyFunction", timeinput::SetKeyFunction);
    script.RegisterFunction("SetDefaultControls", timeinput::SetDefaultControls);
    return 0;
}

// The game's window for scripts. Design notes, for the cases left open:
// - A title is a Lua string; a number is refused like any other non-string, since a title that
//   reads "3" is far more likely a mistaken argument than a wish. A title holding a zero byte is
//   refused: the window system would show only its first part.
// - Both may be called before SetVideoMode: the window then opens with that title, in full
//   screen or not.
// - SetFullscreen of the state the window is already in succeeds and changes nothing.

#include "render/WindowFunctions.h"

#include "render/Renderer.h"
#include "script/ScriptSystem.h"

#include <lua.hpp>

#include <string>
#include <string_view>

namespace {

using S = CScriptSystem;

int RefuseWindowCall(lua_State* L, const char* function, std::string_view reason)
{
    S::WarnRefused(L, function, reason);
    S::PushBoolean(L, false);
    return 1;
}

int ScriptSetWindowTitle(lua_State* L)
{
    S::CheckArgCount(L, 1);
    if (lua_type(L, -1) != LUA_TSTRING)
        return RefuseWindowCall(L, "SetWindowTitle",
                                std::string("the title must be a string, got ") + luaL_typename(L, -1));
    std::size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    const std::string title(text, length);
    if (title.find('\0') != std::string::npos)
        return RefuseWindowCall(L, "SetWindowTitle", "the title holds a zero byte");
    CRenderer::Get().SetWindowTitle(title);
    S::PushBoolean(L, true);
    return 1;
}

int ScriptSetFullscreen(lua_State* L)
{
    S::CheckArgCount(L, 1);
    if (lua_type(L, -1) != LUA_TBOOLEAN)
        return RefuseWindowCall(L, "SetFullscreen", std::string("wants true or false, got ") + luaL_typename(L, -1));
    if (CRenderer::Get().SetFullscreen(lua_toboolean(L, -1) != 0) != 0)
        return RefuseWindowCall(L, "SetFullscreen", "the video driver cannot switch the window");
    S::PushBoolean(L, true);
    return 1;
}

} // namespace

int RegisterWindowFunctions()
{
    CScriptSystem& script = CScriptSystem::Get();
    script.RegisterFunction("SetWindowTitle", ScriptSetWindowTitle);
    script.RegisterFunction("SetFullscreen", ScriptSetFullscreen);
    return 0;
}

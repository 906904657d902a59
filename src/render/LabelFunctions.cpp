// Text on screen for scripts. Design notes, for the cases the function table leaves open:
// - Text is a string or a number (as Lua's own string functions take it). It is UTF-8; a
//   character the font has no cell for shows as "?", control characters (NUL from a Lua string
//   among them) as nothing. Text beyond CGUI_Label::kMaxTextBytes is cut there, at a character
//   boundary: the call still succeeds, with one warning, since a line of the widest screen never
//   shows that much and each label's memory and drawing stay bounded.
// - Colour channels outside 0..1 are clamped, silently: 2 is as bright as 1. NaN and infinities are
//   refused, as for positions.
// - Positions may lie off the screen (the label then shows nothing); NaN and infinities are refused.
// - A label marked for deletion (DeleteObject) no longer shows, and the functions here refuse it
//   as they refuse one already gone.
// - Numbers may be given as strings holding a number, as everywhere; flags must be booleans.

#include "render/LabelFunctions.h"

#include "render/GUI.h"
#include "render/GUILabel.h"
#include "script/ScriptSystem.h"

#include <lua.hpp>

#include <cmath>
#include <string>

namespace {

using S = CScriptSystem;

// What the value at index is, for a refusal's warning: its type ("table", "nil"), the kind and
// slot of a handle ("character 12"), or "a handle to something gone".
std::string LabelArgumentText(lua_State* L, int index)
{
    const SHandle handle = S::GetHandleRef(L, index);
    if (handle.IsNull())
        return luaL_typename(L, index);
    const char* kind = S::GetKindName(handle);
    return kind ? std::string(kind) + " " + std::to_string(handle.slot) : std::string("a handle to something gone");
}

// The label at index, or null after the call's one warning.
CGUI_Label* LabelArgument(lua_State* L, int index, const char* function)
{
    auto* label = static_cast<CGUI_Label*>(S::GetHandle(L, index, EHandleKind::Label));
    if (label != nullptr && !label->IsDeleted())
        return label;
    S::WarnRefused(L, function, label ? std::string("the label is deleted")
                                      : "wants a label, got " + LabelArgumentText(L, index));
    return nullptr;
}

// Reads a finite number at index into out; false after the call's one warning.
bool LabelNumberArgument(lua_State* L, int index, const char* function, const char* what, float& out)
{
    if (!lua_isnumber(L, index)) {
        S::WarnRefused(L, function, std::string(what) + " must be a number, got " + LabelArgumentText(L, index));
        return false;
    }
    out = S::GetNumber(L, index);
    if (std::isfinite(out))
        return true;
    S::WarnRefused(L, function, std::string(what) + " is not finite");
    return false;
}

// Reads the text at index (a string or a number); false after the call's one warning.
bool LabelTextArgument(lua_State* L, int index, const char* function, std::string_view& out)
{
    const int type = lua_type(L, index);
    std::size_t length = 0;
    const char* text = type == LUA_TSTRING || type == LUA_TNUMBER ? S::GetString(L, index, &length) : nullptr;
    if (text == nullptr) {
        S::WarnRefused(L, function, "the text must be a string, got " + LabelArgumentText(L, index));
        return false;
    }
    out = std::string_view(text, length);
    return true;
}

// Reads the boolean at index; false after the call's one warning.
bool LabelFlagArgument(lua_State* L, int index, const char* function, bool& out)
{
    if (!lua_isboolean(L, index)) {
        S::WarnRefused(L, function, "the flag must be true or false, got " + LabelArgumentText(L, index));
        return false;
    }
    out = S::GetBoolean(L, index);
    return true;
}

void WarnTextCut(lua_State* L, const char* function, std::size_t length)
{
    S::WarnRefused(L, function, "text of " + std::to_string(length) + " bytes cut to " +
                                    std::to_string(CGUI_Label::kMaxTextBytes));
}

int ScriptCreateLabel(lua_State* L)
{
    S::CheckArgCount(L, 3);
    std::string_view text;
    float x = 0.0f, y = 0.0f;
    if (!LabelTextArgument(L, -3, "CreateLabel", text) || !LabelNumberArgument(L, -2, "CreateLabel", "x", x) ||
        !LabelNumberArgument(L, -1, "CreateLabel", "y", y)) {
        S::PushNil(L);
        return 1;
    }
    bool whole = true;
    CGUI_Label* label = CGUI::Get().AddLabel(text, x, y, &whole);
    if (!whole)
        WarnTextCut(L, "CreateLabel", text.size());
    S::PushHandle(L, EHandleKind::Label, label);
    return 1;
}

int ScriptSetLabelText(lua_State* L)
{
    S::CheckArgCount(L, 2);
    CGUI_Label* label = LabelArgument(L, -2, "SetLabelText");
    std::string_view text;
    const bool usable = label != nullptr && LabelTextArgument(L, -1, "SetLabelText", text);
    if (usable && !label->SetText(text))
        WarnTextCut(L, "SetLabelText", text.size());
    S::PushBoolean(L, usable);
    return 1;
}

int ScriptSetLabelPosition(lua_State* L)
{
    S::CheckArgCount(L, 3);
    CGUI_Label* label = LabelArgument(L, -3, "SetLabelPosition");
    float x = 0.0f, y = 0.0f;
    const bool usable = label != nullptr && LabelNumberArgument(L, -2, "SetLabelPosition", "x", x) &&
                        LabelNumberArgument(L, -1, "SetLabelPosition", "y", y);
    if (usable)
        label->SetPosition(x, y);
    S::PushBoolean(L, usable);
    return 1;
}

int ScriptSetLabelColor(lua_State* L)
{
    S::CheckArgCount(L, 4);
    CGUI_Label* label = LabelArgument(L, -4, "SetLabelColor");
    float r = 0.0f, g = 0.0f, b = 0.0f;
    const bool usable = label != nullptr && LabelNumberArgument(L, -3, "SetLabelColor", "red", r) &&
                        LabelNumberArgument(L, -2, "SetLabelColor", "green", g) &&
                        LabelNumberArgument(L, -1, "SetLabelColor", "blue", b);
    if (usable)
        label->SetColor(r, g, b);
    S::PushBoolean(L, usable);
    return 1;
}

int ScriptShowLabel(lua_State* L)
{
    S::CheckArgCount(L, 2);
    CGUI_Label* label = LabelArgument(L, -2, "ShowLabel");
    bool visible = false;
    const bool usable = label != nullptr && LabelFlagArgument(L, -1, "ShowLabel", visible);
    if (usable)
        label->m_visible = visible;
    S::PushBoolean(L, usable);
    return 1;
}

int ScriptShowFrameRate(lua_State* L)
{
    S::CheckArgCount(L, 1);
    bool visible = false;
    const bool usable = LabelFlagArgument(L, -1, "ShowFrameRate", visible);
    if (usable)
        CGUI::Get().SetChildVisible(CGUI::kFrameRateLabelName, visible);
    S::PushBoolean(L, usable);
    return 1;
}

} // namespace

int RegisterLabelFunctions()
{
    CScriptSystem& script = CScriptSystem::Get();
    script.RegisterFunction("CreateLabel", ScriptCreateLabel);
    script.RegisterFunction("SetLabelText", ScriptSetLabelText);
    script.RegisterFunction("SetLabelPosition", ScriptSetLabelPosition);
    script.RegisterFunction("SetLabelColor", ScriptSetLabelColor);
    script.RegisterFunction("ShowLabel", ScriptShowLabel);
    script.RegisterFunction("ShowFrameRate", ScriptShowFrameRate);
    return 0;
}

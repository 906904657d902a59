#include "script/ScriptError.h"

#include <lua.hpp>

#include <cctype>
#include <string>

namespace {

// Enough to see how a failing event function was reached without burying the error itself.
constexpr int kMostFrames = 8;

// One interpreter runs on one thread; -1 when no engine function is failing on its count.
int s_wrongCount = -1;

// Whether text already starts with a place, "CHUNK:LINE:", as Lua's own errors and error() do.
bool SaysWhere(const std::string& text)
{
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    std::size_t at = colon + 1;
    const std::size_t digits = at;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])))
        ++at;
    return at > digits && at < text.size() && text[at] == ':';
}

std::string Place(const lua_Debug& frame)
{
    return std::string(frame.short_src) + ":" + std::to_string(frame.currentline);
}

std::string DescribeFrame(const lua_Debug& frame)
{
    if (*frame.what == 'm')
        return "in main chunk";
    if (frame.name)
        return std::string("in function '") + frame.name + "'";
    return std::string("in function <") + frame.short_src + ":" + std::to_string(frame.linedefined) + ">";
}

} // namespace

void NoteWrongArgumentCount(int given)
{
    s_wrongCount = given;
}

void ForgetWrongArgumentCount()
{
    s_wrongCount = -1;
}

int AddScriptErrorContext(lua_State* L)
{
    std::string text;
    if (s_wrongCount >= 0)
        text = "wrong number of arguments (" + std::to_string(s_wrongCount) + " given)";
    else if (const char* value = lua_tostring(L, 1))
        text = value;
    else
        text = std::string("(error value is a ") + luaL_typename(L, 1) + ")";
    s_wrongCount = -1;

    // Level 0 is this handler; level 1 raised the error: an engine function, error(), or the
    // script line itself when Lua raised it.
    lua_Debug frame;
    std::string raisedBy, where, trace;
    int shown = 0;
    for (int level = 1; lua_getstack(L, level, &frame); ++level) {
        lua_getinfo(L, "Snl", &frame);
        if (frame.currentline <= 0) {
            if (level == 1 && *frame.what == 'C' && frame.name)
                raisedBy = frame.name;
            continue;
        }
        if (where.empty())
            where = Place(frame);
        if (shown++ == kMostFrames) {
            trace += "\n\t...";
            break;
        }
        trace += "\n\t" + Place(frame) + ": " + DescribeFrame(frame);
    }

    if (!where.empty() && !SaysWhere(text))
        text = where + ": " + (raisedBy.empty() || raisedBy == "error" ? "" : raisedBy + ": ") + text;
    if (!trace.empty())
        text += "\nstack traceback:" + trace;
    lua_pushstring(L, text.c_str());
    return 1;
}

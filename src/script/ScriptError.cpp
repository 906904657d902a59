#include "script/ScriptError.h"

#include "core/Log.h"
#include "core/Timer.h"

#include <lua.hpp>

#include <cctype>
#include <map>
#include <string>
#include <vector>

// Decided here:
// - A wrong-count note belongs to the engine function that made it (its function value): an error
//   that some other function raises later, after a pcall caught the count error, says its own
//   message.
// - "The same error" is the same whole text, traceback included: one failing line reached from
//   two places is two errors. A count line is written when the error comes again an interval after
//   the last line about it, or by the once-a-frame check, or at shut-down.
// - Fewer than kMostRemembered errors are remembered at once; a script that fails with a new text
//   every frame has the counts written and the memory cleared when it fills.

namespace {

// Enough to see how a failing event function was reached without burying the error itself.
constexpr int kMostFrames = 8;
constexpr std::size_t kMostRemembered = 64;

// One interpreter runs on one thread.
struct SWrongCount
{
    lua_State* state = nullptr;
    const void* function = nullptr;
    int given = -1;
};
SWrongCount s_wrongCount;

struct SCallName
{
    lua_State* state;
    int position; // counted from the bottom of the call stack
    const char* name;
    std::string_view role;
};
std::vector<SCallName> s_callNames;

// The number of levels lua_getstack sees on L.
int Depth(lua_State* L)
{
    lua_Debug frame;
    int depth = 0;
    while (lua_getstack(L, depth, &frame))
        ++depth;
    return depth;
}

// The function value running at level, as a pointer to compare; null when there is none.
const void* FunctionAt(lua_State* L, int level)
{
    lua_Debug frame;
    if (!lua_getstack(L, level, &frame) || !lua_getinfo(L, "f", &frame))
        return nullptr;
    const void* function = lua_topointer(L, -1);
    lua_pop(L, 1);
    return function;
}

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

std::string Definition(const lua_Debug& frame)
{
    return std::string("<") + frame.short_src + ":" + std::to_string(frame.linedefined) + ">";
}

std::string DescribeFrame(lua_State* L, const lua_Debug& frame, int position)
{
    for (auto call = s_callNames.rbegin(); call != s_callNames.rend(); ++call) {
        if (call->state == L && call->position == position)
            return "in " + std::string(call->role) + " " +
                   (call->name ? std::string("'") + call->name + "'" : Definition(frame));
    }
    if (*frame.what == 'm')
        return "in main chunk";
    if (frame.name)
        return std::string("in function '") + frame.name + "'";
    return "in function " + Definition(frame);
}

// --- repeated errors ---

struct SRepeat
{
    std::string firstLine;
    std::uint32_t last = 0; // when it was last reported, in full or as a count
    long pending = 0;  // repeats since then
};
std::map<std::string, SRepeat, std::less<>> s_repeats;

void WriteCount(SRepeat& repeat, std::uint32_t now)
{
    CLog::Get().Error("Script error: " + repeat.firstLine + " \u2026 repeated " + std::to_string(repeat.pending) +
                      (repeat.pending == 1 ? " time" : " times"));
    repeat.pending = 0;
    repeat.last = now;
}

// Writes the counts that are due; forgets errors quiet for a whole interval.
void ReportDue(std::uint32_t now)
{
    for (auto it = s_repeats.begin(); it != s_repeats.end();) {
        SRepeat& repeat = it->second;
        if (now - repeat.last < kScriptErrorRepeatInterval) {
            ++it;
        } else if (repeat.pending > 0) {
            WriteCount(repeat, now);
            ++it;
        } else {
            it = s_repeats.erase(it);
        }
    }
}

} // namespace

void NoteWrongArgumentCount(lua_State* L, int given)
{
    s_wrongCount = {L, FunctionAt(L, 0), given};
}

void ForgetWrongArgumentCount()
{
    s_wrongCount = {};
}

CScriptCallName::CScriptCallName(lua_State* L, const char* name, std::string_view role)
{
    // The function called next sits one level above the C function running now.
    s_callNames.push_back({L, Depth(L), name, role});
}

CScriptCallName::~CScriptCallName()
{
    s_callNames.pop_back();
}

int AddScriptErrorContext(lua_State* L)
{
    // Level 0 is this handler; level 1 raised the error: an engine function, error(), or the
    // script line itself when Lua raised it.
    const bool wrongCount =
        s_wrongCount.given >= 0 && s_wrongCount.state == L && s_wrongCount.function == FunctionAt(L, 1);
    std::string text;
    if (wrongCount)
        text = "wrong number of arguments (" + std::to_string(s_wrongCount.given) + " given)";
    else if (const char* value = lua_tostring(L, 1))
        text = value;
    else
        text = std::string("(error value is a ") + luaL_typename(L, 1) + ")";
    ForgetWrongArgumentCount();

    const int depth = s_callNames.empty() ? 0 : Depth(L);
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
        trace += "\n\t" + Place(frame) + ": " + DescribeFrame(L, frame, depth - 1 - level);
    }

    if (!where.empty() && !SaysWhere(text))
        text = where + ": " + (raisedBy.empty() || raisedBy == "error" ? "" : raisedBy + ": ") + text;
    if (!trace.empty())
        text += "\nstack traceback:" + trace;
    lua_pushstring(L, text.c_str());
    return 1;
}

void ReportScriptError(std::string_view text, std::string_view warning)
{
    const std::uint32_t now = CTimer::Get().GetTicks();
    auto found = s_repeats.find(text);
    if (found != s_repeats.end() && (found->second.pending > 0 || now - found->second.last < kScriptErrorRepeatInterval)) {
        SRepeat& repeat = found->second;
        ++repeat.pending;
        if (now - repeat.last >= kScriptErrorRepeatInterval)
            WriteCount(repeat, now);
        ReportDue(now);
        return;
    }
    ReportDue(now);
    if (s_repeats.size() >= kMostRemembered)
        FlushScriptErrorRepeats();
    SRepeat& repeat = s_repeats[std::string(text)];
    repeat.firstLine = std::string(text.substr(0, text.find('\n')));
    repeat.last = now;
    repeat.pending = 0;

    LogScriptError(text);
    if (!warning.empty())
        CLog::Get().Warning(warning);
}

void LogScriptError(std::string_view text)
{
    CLog::Get().Error("Script error: " + std::string(text));
}

void ReportDueScriptErrorRepeats()
{
    if (!s_repeats.empty())
        ReportDue(CTimer::Get().GetTicks());
}

void FlushScriptErrorRepeats()
{
    for (auto& [text, repeat] : s_repeats)
        if (repeat.pending > 0)
            WriteCount(repeat, repeat.last);
    s_repeats.clear();
}

// Design notes.
//
// Which keys are the console's. The backquote key opens and closes it, but only when it types a
// backquote (or nothing): with shift it types "~", which Lua needs for "~=", so that goes into the
// line. Escape closes it too; the input layer's own Escape (letting a held pointer go) is not
// touched, but while the console is open the pointer is already free (see the frame loop), so one
// Escape only closes the console. Key events are the frame's, in order: the ones before the
// opening backquote still reach the game's key function, the ones after the closing one too.
//
// What the game sees while it is open. The console takes the keyboard: the key function gets no
// presses, and the releases of keys it saw go down still reach it, so a game that follows keys
// with its key function never keeps one down. IsKeyDown reads every key as up (a game polling
// "w" in its frame function would otherwise walk while "while" is typed). The mouse stays the
// game's. The engine's built-in controls rest (the frame loop asks IsOpen). Everything else runs:
// physics, the frame function, events.
//
// Running a line. As the standalone Lua prompt does: "return " .. line is tried first, so that
// "1+2" answers 3 and "GetTime()" shows the time; a line that does not compile that way runs as
// it stands (a line that compiles neither way shows the error of the latter, as Lua's prompt
// does). The chunk is named "console", so errors read "console:1: ...". The line runs under
// the same error handler as the game's own calls (traceback included) and is reported as a script
// error: on the console, hence in the console's lines, and in the log, since a line typed there
// may change the world as much as startup.lua does. Results are written through the console
// (stdout and the recent lines), not the log. The interpreter is asked for at every line: a reload
// may have replaced it.
//
// Replays. Everything here follows from the key events CInput hands out (which a replay feeds
// from the recording), and lines run at the same place of the frame (the input step), so a
// replayed session types and runs the same lines at the same frames. Drawing changes nothing.
//
// Editing is at the end of the line only (no cursor movement): a console line is short, and
// the up arrow brings back a line to change. An empty line runs nothing and is not kept.
//
// Drawing. A translucent panel over the top 40% of the window, the newest lines at its bottom
// above the prompt, each line cut at the window's edge (no wrapping), errors in red and warnings
// in yellow as the log colours them, the console's own echo in light blue. A line too long for the
// window shows its end, where the cursor is.

#include "app/InGameConsole.h"

#include "core/Console.h"
#include "render/Font.h"
#include "render/GUI.h"
#include "render/MaterialManager.h"
#include "render/Renderer.h"
#include "script/ScriptError.h"
#include "script/ScriptInterrupt.h"
#include "script/ScriptSystem.h"

#include <lua.hpp>

#include <algorithm>
#include <string>

namespace {

namespace igc {

// What one console line asks of the interpreter, and what came of it.
struct SConsoleRun
{
    const std::string* asExpression;
    std::string_view asStatement;
    std::string results; // the values answered, tab-separated; empty when none
    std::string error;
    bool failed = false;
};

// The error value on top of the stack as text.
std::string ErrorValueText(lua_State* L)
{
    if (const char* text = lua_tostring(L, -1))
        return text;
    return std::string("(error value is a ") + luaL_typename(L, -1) + ")";
}

// Compiles and runs the line inside a protected call of its own, so that nothing it does (a
// failing __tostring among the results, running out of memory) raises an error outside protection.
int RunConsoleChunk(lua_State* L)
{
    auto* run = static_cast<SConsoleRun*>(lua_touserdata(L, 1));
    lua_settop(L, 0);
    lua_pushcfunction(L, AddScriptErrorContext);
    const int handler = 1;
    if (luaL_loadbuffer(L, run->asExpression->data(), run->asExpression->size(), "=console") != 0) {
        lua_pop(L, 1);
        if (luaL_loadbuffer(L, run->asStatement.data(), run->asStatement.size(), "=console") != 0) {
            run->error = ErrorValueText(L);
            run->failed = true;
            return 0;
        }
    }
    if (lua_pcall(L, 0, LUA_MULTRET, handler) != 0) {
        run->error = ErrorValueText(L);
        run->failed = true;
        return 0;
    }
    const int count = lua_gettop(L) - handler;
    lua_getglobal(L, "tostring");
    for (int i = 1; i <= count; ++i) {
        lua_pushvalue(L, -1);
        lua_pushvalue(L, handler + i);
        lua_call(L, 1, 1);
        std::size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        if (i > 1)
            run->results += '\t';
        if (text == nullptr)
            run->results += "(tostring gave no text)";
        else
            run->results.append(text, length);
        lua_pop(L, 1);
    }
    return 0;
}

// The UTF-8 bytes of a UTF-16 code unit that stands for a character by itself; none for a
// surrogate half (SDL 1.2 hands characters beyond 0xFFFF over in halves, which are dropped).
void AppendUtf8(std::string& out, std::uint16_t unit)
{
    if (unit < 0x80) {
        out += char(unit);
    } else if (unit < 0x800) {
        out += char(0xC0 | (unit >> 6));
        out += char(0x80 | (unit & 0x3F));
    } else if (unit < 0xD800 || unit > 0xDFFF) {
        out += char(0xE0 | (unit >> 12));
        out += char(0x80 | ((unit >> 6) & 0x3F));
        out += char(0x80 | (unit & 0x3F));
    }
}

bool IsBlank(std::string_view line)
{
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// How far the pen moves after c as CGUI::DrawText draws it: a character the font lacks shows as
// its "?", a control character as nothing.
float Advance(const CFont& font, char32_t c)
{
    const CGlyph* glyph = font.FindGlyph(c);
    if (glyph == nullptr && !(c < 0x20 || (c >= 0x7F && c < 0xA0)))
        glyph = font.FindGlyph(U'?');
    return glyph ? float(glyph->advance) : 0.0f;
}

float TextWidth(const CFont& font, std::string_view text)
{
    float width = 0.0f;
    for (std::size_t at = 0; at < text.size();)
        width += Advance(font, ReadCodePoint(text, at));
    return width;
}

constexpr SColor kPlainColor{0.85f, 0.85f, 0.85f};
constexpr SColor kErrorColor{1.0f, 0.35f, 0.3f};
constexpr SColor kWarningColor{1.0f, 0.9f, 0.3f};
constexpr SColor kEchoColor{0.55f, 0.8f, 1.0f};
constexpr SColor kPanelColor{0.02f, 0.03f, 0.08f};
constexpr float kPanelOpacity = 0.8f;
constexpr float kPanelShare = 0.4f;
constexpr float kMargin = 4.0f;
constexpr int kTabWidth = 4;

} // namespace igc

} // namespace

CInGameConsole& CInGameConsole::Get()
{
    static CInGameConsole console;
    return console;
}

void CInGameConsole::Reset()
{
    m_open = false;
    m_line.clear();
    m_draft.clear();
    m_historyAt = m_history.size();
    m_consoleHeld.reset();
    m_forGame.clear();
}

std::span<const SKeyEvent> CInGameConsole::TakeKeyEvents(std::span<const SKeyEvent> events)
{
    m_forGame.clear();
    for (const SKeyEvent& event : events) {
        const bool known = event.key >= 0 && event.key < CInput::kKeyCount;
        if (!event.down) {
            // A release goes where its press went.
            if (known && m_consoleHeld[std::size_t(event.key)])
                m_consoleHeld[std::size_t(event.key)] = false;
            else
                m_forGame.push_back(event);
            continue;
        }
        const bool toggles = event.key == kKeyBackquote && (event.unicode == 0 || event.unicode == '`');
        if (!m_open && !toggles) {
            m_forGame.push_back(event);
            continue;
        }
        if (known)
            m_consoleHeld[std::size_t(event.key)] = true;
        if (!m_open)
            m_open = true;
        else if (toggles || event.key == kKeyEscape)
            m_open = false;
        else
            Press(event);
    }
    return m_forGame;
}

void CInGameConsole::Press(const SKeyEvent& event)
{
    switch (event.key) {
    case kKeyReturn:
    case kKeyPadEnter:
        Enter();
        return;
    case kKeyBackspace:
        // One character, however many bytes it took.
        while (!m_line.empty() && (static_cast<unsigned char>(m_line.back()) & 0xC0) == 0x80)
            m_line.pop_back();
        if (!m_line.empty())
            m_line.pop_back();
        return;
    case kKeyUp:
        Recall(-1);
        return;
    case kKeyDown:
        Recall(+1);
        return;
    default:
        break;
    }
    if (event.unicode < 0x20 || event.unicode == 0x7F)
        return;
    std::string typed;
    igc::AppendUtf8(typed, event.unicode);
    if (m_line.size() + typed.size() <= kMaxLineBytes)
        m_line += typed;
}

void CInGameConsole::Enter()
{
    const std::string line = std::move(m_line);
    m_line.clear();
    m_draft.clear();
    if (igc::IsBlank(line)) {
        m_historyAt = m_history.size();
        return;
    }
    if (m_history.empty() || m_history.back() != line) {
        if (m_history.size() == kHistoryLines)
            m_history.pop_front();
        m_history.push_back(line);
    }
    m_historyAt = m_history.size();
    RunLine(line);
}

void CInGameConsole::Recall(int step)
{
    if (step < 0 && m_historyAt > 0) {
        if (m_historyAt == m_history.size())
            m_draft = m_line;
        m_line = m_history[--m_historyAt];
    } else if (step > 0 && m_historyAt < m_history.size()) {
        ++m_historyAt;
        m_line = m_historyAt == m_history.size() ? m_draft : m_history[m_historyAt];
    }
}

bool CInGameConsole::RunLine(std::string_view line)
{
    CConsole& console = CConsole::Get();
    console.Write(std::string(kPrompt) + std::string(line) + "\n");
    lua_State* const L = CScriptSystem::Get().GetState();
    if (L == nullptr || ScriptInterrupt::WasRequested())
        return false;
    const std::string asExpression = "return " + std::string(line);
    igc::SConsoleRun run{&asExpression, line, {}, {}};
    {
        ScriptInterrupt::CRun running;
        const int top = lua_gettop(L);
        if (lua_cpcall(L, igc::RunConsoleChunk, &run) != 0) {
            // Only running out of memory fails outside the chunk's own protected call.
            run.error = igc::ErrorValueText(L);
            run.failed = true;
        }
        lua_settop(L, top);
    }
    if (run.failed) {
        LogScriptError(run.error);
        return false;
    }
    if (!run.results.empty())
        console.Write(run.results + "\n");
    return true;
}

void CInGameConsole::Draw()
{
    CRenderer& renderer = CRenderer::Get();
    if (!m_open || !renderer.HasWindow())
        return;
    const float width = float(renderer.GetScreenWidth());
    const float panelHeight = std::max(float(renderer.GetScreenHeight()) * igc::kPanelShare, 48.0f);
    renderer.FillRect2D(0.0f, 0.0f, width, panelHeight, igc::kPanelColor, igc::kPanelOpacity);
    auto* font = dynamic_cast<CFont*>(CMaterialManager::Get().LoadMaterial("defaultfont.ozf"));
    if (font == nullptr)
        return;
    const CGlyph* tall = font->FindGlyph(U'M');
    const float cell = tall ? tall->height * float(font->GetHeight()) : 0.0f;
    const float lineHeight = cell > 0.0f ? cell + 1.0f : 16.0f;
    CGUI& gui = CGUI::Get();

    // The prompt's line: the prompt, then as much of the end of what is typed as fits, with the
    // cursor, which is always in view.
    m_shown.assign(m_line);
    m_shown += '_';
    float typedWidth = igc::TextWidth(*font, m_shown);
    const float room = width - 2.0f * igc::kMargin - igc::TextWidth(*font, kPrompt);
    std::size_t from = 0;
    while (typedWidth > room && from < m_shown.size())
        typedWidth -= igc::Advance(*font, ReadCodePoint(m_shown, from));
    m_shown.erase(0, from);
    m_shown.insert(0, kPrompt);
    float y = panelHeight - igc::kMargin - lineHeight;
    gui.DrawText(igc::kMargin, y, m_shown, font);

    const CConsole& console = CConsole::Get();
    for (std::size_t i = console.GetRecentLineCount(); i > 0 && y - lineHeight >= 0.0f; --i) {
        y -= lineHeight;
        const std::string_view line = console.GetRecentLine(i - 1);
        m_shown.clear();
        for (char c : line) {
            if (c == '\t')
                m_shown.append(igc::kTabWidth, ' ');
            else
                m_shown += c;
        }
        SColor color = igc::kPlainColor;
        if (igc::StartsWith(m_shown, "ERROR: "))
            color = igc::kErrorColor;
        else if (igc::StartsWith(m_shown, "WARNING: "))
            color = igc::kWarningColor;
        else if (igc::StartsWith(m_shown, kPrompt))
            color = igc::kEchoColor;
        gui.DrawText(igc::kMargin, y, m_shown, font, color);
    }
}

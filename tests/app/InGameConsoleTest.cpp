// The in-game console without a window: the keys it takes and the ones it leaves to the game, the
// line typed, the lines recalled, and lines run in the game's interpreter, read back from the
// console's recent lines.

#include "app/InGameConsole.h"
#include "core/Console.h"
#include "support/ScriptTest.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>
#include <vector>

namespace {

// SDL key codes of the keys the cases press.
constexpr int kA = 'a', kX = 'x', kShift = 304, kBackquote = 96, kEscape = 27, kBackspace = 8;
constexpr int kReturn = 13, kUp = 273, kDown = 274, kLeft = 276;

// The default of 0 stands for a key that types no character, such as an arrow or shift.
SKeyEvent Press(int key, std::uint16_t unicode = 0)
{
    return {key, true, unicode};
}
SKeyEvent Release(int key)
{
    return {key, false, 0};
}
// A press of a key that types c, and its release.
std::vector<SKeyEvent> Type(const std::u16string& text)
{
    std::vector<SKeyEvent> events;
    for (char16_t c : text) {
        // Characters past ASCII get key code 0, so the console can learn them from the unicode
        // value alone. Each UTF-16 unit becomes one press and one release.
        const int key = c < 128 ? int(c) : 0;
        events.push_back(Press(key, std::uint16_t(c)));
        events.push_back(Release(key));
    }
    return events;
}
// Lets the cases be written as sums of key sequences, in the order pressed.
std::vector<SKeyEvent> operator+(std::vector<SKeyEvent> a, const std::vector<SKeyEvent>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The events as "+a -a" (+ pressed, - released, the key code).
std::string Describe(std::span<const SKeyEvent> events)
{
    // Only direction and key code are written, not the character: Type(u"a") gives "+97 -97", and
    // no events give an empty string.
    std::string text;
    for (const SKeyEvent& event : events)
        text += (text.empty() ? "" : " ") + std::string(event.down ? "+" : "-") + std::to_string(event.key);
    return text;
}

// The console lines written since count lines had been, oldest first.
std::vector<std::string> LinesSince(std::uint64_t count)
{
    const CConsole& console = CConsole::Get();
    // The recent lines run from oldest to newest, so the new ones are the last of them: with 50
    // kept and 3 written since, indexes 47 to 49. No more lines may have been written since count
    // than the console keeps, or the start index would wrap below zero.
    const std::size_t fresh = std::size_t(console.GetLinesWritten() - count);
    std::vector<std::string> lines;
    for (std::size_t i = console.GetRecentLineCount() - fresh; i < console.GetRecentLineCount(); ++i)
        lines.emplace_back(console.GetRecentLine(i));
    return lines;
}

// The console is a single shared object, so it is reset both before and after each test; otherwise
// an open panel or a half-typed line would leak into the next one.
class InGameConsoleTest : public test::CScriptTest
{
protected:
    void SetUp() override
    {
        test::CScriptTest::SetUp();
        CInGameConsole::Get().Reset();
    }
    void TearDown() override
    {
        CInGameConsole::Get().Reset();
        test::CScriptTest::TearDown();
    }
};

TEST_F(InGameConsoleTest, TheKeysItTakesAndTheOnesTheGameGets)
{
    const std::vector<SKeyEvent> open{Press(kBackquote, '`'), Release(kBackquote)};
    const struct
    {
        const char* what;
        std::vector<SKeyEvent> events;
        // Whether the console is open once all the events are taken.
        bool open;
        // The line left after the events. Closing does not clear it, so cases that end closed can
        // still expect "x".
        const char* line;
        const char* game; // the events the game gets
    } cases[] = {
        {"closed, every key is the game's", Type(u"ax"), false, "", "+97 -97 +120 -120"},
        {"the backquote opens it and is not typed", open, true, "", ""},
        {"typing", open + Type(u"a = 1"), true, "a = 1", ""},
        {"the keys before the backquote are the game's", Type(u"a") + open + Type(u"x"), true, "x", "+97 -97"},
        {"a second backquote closes it, the keys after are the game's",
         open + Type(u"x") + open + Type(u"a"), false, "x", "+97 -97"},
        {"Escape closes it", open + Type(u"x") + std::vector{Press(kEscape), Release(kEscape)}, false, "x", ""},
        {"with shift the backquote key types ~ instead",
         open + std::vector{Press(kShift), Press(kBackquote, '~'), Release(kBackquote), Release(kShift)} + Type(u"="),
         true, "~=", ""},
        {"closed, shift and the backquote key is the game's ~", {Press(kBackquote, '~'), Release(kBackquote)}, false, "",
         "+96 -96"},
        {"a key held before it opened is let go in the game",
         {Press(kA, 'a'), Press(kBackquote, '`'), Release(kBackquote), Release(kA)}, true, "", "+97 -97"},
        {"a key held in the console is not let go in the game after it closed",
         open + std::vector{Press(kX, 'x'), Press(kBackquote, '`'), Release(kX), Release(kBackquote)}, false, "x", ""},
        {"backspace takes one character, however many bytes", open + Type(u"a\u00e9\u20ac") +
         std::vector{Press(kBackspace, 8), Press(kBackspace, 8)}, true, "a", ""},
        {"backspace on an empty line does nothing", open + std::vector{Press(kBackspace, 8)}, true, "", ""},
        {"characters of two and three bytes", open + Type(u"\u00e9\u20ac"), true, "\xc3\xa9\xe2\x82\xac", ""},
        {"keys that type nothing or a control character add nothing",
         open + std::vector{Press(kLeft), Press(kShift), Press(9, '\t'), Press(127, 127), Press(0, 0xD83D)}, true, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CInGameConsole& console = CInGameConsole::Get();
        console.Reset();
        // All of a case's events go in one call, so the console may open or close partway through
        // and must sort them one by one. In the case of a key held before opening, the game gets
        // +97, the backquote opens the console, and -97 still reaches the game because it saw the
        // press; the backquote's own events do not.
        EXPECT_EQ(c.game, Describe(console.TakeKeyEvents(c.events)));
        EXPECT_EQ(c.open, console.IsOpen());
        EXPECT_EQ(c.line, console.GetLine());
    }
}

TEST_F(InGameConsoleTest, ALineStopsGrowingAtItsLimit)
{
    CInGameConsole& console = CInGameConsole::Get();
    console.TakeKeyEvents(std::vector{Press(kBackquote, '`')});
    // Presses without releases, ten more than fit at one byte each, so the last ten must be
    // dropped.
    const std::vector<SKeyEvent> many(CInGameConsole::kMaxLineBytes + 10, Press(kA, 'a'));
    console.TakeKeyEvents(many);
    EXPECT_EQ(CInGameConsole::kMaxLineBytes, console.GetLine().size());
    // The euro sign takes three bytes in UTF-8; with the line already full, none of them may be
    // added.
    console.TakeKeyEvents(Type(u"\u20ac"));
    EXPECT_EQ(CInGameConsole::kMaxLineBytes, console.GetLine().size()) << "nor by a character past it";
}

TEST_F(InGameConsoleTest, TheUpAndDownArrowsWalkThroughTheLinesEntered)
{
    CInGameConsole& console = CInGameConsole::Get();
    // Feeds the events and returns the line as it then stands, so each step below reads as keys
    // pressed and text shown.
    const auto keys = [&](const std::vector<SKeyEvent>& events) {
        console.TakeKeyEvents(events);
        return console.GetLine();
    };
    const std::vector<SKeyEvent> enter{Press(kReturn, '\r')}, up{Press(kUp)}, down{Press(kDown)};
    // The history may already hold lines from earlier tests, so the checks count from here instead
    // of from zero.
    const std::size_t before = console.GetHistory().size();
    keys({Press(kBackquote, '`')});
    // Four lines are entered but two are kept: the second "b = 2" repeats the line before it, and
    // the last holds only spaces.
    keys(Type(u"a = 1") + enter + Type(u"b = 2") + enter + Type(u"b = 2") + enter + Type(u"  ") + enter);
    ASSERT_EQ(before + 2, console.GetHistory().size()) << "a line repeated and a blank one are not kept again";
    EXPECT_EQ("b = 2", console.GetHistory().back());

    EXPECT_EQ("c", keys(Type(u"c"))) << "typing starts afresh after Enter";
    EXPECT_EQ("b = 2", keys(up)) << "the line being typed waits";
    EXPECT_EQ("a = 1", keys(up));
    EXPECT_EQ("b = 2", keys(down));
    EXPECT_EQ("c", keys(down)) << "down past the newest brings back the line being typed";
    EXPECT_EQ("c", keys(down)) << "and no further";
    const std::size_t kept = console.GetHistory().size();
    // kept presses of up reach the oldest line from the one being typed; the two extra must have
    // no effect.
    EXPECT_EQ(console.GetHistory().front(), keys(std::vector<SKeyEvent>(kept + 2, Press(kUp))))
        << "and up no further than the oldest";
    // kept - 1 presses of down lead from the oldest to the newest, and one more to the typed line.
    // Had the extra ups been counted, this would stop two lines short.
    EXPECT_EQ("c", keys(std::vector<SKeyEvent>(kept, Press(kDown))));

    // A recalled line changed and entered is a new line; the one recalled stays as it was.
    EXPECT_EQ("b = 7", keys(std::vector{Press(kBackspace, 8)} + up + std::vector{Press(kBackspace, 8)} + Type(u"7")));
    // The first backspace emptied the typed "c", up recalled "b = 2", and the second backspace and
    // the 7 made it "b = 7", which is now entered.
    keys(enter);
    EXPECT_EQ("b = 7", console.GetHistory().back());
    EXPECT_EQ("b = 2", console.GetHistory()[console.GetHistory().size() - 2]);
    // Enter also ran the line: the interpreter's global b holds the new value.
    EXPECT_EQ("7", Eval("b"));

    // Only the newest lines are kept.
    for (int i = 0; i < int(CInGameConsole::kHistoryLines) + 5; ++i) {
        const std::string number = std::to_string(i);
        // The digits are ASCII, so widening them char by char gives valid UTF-16.
        keys(Type(u"n = " + std::u16string(number.begin(), number.end())) + enter);
    }
    EXPECT_EQ(CInGameConsole::kHistoryLines, console.GetHistory().size());
    // These numbers rest on a limit of 100 lines: i runs from 0 to 104, and the newest 100 are 5
    // to 104.
    EXPECT_EQ("n = 104", console.GetHistory().back());
    EXPECT_EQ("n = 5", console.GetHistory().front());
}

TEST_F(InGameConsoleTest, ALineRunsInTheGamesInterpreterAndShowsItsResultsOrItsError)
{
    // The cases share one interpreter, so their order matters: "x = 20" serves the later ones, 20
    // / 8 giving 2.5, and the last case finds x unchanged after the errors.
    lua_State* const state = L();
    const int top = lua_gettop(state);
    const struct
    {
        const char* line;
        bool ran;
        std::vector<std::string> shown; // after the echoed line
    } cases[] = {
        {"1+2", true, {"3"}},
        {"x = 20", true, {}},
        {"x / 8, nil, 'a'", true, {"2.5\tnil\ta"}},
        {"print('hi', x) return", true, {"hi\t20"}},
        {"  ", true, {}},
        {"local t = {} for i = 1, 3 do t[i] = i * i end return t[3]", true, {"9"}},
        {"error('boom')", false, {"ERROR: Script error: console:1: boom"}},
        {"1 +", false, {"ERROR: Script error: console:1: unexpected symbol near '1'"}},
        {"setmetatable({}, {__tostring = function() error('no text', 0) end})", false, {"ERROR: Script error: no text"}},
        {"x", true, {"20"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const std::uint64_t before = CConsole::Get().GetLinesWritten();
        // A line also counts as failed when it runs but its result cannot be turned into text, as
        // with the __tostring that raises an error.
        EXPECT_EQ(c.ran, CInGameConsole::RunLine(c.line));
        const std::vector<std::string> lines = LinesSince(before);
        // Guards the indexing below. It asks for at least this many lines because an error may be
        // followed by others; the exact count is checked only for lines that ran.
        ASSERT_GE(lines.size(), 1 + c.shown.size());
        EXPECT_EQ(std::string("> ") + c.line, lines[0]);
        for (std::size_t i = 0; i < c.shown.size(); ++i)
            EXPECT_EQ(c.shown[i], lines[1 + i]);
        if (c.ran) {
            EXPECT_EQ(1 + c.shown.size(), lines.size());
        }
        // Results or error values left behind would pile up on the stack with every line entered.
        EXPECT_EQ(top, lua_gettop(state)) << "the stack is as it was";
    }
}

// A plain TEST without the script fixture, so no interpreter is set up for it. The line is echoed
// before the failure is reported, and no error line follows.
TEST(InGameConsoleNoScriptTest, WithoutAnInterpreterALineIsOnlyEchoed)
{
    const std::uint64_t before = CConsole::Get().GetLinesWritten();
    EXPECT_FALSE(CInGameConsole::RunLine("1+2"));
    EXPECT_EQ(std::vector<std::string>{"> 1+2"}, LinesSince(before));
}

} // namespace

// The script functions of time and input, through scripts, on the whole engine with a clock the
// test sets. Key states are written into SDL's own key array (the dummy video driver has no
// keyboard), key presses and releases go through SDL's event queue, and the pointer is moved with
// SDL_WarpMouse on a dummy window: the engine reads all three as it reads a player's.

#include "app/Engine.h"
#include "app/InGameConsole.h"
#include "core/Input.h"
#include "core/Log.h"
#include "core/Timer.h"
#include "game/ControllableObject.h"
#include "game/PlayerController.h"
#include "physics/PhysicsSpace.h"
#include "render/Renderer.h"
#include "script/ScriptSystem.h"
#include "support/WorldTest.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <lua.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// What happened in a frame, in order: the built-in controls' commands, the thinker's Think, and
// the script's notes (its Note function).
std::vector<std::string> s_trace;

// A player object that notes every command the controller gives it, and thinks in the physics step.
class CTracedPlayer : public CControllableObject
{
public:
    void Draw() override {}
    dGeomID GetGeom() override { return nullptr; }
    dBodyID GetBody() override { return nullptr; }
    void Pitch(float delta) override { s_trace.push_back("pitch " + std::to_string(delta)); }
    void Yaw(float angle) override { s_trace.push_back("yaw " + std::to_string(angle)); }
    void MoveForward() override { s_trace.push_back("forward"); }
    void StopMoving() override { s_trace.push_back("stop"); }
    void Fire() override { s_trace.push_back("fire"); }
    void Think() override { s_trace.push_back("think"); }
};

int Note(lua_State* L)
{
    s_trace.emplace_back(CScriptSystem::GetString(L, -1));
    return 0;
}

// The lines of text holding part.
int CountLines(const std::string& text, const std::string& part)
{
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

class TimeInputFunctionsTest : public test::CWorldTest
{
protected:
    void SetUp() override
    {
        test::CWorldTest::SetUp();
        CScriptSystem::Get().RegisterFunction("Note", Note);
        s_trace.clear();
    }
    void TearDown() override
    {
        CPhysicsSpace::Get().RemoveThinker(&m_player);
        CPlayerController::Get().SetPlayerObject(nullptr);
        std::fill_n(SDL_GetKeyState(nullptr), CInput::kKeyCount, Uint8(0));
        CTimer::Get().SetSleep(nullptr);
        CInGameConsole::Get().Reset();
        test::CWorldTest::TearDown();
    }

    // A window, the traced player, a key function and a frame function that note what they see, and
    // the up arrow and space held.
    void StartPlayerHoldingUpAndSpace()
    {
        AddPlayer();
        ASSERT_NE(nullptr, SDL_SetVideoMode(320, 240, 0, SDL_SWSURFACE)) << SDL_GetError();
        ASSERT_EQ("", Run("function OnKey(name, down) Note(name .. (down and ' down' or ' up')) end\n"
                          "function OnFrame(dt) if IsKeyDown('up') then Note('up held') end end\n"
                          "SetKeyFunction('OnKey') SetFrameFunction('OnFrame')"));
        Hold(SDLK_UP, true);
        Hold(SDLK_SPACE, true);
    }

    // Makes the traced object the player and a thinker.
    void AddPlayer()
    {
        CPlayerController::Get().SetPlayerObject(&m_player);
        CPhysicsSpace::Get().AddThinker(&m_player);
    }
    static void Hold(SDLKey key, bool held) { SDL_GetKeyState(nullptr)[key] = held ? SDL_PRESSED : SDL_RELEASED; }
    static void PushKey(SDLKey key, bool down, Uint16 unicode = 0)
    {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.keysym.sym = key;
        event.key.keysym.unicode = unicode;
        ASSERT_EQ(0, SDL_PushEvent(&event));
    }
    // The trace so far as one line, emptied.
    static std::string TakeTrace()
    {
        std::string line;
        for (const std::string& entry : s_trace)
            line += (line.empty() ? "" : ", ") + entry;
        s_trace.clear();
        return line;
    }

    CTracedPlayer m_player;
};

TEST_F(TimeInputFunctionsTest, TimeIsTheFrameClocks)
{
    EXPECT_EQ("0", Eval("GetTime()")) << "before the first frame";
    ASSERT_EQ(0, Frame(1000));
    EXPECT_EQ("1", Eval("GetTime()"));
    EXPECT_EQ("0", Eval("GetFrameTime()")) << "the first frame has no earlier one";
    ASSERT_EQ(0, Frame(1016));
    SetClock(1500); // the clock moves on within the frame: the frame's reading stays
    EXPECT_EQ("1.016", Eval("GetTime()"));
    EXPECT_EQ("0.016", Eval("string.format('%.3f', GetFrameTime())"));
    // Hours in, milliseconds still count.
    ASSERT_EQ(0, Frame(36000001));
    EXPECT_EQ("36000.001", Eval("string.format('%.3f', GetTime())"));
}

TEST_F(TimeInputFunctionsTest, KeyThenFrameFunctionsRunBetweenTheInputStepAndPhysics)
{
    AddPlayer();
    const auto steps = velmar::GetFrameSteps();
    std::vector<std::string> names;
    for (const velmar::SFrameStep& step : steps)
        names.emplace_back(step.name);
    const auto at = [&](const char* name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
    EXPECT_EQ(at("input") + 1, at("frame function"));
    EXPECT_LT(at("frame function"), at("physics"));

    ASSERT_EQ("", Run("function OnFrame(dt) Note(string.format('frame %.3f %.3f', dt, GetTime())) end\n"
                      "function OnKey(name, down) Note('key ' .. tostring(name) .. ' ' .. tostring(down)) end\n"));
    EXPECT_EQ("true", Eval("SetFrameFunction('OnFrame')"));
    EXPECT_EQ("true", Eval("SetKeyFunction('OnKey')"));
    ASSERT_EQ(0, Frame(1000));
    PushKey(SDLK_a, true);
    PushKey(SDLK_LSHIFT, true);
    PushKey(SDLK_a, false);
    PushKey(SDLK_F1, true);
    PushKey(SDLKey(0), true); // a code SDL has no name for comes as its number
    TakeTrace();
    ASSERT_EQ(0, Frame(1020));
    // The built-in controls come after the key function, in the same step.
    EXPECT_EQ("key a true, key left shift true, key a false, key f1 true, key 0 true, pitch 0.000000, "
              "yaw -0.000000, stop, frame 0.020 1.020, think",
              TakeTrace());

    // Names are looked up at every call: a function defined later, or replaced, is the one called.
    ASSERT_EQ("", Run("SetFrameFunction('Later') function Later(dt) Note('later') end"));
    ASSERT_EQ(0, Frame(1040));
    EXPECT_NE(std::string::npos, TakeTrace().find("later"));
    for (const char* stop : {"nil", "''"}) {
        EXPECT_EQ("true", Eval(std::string("SetFrameFunction(") + stop + ")"));
        EXPECT_EQ("true", Eval(std::string("SetKeyFunction(") + stop + ")"));
        PushKey(SDLK_b, true);
        ASSERT_EQ(0, Frame(1060));
        EXPECT_EQ("pitch 0.000000, yaw -0.000000, stop, think", TakeTrace()) << stop;
    }
}

TEST_F(TimeInputFunctionsTest, FrameAndKeyFunctionsMayBeFunctionsKeptUntilReplaced)
{
    ASSERT_EQ("", Run("local count = 0\n"
                      "SetFrameFunction(function(dt) count = count + 1; Note('frame ' .. count) end)\n"
                      "SetKeyFunction(function(name, down) Note('key ' .. name) end)"));
    PushKey(SDLK_a, true);
    ASSERT_EQ(0, Frame(1000));
    EXPECT_EQ("key a, frame 1", TakeTrace());

    // Replaced many times, by functions and names: each one given back, the last one called.
    lua_State* const state = CScriptSystem::Get().GetState();
    const auto keptFunctions = [state] {
        int size = 0;
        lua_pushnil(state);
        while (lua_next(state, LUA_REGISTRYINDEX) != 0) {
            size += lua_isfunction(state, -1) ? 1 : 0;
            lua_pop(state, 1);
        }
        return size;
    };
    const int before = keptFunctions();
    ASSERT_EQ("", Run("for i = 1, 200 do SetFrameFunction(function() Note('frame ' .. i) end) end\n"
                      "for i = 1, 200 do SetKeyFunction(i % 2 == 0 and print or 'Named') end"));
    EXPECT_EQ(before, keptFunctions());
    ASSERT_EQ(0, Frame(1020));
    EXPECT_EQ("frame 200", TakeTrace());

    // A failing kept function is named by where it was defined.
    ASSERT_EQ("", Run("\nSetFrameFunction(function(dt) error('no') end)"));
    testing::internal::CaptureStdout();
    ASSERT_EQ(0, Frame(1040));
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, console.find("in frame function <test:2>")) << console;
    EXPECT_NE(std::string::npos, console.find("Unable to run script function <test:2>")) << console;
}

TEST_F(TimeInputFunctionsTest, FailingFrameAndKeyFunctionsAreReportedEachTimeAndTheGameRunsOn)
{
    ASSERT_EQ("", Run("n = 0\n"
                      "function Broken(dt) n = n + 1; error('frame ' .. n) end\n"
                      "function BadKey(name, down) error('key ' .. name) end\n"
                      "SetFrameFunction('Broken') SetKeyFunction('BadKey')"));
    testing::internal::CaptureStdout();
    for (int frame = 1; frame <= 5; ++frame) {
        PushKey(SDLK_x, true);
        ASSERT_EQ(0, Frame(1000 + 20 * frame));
    }
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_EQ("5", Eval("n"));
    EXPECT_NE(std::string::npos, console.find("Script error: test:2: frame 5\nstack traceback:\n"
                                              "\ttest:2: in frame function 'Broken'\n")) << console;
    EXPECT_NE(std::string::npos, console.find("Script error: test:3: key x\nstack traceback:\n"
                                              "\ttest:3: in key function 'BadKey'\n")) << console;
    EXPECT_EQ(5, CountLines(console, "WARNING: Unable to run script function Broken\n")) << console;
    // The key function fails the same way each time: reported once, then counted.
    EXPECT_EQ(1, CountLines(console, "WARNING: Unable to run script function BadKey\n")) << console;

    // A name with no function behind it is a failure of the same kind; mending it is enough.
    ASSERT_EQ("", Run("SetFrameFunction('Missing')"));
    testing::internal::CaptureStdout();
    ASSERT_EQ(0, Frame(1200));
    const std::string missing = testing::internal::GetCapturedStdout();
    EXPECT_EQ(1, CountLines(missing, "WARNING: Unable to run script function Missing\n")) << missing;
    ASSERT_EQ("", Run("function Missing(dt) mended = true end"));
    ASSERT_EQ(0, Frame(1220));
    EXPECT_EQ("true", Eval("mended"));
}

TEST_F(TimeInputFunctionsTest, KeysByTheirSdlNameOrCode)
{
    for (const SDLKey held : {SDLK_a, SDLK_UP, SDLK_SPACE, SDLK_ESCAPE, SDLK_LSHIFT, SDLK_F1, SDLK_KP_ENTER})
        Hold(held, true);
    ASSERT_EQ(0, Frame(1000));
    struct Case
    {
        const char* key;
        const char* answer;
    };
    const Case cases[] = {
        {"'a'", "true"},    {"97", "true"},       {"'up'", "true"},     {"273", "true"},   {"'space'", "true"},
        {"'escape'", "true"}, {"'left shift'", "true"}, {"'f1'", "true"}, {"'enter'", "true"}, {"'b'", "false"},
        {"'right shift'", "false"}, {"0", "false"}, {"322", "false"},   {"'world 95'", "false"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.answer, Eval(std::string("IsKeyDown(") + c.key + ")")) << c.key;
}

// Every refusal answers nil or false and warns once, naming the function.
TEST_F(TimeInputFunctionsTest, BadArgumentsAreRefusedWithOneWarning)
{
    ASSERT_EQ("", Run("entity = CreateScriptableEntity()"));
    struct Case
    {
        const char* call;
        const char* answer;
    };
    const Case cases[] = {
        {"IsKeyDown('')", "nil"},
        {"IsKeyDown('no such key')", "nil"},
        {"IsKeyDown('A')", "nil"},
        {"IsKeyDown(' a')", "nil"},
        {"IsKeyDown('\\195\\169')", "nil"},
        {"IsKeyDown(string.rep('k', 65536))", "nil"},
        {"IsKeyDown(-1)", "nil"},
        {"IsKeyDown(323)", "nil"},
        {"IsKeyDown(97.5)", "nil"},
        {"IsKeyDown(0/0)", "nil"},
        {"IsKeyDown(1/0)", "nil"},
        {"IsKeyDown(-1/0)", "nil"},
        {"IsKeyDown(true)", "nil"},
        {"IsKeyDown(nil)", "nil"},
        {"IsKeyDown({})", "nil"},
        {"IsKeyDown(entity)", "nil"},
        {"IsMouseButtonDown(0)", "nil"},
        {"IsMouseButtonDown(4)", "nil"},
        {"IsMouseButtonDown(1.5)", "nil"},
        {"IsMouseButtonDown(0/0)", "nil"},
        {"IsMouseButtonDown(1/0)", "nil"},
        {"IsMouseButtonDown('1')", "nil"},
        {"IsMouseButtonDown(entity)", "nil"},
        {"SetFrameFunction(5)", "false"},
        {"SetFrameFunction(true)", "false"},
        {"SetFrameFunction(entity)", "false"},
        {"SetFrameFunction('a\\0b')", "false"},
        {"SetKeyFunction(0/0)", "false"},
        {"SetKeyFunction({})", "false"},
        {"SetKeyFunction(entity)", "false"},
        {"SetFrameRateLimit(-1)", "false"},
        {"SetFrameRateLimit(0.5)", "false"},
        {"SetFrameRateLimit(0/0)", "false"},
        {"SetFrameRateLimit(1/0)", "false"},
        {"SetFrameRateLimit(-1/0)", "false"},
        {"SetFrameRateLimit('60')", "false"},
        {"SetFrameRateLimit(nil)", "false"},
        {"SetFrameRateLimit(entity)", "false"},
        {"SetDefaultControls(1)", "false"},
        {"SetDefaultControls('true')", "false"},
        {"SetDefaultControls(nil)", "false"},
        {"SetDefaultControls(entity)", "false"},
    };
    for (const Case& c : cases) {
        const std::string function = std::string(c.call).substr(0, std::string(c.call).find('('));
        testing::internal::CaptureStdout();
        const std::string answer = Eval(c.call);
        const std::string console = testing::internal::GetCapturedStdout();
        EXPECT_EQ(c.answer, answer) << c.call;
        EXPECT_EQ(1, CountLines(console, "WARNING: ")) << c.call << "\n" << console;
        EXPECT_EQ(1, CountLines(console, "WARNING: " + function + ": ")) << c.call << "\n" << console;
        EXPECT_LT(console.size(), 200u) << "a long name is cut short in the warning";
    }
    EXPECT_EQ("true", Eval("SetFrameFunction(nil)")) << "nil stops, and is no refusal";

    const char* const counts[] = {"GetTime(1)",       "GetFrameTime(1)",          "GetMouseMotion(1)",
                                  "IsKeyDown()",      "IsKeyDown('a', 'b')",      "IsMouseButtonDown()",
                                  "IsMouseButtonDown(1, 2)", "SetFrameFunction()", "SetFrameFunction('a', 'b')",
                                  "SetKeyFunction()", "SetKeyFunction('a', 'b')", "SetFrameRateLimit()",
                                  "SetFrameRateLimit(60, 1)", "SetDefaultControls()",
                                  "SetDefaultControls(true, true)"};
    for (const char* call : counts)
        EXPECT_NE("", Run(call)) << call << " raises the script error";
}

TEST_F(TimeInputFunctionsTest, MouseMotionAndButtonsOfTheFrame)
{
    AddPlayer();
    ASSERT_NE(nullptr, SDL_SetVideoMode(320, 240, 0, SDL_SWSURFACE)) << SDL_GetError();
    SDL_WarpMouse(100, 100);
    ASSERT_EQ(0, Frame(1000));
    SDL_WarpMouse(130, 88);
    TakeTrace();
    ASSERT_EQ(0, Frame(1020));
    EXPECT_EQ("30 -12", Eval("(function() local dx, dy = GetMouseMotion(); return dx .. ' ' .. dy end)()"));
    // The built-in mouse look turns by the same motion.
    EXPECT_EQ("pitch -0.100000, yaw -0.300000, stop, think", TakeTrace());
    ASSERT_EQ(0, Frame(1040));
    EXPECT_EQ("0 0", Eval("(function() local dx, dy = GetMouseMotion(); return dx .. ' ' .. dy end)()"))
        << "motion is the frame's, not the sum since the start";
    for (const char* button : {"1", "2", "3"})
        EXPECT_EQ("false", Eval(std::string("IsMouseButtonDown(") + button + ")"));
}

TEST_F(TimeInputFunctionsTest, WithTheDefaultControlsOffTheGameAloneDrivesThePlayer)
{
    ASSERT_NO_FATAL_FAILURE(StartPlayerHoldingUpAndSpace());
    SDL_WarpMouse(50, 50);
    ASSERT_EQ(0, Frame(1000));
    EXPECT_EQ("pitch 0.416667, yaw -0.500000, forward, fire, up held, think", TakeTrace());

    EXPECT_EQ("true", Eval("SetDefaultControls(false)"));
    EXPECT_EQ("stop", TakeTrace()) << "the player the up arrow ran stops once";
    SDL_WarpMouse(80, 60);
    PushKey(SDLK_UP, true);
    ASSERT_EQ(0, Frame(1020));
    ASSERT_EQ(0, Frame(1040));
    EXPECT_EQ("up down, up held, think, up held, think", TakeTrace());
    EXPECT_EQ("true", Eval("SetDefaultControls(false)"));
    EXPECT_EQ("", TakeTrace()) << "already off: nothing to stop";

    EXPECT_EQ("true", Eval("SetDefaultControls(true)"));
    ASSERT_EQ(0, Frame(1060));
    EXPECT_EQ("pitch 0.000000, yaw -0.000000, forward, fire, up held, think", TakeTrace());
}

TEST_F(TimeInputFunctionsTest, WhileTheConsoleIsOpenTheControlsRestAndTheGameGetsNoKeysButRunsOn)
{
    ASSERT_NO_FATAL_FAILURE(StartPlayerHoldingUpAndSpace());
    PushKey(SDLK_UP, true);
    PushKey(SDLK_BACKQUOTE, true, '`');
    SDL_WarpMouse(50, 50);
    ASSERT_EQ(0, Frame(1000));
    EXPECT_EQ("up down, stop, think", TakeTrace()) << "the key before the backquote is the game's; nothing moves";

    for (const char c : std::string("Note('typed')"))
        PushKey(SDLKey(c == '(' || c == ')' ? '9' : c), true, Uint16(c));
    PushKey(SDLK_UP, false); // held before the console opened: the game sees it go up
    PushKey(SDLK_RETURN, true, '\r');
    ASSERT_EQ(0, Frame(1020));
    EXPECT_EQ("typed, up up, stop, think", TakeTrace()) << "the line runs in the input step";

    PushKey(SDLK_BACKQUOTE, true, '`');
    ASSERT_EQ(0, Frame(1040));
    EXPECT_EQ("pitch 0.000000, yaw -0.000000, forward, fire, up held, think", TakeTrace())
        << "closed, the controls and the keys are back";
}

// The test's clock in milliseconds, and the sleeps on it: a sleep moves it on by what was slept.
double s_pacedNow = 0;
double s_sleptMs = 0;
std::vector<int> s_sleeps;

std::uint32_t PacedClock()
{
    return std::uint32_t(s_pacedNow);
}

void TestSleep(double milliseconds)
{
    s_sleeps.push_back(int(milliseconds + 0.5));
    s_sleptMs += milliseconds;
    s_pacedNow += milliseconds;
}

TEST_F(TimeInputFunctionsTest, TheFrameRateLimitSleepsUntilTheNextFrameIsDue)
{
    EXPECT_TRUE(CRenderer::Get().IsVerticalSyncRequested()) << "by default the driver paces the frames";
    CTimer::Get().SetSleep(TestSleep);
    CTimer::Get().SetClock(PacedClock);
    s_pacedNow = 1000;
    s_sleptMs = 0;
    s_sleeps.clear();
    // Each frame's work takes workMs on the test's clock; the sleeps add theirs.
    const auto runFrames = [&](int count, double workMs) {
        for (int i = 0; i < count; ++i) {
            s_pacedNow += workMs;
            ASSERT_EQ(0, velmar::RunFrame());
        }
    };
    runFrames(3, 0);
    EXPECT_TRUE(s_sleeps.empty()) << "no limit, no sleep";

    EXPECT_EQ("true", Eval("SetFrameRateLimit(50)"));
    EXPECT_FALSE(CRenderer::Get().IsVerticalSyncRequested()) << "a game that paces itself is not paced twice";
    runFrames(5, 0);
    EXPECT_EQ((std::vector<int>{20, 20, 20, 20}), s_sleeps) << "the first frame under the limit is due at once";
    EXPECT_EQ("0.020", Eval("string.format('%.3f', GetFrameTime())"));

    // 60 a second: the due times fall between milliseconds, the rate holds on average.
    EXPECT_EQ("true", Eval("SetFrameRateLimit(60)"));
    s_sleeps.clear();
    s_sleptMs = 0;
    runFrames(61, 0);
    EXPECT_NEAR(1000.0, s_sleptMs, 1.0) << s_sleeps.size() << " sleeps";
    // Frames whose work takes longer than a period are not held back, nor hurried after.
    s_sleeps.clear();
    runFrames(5, 25);
    EXPECT_TRUE(s_sleeps.empty());
    runFrames(2, 0);
    ASSERT_FALSE(s_sleeps.empty());
    EXPECT_NEAR(16.7, s_sleeps.back(), 0.5) << "the next frame waits its whole period";

    EXPECT_EQ("true", Eval("SetFrameRateLimit(0)"));
    s_sleeps.clear();
    runFrames(3, 0);
    EXPECT_TRUE(s_sleeps.empty());
}

} // namespace

// Interrupting a script that does not return, in the started engine: the interrupt comes from a
// quit signal raised inside the script (as a player's Ctrl-C lands while it runs), from the
// script host's request, or from the window's close waiting in SDL's queue.

#include "core/Input.h"
#include "script/ScriptInterrupt.h"
#include "script/ScriptSystem.h"
#include "support/WorldTest.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <lua.hpp>

#include <csignal>
#include <string>

namespace {

int RaiseTerm(lua_State*)
{
    std::raise(SIGTERM);
    return 0;
}

int Request(lua_State*)
{
    ScriptInterrupt::Request();
    return 0;
}

int PushClose(lua_State*)
{
    SDL_Event event{};
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);
    return 0;
}

class ScriptInterruptTest : public test::CWorldTest
{
protected:
    void SetUp() override
    {
        test::CWorldTest::SetUp();
        CScriptSystem& script = CScriptSystem::Get();
        script.RegisterFunction("RaiseTerm", RaiseTerm);
        script.RegisterFunction("Request", Request);
        script.RegisterFunction("PushClose", PushClose);
    }
    // Calls the global function F as the engine calls an event function; what CallFunction
    // answered, and the console's lines.
    static int CallF(std::string* console)
    {
        testing::internal::CaptureStdout();
        const int result = CScriptSystem::Get().CallFunction("F", {});
        *console = testing::internal::GetCapturedStdout();
        return result;
    }
};

TEST_F(ScriptInterruptTest, AStuckScriptFailsWithInterruptedAndNothingRunsAfterIt)
{
    struct SCase
    {
        const char* what;
        const char* code;
        bool quits = false; // a quit signal and the window's close end the frame loop as well
    };
    const SCase cases[] = {
        {"a quit signal", "function F() RaiseTerm() while true do end end", true},
        {"a request before a loop of calls", "function F() Request() while true do local t = {} end end"},
        {"a loop that catches every error",
         "function F() Request() while true do pcall(function() while true do end end) end end"},
        {"an error handler that goes on",
         "function F() Request() while true do xpcall(function() while true do end end, function() return 1 end) end end"},
        {"a loop inside a coroutine", "function F() local co = coroutine.wrap(function() Request() while true do end end) co() end"},
        {"a coroutine whose error resume catches",
         "function F() local co = coroutine.create(function() Request() while true do end end)\n"
         "while true do coroutine.resume(co) end end"},
        {"the window's close", "function F() PushClose() while true do end end", true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        ASSERT_EQ("", Run(c.code));
        ASSERT_EQ("", Run("ran = false function G() ran = true end"));
        std::string console;
        EXPECT_EQ(-1, CallF(&console));
        EXPECT_NE(std::string::npos, console.find("Script error: ")) << console;
        EXPECT_NE(std::string::npos, console.find(": interrupted\nstack traceback:")) << console;
        EXPECT_TRUE(ScriptInterrupt::WasRequested());
        EXPECT_EQ(c.quits, CInput::Get().IsQuitRequested());

        // The game is ending: later calls are skipped, without an error.
        EXPECT_EQ(0, CScriptSystem::Get().CallFunction("G", {}));
        EXPECT_EQ("false", Eval("ran"));
    }
}

TEST_F(ScriptInterruptTest, AQuitSignalLetsACallThatEndsSoonEndWithoutAnError)
{
    // As a Ctrl-C or SIGTERM lands in the middle of a frame's event: the event goes on to its end.
    ASSERT_EQ("", Run("function F() RaiseTerm() local n = 0 for i = 1, 200000 do n = n + i end done = n end"));
    std::string console;
    EXPECT_EQ(0, CallF(&console)) << console;
    EXPECT_EQ(std::string::npos, console.find("interrupted")) << console;
    EXPECT_EQ("20000100000", Eval("string.format('%d', done)"));
    EXPECT_TRUE(CInput::Get().IsQuitRequested()) << "the game still ends";
}

TEST_F(ScriptInterruptTest, WithoutAnInterruptScriptsRunLongAndTheQueueKeepsItsEvents)
{
    // A call of about half a second, several looks at SDL's queue long: the queue's key press is
    // still there for the frame's poll, and nothing is interrupted.
    ASSERT_EQ("", Run(
                      "function F() local t = os.clock() + 0.5 while os.clock() < t do end return 'done' end"));
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_a;
    ASSERT_EQ(0, SDL_PushEvent(&key));
    std::string console;
    EXPECT_EQ(0, CallF(&console)) << console;
    EXPECT_FALSE(ScriptInterrupt::WasRequested());
    EXPECT_FALSE(CInput::Get().IsQuitRequested());
    ASSERT_EQ(0, CInput::Get().Poll());
    ASSERT_EQ(1u, CInput::Get().GetKeyEvents().size());
    EXPECT_EQ(SDLK_a, CInput::Get().GetKeyEvents()[0].key);
}

} // namespace

#include "core/Log.h"
#include "core/Timer.h"
#include "script/EntityStore.h"
#include "script/ScriptError.h"
#include "script/ScriptSystem.h"
#include "script/ScriptableEntity.h"
#include "script/ScriptableEntityFunctions.h"
#include "support/ScriptTest.h"
#include "support/TempDir.h"
#include "vfs/FileSystem.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using S = CScriptSystem;

// Counts the times text occurs in haystack.
int Count(const std::string& haystack, const std::string& text)
{
    int count = 0;
    for (std::size_t at = haystack.find(text); at != std::string::npos; at = haystack.find(text, at + 1))
        ++count;
    return count;
}

class CTarget : public CScriptableEntityTarget
{
};

// A started script host writing a fresh log, with engine functions that do what loaders do:
// Load(name) warns "Unable to open NAME"; Sum(a, b, c) reads three numbers; Call(name) calls the
// global function name as the engine calls event functions.
class ScriptErrorTest : public test::CScriptTest
{
protected:
    void SetUp() override
    {
        CLog::Get().Open();
        test::CScriptTest::SetUp();
        RegisterScriptableEntityFunctions();
        CTimer::Get().Update(0);
        S::Get().RegisterFunction("Load", [](lua_State* L) {
            CLog::Get().Warning(std::string("Unable to open ") + S::GetString(L, -1));
            return 0;
        });
        S::Get().RegisterFunction("Sum", [](lua_State* L) {
            S::PushNumber(L, S::GetNumber(L, -3) + S::GetNumber(L, -2) + float(S::GetInteger(L, -1)));
            return 1;
        });
        S::Get().RegisterFunction("Call", [](lua_State* L) {
            S::Get().CallFunction(S::GetString(L, -1), std::span<const SScriptArgument>());
            CLog::Get().Warning("after the call");
            return 0;
        });
        S::Get().RegisterFunction("Refuse", [](lua_State* L) {
            S::WarnRefused(L, "Refuse", "no reason");
            return 0;
        });
        S::Get().RegisterFunction("Target", [](lua_State* L) {
            m_targets.push_back(std::make_unique<CTarget>());
            S::PushHandle(L, m_targets.back().get());
            return 1;
        });
    }
    void TearDown() override
    {
        test::CScriptTest::TearDown();
        m_targets.clear();
        CLog::Get().Close();
        CTimer::Get().Update(0);
    }

    // Runs code with the console captured; what it printed.
    std::string Console(const std::string& code)
    {
        testing::internal::CaptureStdout();
        EXPECT_EQ("", Run(code)) << code;
        return testing::internal::GetCapturedStdout();
    }

    // The functions the interpreter's registry holds.
    int RegistrySize()
    {
        int size = 0;
        lua_pushnil(L());
        while (lua_next(L(), LUA_REGISTRYINDEX) != 0) {
            size += lua_isfunction(L(), -1) ? 1 : 0;
            lua_pop(L(), 1);
        }
        return size;
    }

    static inline std::vector<std::unique_ptr<CTarget>> m_targets;
    test::CTempDir m_dir;
};

TEST_F(ScriptErrorTest, WarningsAScriptCausedNameItsLine)
{
    test::WriteFile("data/enemies.lua", "local enemies = {}\nfunction enemies.spawn() Load('robot.ozm') end\nreturn enemies\n");
    test::WriteFile("data/level.lua", "\nLoad('level.ozm')\n");
    const std::string app = std::filesystem::read_symlink("/proc/self/exe").string();
    testing::internal::CaptureStdout();
    ASSERT_EQ(0, CFileSystem::Get().Init(app.c_str()));
    testing::internal::GetCapturedStdout();
    ASSERT_EQ("", Run("function Event() Load('event.ozm') end"));

    struct Case
    {
        const char* code;
        const char* console; // the whole of it
    };
    const Case cases[] = {
        {"x = 1\nLoad('piller.ozm')", "WARNING: test:2: Unable to open piller.ozm\n"},
        {"require('enemies').spawn()", "WARNING: enemies.lua:2: Unable to open robot.ozm\n"},
        {"dofile('level.lua')", "WARNING: level.lua:2: Unable to open level.ozm\n"},
        {"pcall(Load, 'caught.ozm')", "WARNING: test:1: Unable to open caught.ozm\n"},
        // An engine function calling a script: each warning names the line that caused it, and
        // the engine's own warnings outside any script call name none.
        {"\n\nCall('Event')", "WARNING: test:1: Unable to open event.ozm\nWARNING: test:3: after the call\n"},
        // A refusal keeps naming its line at its end, once.
        {"\nRefuse()", "WARNING: Refuse: no reason (test:2)\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.console, Console(c.code)) << c.code;
    testing::internal::CaptureStdout();
    CLog::Get().Warning("outside");
    EXPECT_EQ("WARNING: outside\n", testing::internal::GetCapturedStdout());
    CFileSystem::Get().Shutdown();
}

TEST_F(ScriptErrorTest, AStringThatIsNoNumberCountsAsZeroWithOneWarningPerCall)
{
    struct Case
    {
        const char* code;
        const char* answer;
        int warnings;
    };
    const Case cases[] = {
        {"Sum(1, '2', ' 3 ')", "6", 0},
        {"Sum(1, 'two', 3)", "4", 1},
        {"Sum('a', 'b', 'c')", "0", 1},
        {"Sum(1, nil, {})", "1", 0}, // not strings: they count as 0 as they always did
        {"Sum('x', 1, 1) + Sum('y', 1, 1)", "4", 2},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(c.answer, Eval(c.code)) << c.code;
        const std::string console = testing::internal::GetCapturedStdout();
        EXPECT_EQ(c.warnings, Count(console, "WARNING: test:1: Sum: \"")) << c.code << "\n" << console;
        EXPECT_EQ(c.warnings, Count(console, "WARNING: ")) << c.code << "\n" << console;
    }
    EXPECT_EQ("WARNING: test:1: Sum: \"two\" is not a number; it counts as 0\n", Console("Sum(1, 'two', 3)"));
}

TEST_F(ScriptErrorTest, ScriptErrorsGoToTheLogWithATracebackNamingTheFunctionTheEngineCalled)
{
    ASSERT_EQ("", Run("function Hit(e)\n  error('no ' .. 'hit')\nend\n"
                      "e = CreateScriptableEntity()\n"
                      "SetScriptableEntityEventFunction(e, 'OnFire', 'Hit')\n"
                      "SetScriptableEntityEventFunction(e, 'OnDetonate', function(e)\n  local t\n  return t.x\nend)"));
    lua_getglobal(L(), "e");
    CScriptableEntity* entity = S::GetEntity(L(), -1);
    lua_pop(L(), 1);
    ASSERT_NE(nullptr, entity);

    struct Case
    {
        const char* fire;
        const char* console;
    };
    const Case cases[] = {
        {"OnFire",
         "ERROR: Script error: test:2: no hit\nstack traceback:\n\ttest:2: in \"OnFire\" event function 'Hit'\n"
         "WARNING: Unable to run script function Hit\n"},
        {"OnDetonate",
         "ERROR: Script error: test:8: attempt to index local 't' (a nil value)\nstack traceback:\n"
         "\ttest:8: in \"OnDetonate\" event function <test:6>\n"
         "WARNING: Unable to run script function <test:6>\n"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        entity->FireEvent(c.fire);
        EXPECT_EQ(c.console, testing::internal::GetCapturedStdout());
        // A later call takes the short way (the function's name kept, one protected call): the
        // same text, so it is counted as a repeat of the first.
        testing::internal::CaptureStdout();
        entity->FireEvent(c.fire);
        FlushScriptErrorRepeats();
        const std::string firstLine(c.console, 0, std::string(c.console).find('\n'));
        EXPECT_EQ(firstLine + " \u2026 repeated 1 time\n", testing::internal::GetCapturedStdout());
    }
    testing::internal::CaptureStdout();
    const SScriptArgument argument = SScriptArgument::Number(0.5);
    S::Get().CallFunction("Hit", {&argument, 1}, "frame function");
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("\ttest:2: in frame function 'Hit'\n"));

    const std::string log = test::ReadFile("log.html");
    EXPECT_NE(std::string::npos, log.find("<font color=\"red\"><b>ERROR:</b> Script error: test:2: no hit<br>\n"
                                          "stack traceback:<br>\n&nbsp;&nbsp;&nbsp;&nbsp;test:2: in &quot;OnFire&quot; "
                                          "event function 'Hit' </font><br>"))
        << log;
}

TEST_F(ScriptErrorTest, AnErrorThatRepeatsEveryFrameIsCountedEveryFiveSeconds)
{
    ASSERT_EQ("", Run("frames = 0\nfunction Broken(dt)\n  frames = frames + 1\n"
                      "  if frames > 600 and frames <= 660 then return end\n"
                      "  error('broken')\nend"));
    // 22 seconds at 50 frames a second; the error pauses for 1.2 s at 12 s, which is not long
    // enough to be forgotten, then stops at 18 s.
    testing::internal::CaptureStdout();
    for (int frame = 1; frame <= 1100; ++frame) {
        CTimer::Get().Update(std::uint32_t(frame * 20));
        ReportDueScriptErrorRepeats();
        if (frame <= 900)
            S::Get().CallFunction("Broken", std::span<const SScriptArgument>(), "frame function");
    }
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_EQ(1, Count(console, "ERROR: Script error: test:5: broken\nstack traceback:\n")) << console;
    EXPECT_EQ(1, Count(console, "WARNING: Unable to run script function Broken\n")) << console;
    // The first report at 0.02 s; the once-a-frame check counts at 5.02 s (frames 2 to 250),
    // 10.02 s (250), 15.02 s (190: the pause left out), and the last 150 at 20.02 s.
    EXPECT_EQ("ERROR: Script error: test:5: broken \u2026 repeated 249 times\n"
              "ERROR: Script error: test:5: broken \u2026 repeated 250 times\n"
              "ERROR: Script error: test:5: broken \u2026 repeated 190 times\n"
              "ERROR: Script error: test:5: broken \u2026 repeated 150 times\n",
              console.substr(console.find("ERROR: Script error: test:5: broken \u2026")))
        << console;
    EXPECT_EQ(4, Count(test::ReadFile("log.html"), "\u2026 repeated "));

    // Quiet for a whole interval: the next one is reported in full again; and what is still being
    // counted when the engine stops is written then.
    testing::internal::CaptureStdout();
    for (int frame = 0; frame < 3; ++frame) {
        CTimer::Get().Update(std::uint32_t(40000 + frame * 20));
        S::Get().CallFunction("Broken", std::span<const SScriptArgument>(), "frame function");
    }
    S::Get().Shutdown();
    const std::string later = testing::internal::GetCapturedStdout();
    EXPECT_EQ(1, Count(later, "ERROR: Script error: test:5: broken\n")) << later;
    EXPECT_EQ(1, Count(later, "ERROR: Script error: test:5: broken \u2026 repeated 2 times\n")) << later;

    // Errors that differ are each reported in full.
    ASSERT_EQ(0, S::Get().Init());
    ASSERT_EQ("", Run("n = 0\nfunction Counting() n = n + 1; error('call ' .. n) end"));
    testing::internal::CaptureStdout();
    for (int call = 0; call < 100; ++call)
        S::Get().CallFunction("Counting", std::span<const SScriptArgument>());
    const std::string differing = testing::internal::GetCapturedStdout();
    EXPECT_EQ(100, Count(differing, "ERROR: Script error: test:2: call ")) << differing;
    EXPECT_EQ(0, Count(differing, "repeated")) << differing;
}

TEST_F(ScriptErrorTest, EventsBoundToFunctionsRunAndAreReleased)
{
    ASSERT_EQ("", Run("calls = 0\n"
                      "t = Target(); e = CreateScriptableEntity(); AttachScriptableEntityToTarget(e, t)\n"
                      "do local bonus = 10\n"
                      "  SetScriptableEntityEventFunction(e, 'OnFire', function(entity)\n"
                      "    calls = calls + bonus; seen = entity == e end)\n"
                      "end"));
    CScriptableEntity* entity = m_targets.back()->GetEntity();
    ASSERT_NE(nullptr, entity);
    // Nothing but the binding holds the function.
    lua_gc(L(), LUA_GCCOLLECT, 0);
    entity->FireEvent("OnFire");
    EXPECT_EQ("10", Eval("calls"));
    EXPECT_EQ("true", Eval("seen"));

    // Binding again keeps the first binding, warns, and keeps nothing of the new function.
    const int before = RegistrySize();
    testing::internal::CaptureStdout();
    ASSERT_EQ("", Run("for i = 1, 500 do\n"
                      "  assert(SetScriptableEntityEventFunction(e, 'OnFire', function() calls = -1 end))\n"
                      "end"));
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_EQ(500, Count(console, "WARNING: test:2: SetScriptableEntityEventFunction: \"OnFire\" is already "
                                  "bound to <test:4>; the first binding stays\n"))
        << console.substr(0, 300);
    lua_gc(L(), LUA_GCCOLLECT, 0);
    EXPECT_EQ(before, RegistrySize());
    entity->FireEvent("OnFire");
    EXPECT_EQ("20", Eval("calls"));

    // Entities that go take their functions with them.
    CEntityStore::Get().Sweep();
    ASSERT_EQ("", Run("for i = 1, 200 do\n"
                      "  local x = CreateScriptableEntity()\n"
                      "  SetScriptableEntityEventFunction(x, 'OnThink', function() return i end)\n"
                      "end\n"
                      "collectgarbage()"));
    CEntityStore::Get().Sweep();
    EXPECT_EQ(before, RegistrySize());
    // A binding outlives nothing: the interpreter closes with the entity still bound, and a new one
    // starts empty.
    S::Get().Shutdown();
    ASSERT_EQ(0, S::Get().Init());
    m_targets.clear();
}

TEST_F(ScriptErrorTest, BindingMistakesAreWarnedAboutAndTheAnswerStays)
{
    ASSERT_EQ("", Run("e = CreateScriptableEntity()\nSetScriptableEntityEventFunction(e, 'OnThink', 'Think')"));
    struct Case
    {
        const char* code;
        const char* answer;
        const char* console;
    };
    const Case cases[] = {
        {"SetScriptableEntityEventFunction(e, 'OnFire', 'Fire')", "true", ""},
        {"SetScriptableEntityEventFunction(e, 'OnHit', 'Hit')", "true",
         "WARNING: test:1: SetScriptableEntityEventFunction: the engine never raises an event named \"OnHit\" "
         "(only \"OnThink\", \"OnFire\" and \"OnDetonate\")\n"},
        {"SetScriptableEntityEventFunction(e, 'onthink', 'Think')", "true",
         "WARNING: test:1: SetScriptableEntityEventFunction: the engine never raises an event named \"onthink\" "
         "(only \"OnThink\", \"OnFire\" and \"OnDetonate\")\n"},
        {"SetScriptableEntityEventFunction(e, 'OnThink', 'Other')", "true",
         "WARNING: test:1: SetScriptableEntityEventFunction: \"OnThink\" is already bound to Think; the first "
         "binding stays\n"},
        {"SetScriptableEntityEventFunction(e, 'OnDetonate', {})", "false", ""},
        {"SetScriptableEntityEventFunction(nil, 'OnDetonate', print)", "false", ""},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(c.answer, Eval(c.code)) << c.code;
        EXPECT_EQ(c.console, testing::internal::GetCapturedStdout()) << c.code;
    }
    lua_getglobal(L(), "e");
    const CScriptableEntity* entity = S::GetEntity(L(), -1);
    lua_pop(L(), 1);
    ASSERT_NE(nullptr, entity);
    EXPECT_EQ("Think", *entity->GetEventFunction("OnThink"));
}

} // namespace

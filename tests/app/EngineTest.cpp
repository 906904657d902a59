/*
 * Starts and stops the whole engine inside the test process and checks what is up at each stage.
 * Some tests call the start, RunFrame and ShutdownEngine themselves; others hand a complete
 * argument list to velmar::main and read its console output and result. The script system,
 * PhysicsFS and SDL are shared by the whole process, so a test that leaves one running would
 * disturb the next; ExpectStopped checks for that. Each test makes its temporary folder before it
 * writes or reads files by relative path.
 */
#include "app/Engine.h"
#include "core/Log.h"
#include "core/Timer.h"
#include "render/GUI.h"
#include "render/GUILabel.h"
#include "script/ScriptSystem.h"
#include "support/LogChecks.h"
#include "support/TempDir.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <physfs.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>

namespace {

// The full path of the running test binary, read from the link Linux keeps for each process. It
// stands in for argv[0].
std::string AppPath()
{
    return std::filesystem::read_symlink("/proc/self/exe").string();
}

// SDL copies the event into its queue, so the local variable may go out of scope. Call this after
// the engine has started SDL. A failed ASSERT here leaves only this helper, not the test that
// called it.
void PushQuit()
{
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(0, SDL_PushEvent(&quit));
}

// Everything the engine starts is down again.
void ExpectStopped()
{
    EXPECT_EQ(nullptr, CScriptSystem::Get().GetState());
    EXPECT_EQ(0, PHYSFS_isInit());
    EXPECT_EQ(0u, SDL_WasInit(SDL_INIT_VIDEO));
}

TEST(EngineTest, QuitInTheFirstPollEndsTheLoopAndShutsDown)
{
    test::CTempDir dir;
    test::WriteFile("data/startup.lua", "started = true\n");
    const std::string app = AppPath();

    ASSERT_EQ(0, velmar::InitEngine(app.c_str()));
    EXPECT_NE(nullptr, CScriptSystem::Get().GetState());
    EXPECT_NE(0, PHYSFS_isInit());
    EXPECT_NE(0u, SDL_WasInit(SDL_INIT_VIDEO));
    ASSERT_EQ(0, CScriptSystem::Get().RunStartupScript());

    // Two frames without a quit event must answer 0, which shows that the -1 below comes from the
    // event and not from the frame count.
    EXPECT_EQ(0, velmar::RunFrame());
    EXPECT_EQ(0, velmar::RunFrame());
    PushQuit();
    EXPECT_EQ(-1, velmar::RunFrame());

    EXPECT_EQ(0, velmar::ShutdownEngine());
    ExpectStopped();
}

// No startup script is written or run here: the frame loop has to see the quit without one.
TEST(EngineTest, QuitBeforeAnyFrameRan)
{
    test::CTempDir dir;
    const std::string app = AppPath();
    ASSERT_EQ(0, velmar::InitEngine(app.c_str()));
    PushQuit();
    EXPECT_EQ(-1, velmar::RunFrame());
    velmar::ShutdownEngine();
    ExpectStopped();
}

TEST(EngineTest, MissingStartupScriptEndsTheRunBeforeTheFirstFrame)
{
    test::CTempDir dir;
    std::string app = AppPath();
    // Shaped like the argv of a real program, with a null after the last argument. The strings
    // must be writable, hence data() on a non-const string.
    char* argv[] = {app.data(), nullptr};

    testing::internal::CaptureStdout();
    EXPECT_EQ(1, velmar::main(1, argv));
    const std::string console = testing::internal::GetCapturedStdout();

    EXPECT_NE(std::string::npos, console.find("WARNING: Unable to open startup.lua\n"));
    EXPECT_NE(std::string::npos, console.find("ERROR: Unable to run startup script!\n"));
    const std::string log = test::ReadFile("log.html");
    EXPECT_NE(std::string::npos,
              log.find("<font color=\"red\"><b>ERROR:</b> Unable to run startup script! </font><br>\n"));
    // After the failure only the eight shut-down steps are logged, a line each: no frame ran.
    const std::size_t failure = log.find("Unable to run startup script!");
    ASSERT_NE(std::string::npos, failure);
    // Cuts the log just after the line break that ends the failure's line, so what remains starts
    // with the first line logged after it.
    const std::string after = log.substr(log.find('\n', failure) + 1);
    EXPECT_EQ("", test::ShutDownInOrder(after)) << after;
    // Counting the lines as well catches an extra line among the shut-down steps.
    EXPECT_EQ(8, std::count(after.begin(), after.end(), '\n')) << after;
    ExpectStopped();
}

// The test starts PhysicsFS first, so the engine's own start of it fails, and neither the script
// system nor SDL video may be up afterwards.
TEST(EngineTest, FailingFileSystemStartsNothingElse)
{
    test::CTempDir dir;
    std::string app = AppPath();
    char* argv[] = {app.data(), nullptr};
    // A second start of the virtual file system fails.
    ASSERT_NE(0, PHYSFS_init(app.c_str()));

    testing::internal::CaptureStdout();
    EXPECT_EQ(1, velmar::main(1, argv));
    const std::string console = testing::internal::GetCapturedStdout();

    EXPECT_NE(std::string::npos, console.find("ERROR: Unable to initialize Physfs! "));
    EXPECT_NE(std::string::npos, console.find("ERROR: Unable to initialize!\n"));
    EXPECT_EQ(nullptr, CScriptSystem::Get().GetState());
    EXPECT_EQ(0u, SDL_WasInit(SDL_INIT_VIDEO));
    // Undoes the test's own start, since PhysicsFS left running would make the next InitEngine
    // fail in the same way.
    PHYSFS_deinit();
}

TEST(EngineTest, FailingStartupScriptStopsTheRun)
{
    struct Case
    {
        const char* script;
        const char* console; // what a script author needs to see
    };
    const Case cases[] = {
        {"x = = 1\n", "ERROR: Unable to run startup script: startup.lua:1: unexpected symbol near '='\n"},
        {"made = true\nerror('boom')\n", "Script error: startup.lua:2: boom\n"},
        {"\nCreateScriptableEntity(1)\n",
         "Script error: startup.lua:2: CreateScriptableEntity: wrong number of arguments (1 given)\n"
         "stack traceback:\n\tstartup.lua:2: in main chunk\n"},
    };
    // Each case is a full run in a fresh folder, and the check at its end makes sure the next one
    // starts from a stopped engine.
    for (const Case& c : cases) {
        test::CTempDir dir;
        test::WriteFile("data/startup.lua", c.script);
        std::string app = AppPath();
        char* argv[] = {app.data(), nullptr};

        testing::internal::CaptureStdout();
        EXPECT_EQ(1, velmar::main(1, argv)) << c.script;
        const std::string console = testing::internal::GetCapturedStdout();
        EXPECT_NE(std::string::npos, console.find(c.console)) << console;
        EXPECT_NE(std::string::npos, console.find("ERROR: Unable to run startup script!\n"));
        ExpectStopped();
    }
}

// The time in milliseconds that the test's clock reports. It lives outside the test because the
// clock function captures nothing.
std::uint32_t s_now = 0;

// The frame-rate label reads as the stream output of the rate ("FPS: 62.5", "FPS: inf"), whatever
// the frame time; the label is written in place, frame after frame.
TEST(EngineTest, FrameRateLabelReadsAsTheRatePrinted)
{
    test::CTempDir dir;
    test::WriteFile("data/startup.lua", "");
    const std::string app = AppPath();
    ASSERT_EQ(0, velmar::StartEngine(app.c_str()));
    CTimer::Get().SetClock([] { return s_now; });
    // Looked up once and read after each frame, so the widget must stay the same object until the
    // shutdown.
    const auto* label = dynamic_cast<const CGUI_Label*>(CGUI::Get().FindWidget("txtFPS"));
    ASSERT_NE(nullptr, label);

    // Milliseconds between frames: 0 (two frames in one tick), short and long frames, rates with
    // six or more significant digits, and a rate below one.
    const std::uint32_t steps[] = {0, 16, 3, 7, 1, 33, 0, 1234, 17, 70001, 9};
    s_now = 5000;
    for (const std::uint32_t step : steps) {
        s_now += step;
        ASSERT_EQ(0, velmar::RunFrame());
        // The expected text comes from the timer's own rate, so this checks the formatting and not
        // the rate itself. A stream prints six significant digits by default: a 16 ms step reads
        // 62.5, a 7 ms step 142.857.
        std::ostringstream expected;
        expected << "FPS: " << CTimer::Get().GetFPS();
        EXPECT_EQ(expected.str(), label->m_text) << step << " ms";
    }
    // Takes the test's clock away again, so that later tests do not run on a time that stands
    // still.
    CTimer::Get().SetClock(nullptr);
    velmar::ShutdownEngine();
    ExpectStopped();
}

} // namespace

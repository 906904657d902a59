// The real velmar binary, started in a folder of its own.

#include "support/ModelFiles.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::vector<std::string> kEnvironment = {"SDL_VIDEODRIVER=dummy"};

TEST(BinaryTest, RunsStartupScriptAndQuitsOnSigtermOrSigint)
{
    for (const int signal : {SIGTERM, SIGINT}) {
        test::CTempDir dir;
        test::WriteFile("data/startup.lua", "print('hello from the startup script')\n");

        bool sent = false;
        const test::SProcessResult result = test::RunUntilOutput(
            VELMAR_BINARY, kEnvironment, "hello from the startup script\n", signal, std::chrono::seconds(20), &sent);

        EXPECT_TRUE(sent) << result.output;
        EXPECT_FALSE(result.timedOut) << "signal " << signal;
        EXPECT_TRUE(result.exited);
        EXPECT_EQ(0, result.status);
        EXPECT_NE(std::string::npos, test::ReadFile("log.html").find("Version: 0.0.4<p>"));
    }
}

TEST(BinaryTest, WithoutStartupScriptItStopsWithStatusZero)
{
    test::CTempDir dir;
    // Bad data on the way must not matter either.
    test::WriteFile("data/broken.pk3", "this is not a zip archive");
    test::WriteFile("data/empty.pk3", "");

    const test::SProcessResult result = test::RunProcess(VELMAR_BINARY, {}, kEnvironment, std::chrono::seconds(20));

    EXPECT_FALSE(result.timedOut);
    EXPECT_TRUE(result.exited) << result.output;
    EXPECT_EQ(0, result.status);
    EXPECT_NE(std::string::npos, result.output.find("ERROR: Unable to run startup script!\n")) << result.output;
    EXPECT_NE(std::string::npos, test::ReadFile("log.html").find("Unable to run startup script!"));
}

// A game whose one character thinks every frame: it prints "thought K", has the log name frame K
// ("Loading material tickK.tga"; log.html is written line by line as it goes), then works for a
// while (well below what makes a stalled script's lines go out), so that most of each frame
// passes with its lines still held when the console writes once a frame. think is the body of
// the thinking function after the print.
void WriteThinkingGame(const std::string& think)
{
    test::WriteBoxMesh("data/post.obj", {{"body", {0, 0, 0}, {1, 1, 1}}});
    test::WriteModelDefinition("data/post.ozm", "post.obj",
                               "<sphere_body name='only' mass='2' radius='1'>"
                               "<sphere_geom name='g' subgroup='body' radius='1'/></sphere_body>");
    test::WriteFile("data/startup.lua", "LoadModel('post.ozm')\n"
                                        "local npc = CreateNPC('post.ozm')\n"
                                        "local mind = CreateScriptableEntity()\n"
                                        "AttachScriptableEntityToTarget(mind, npc)\n"
                                        "SetScriptableEntityEventFunction(mind, 'OnThink', 'Think')\n"
                                        "frames = 0\n"
                                        "function Think(e)\n"
                                        "  frames = frames + 1\n"
                                        "  print('thought ' .. frames)\n" +
                                            think +
                                            "end\n"
                                            "print('set up')\n");
}

const std::string kLoggedFrameAndWork = "  LoadMaterial('tick' .. frames .. '.tga')\n"
                                        "  local n = 0 for i = 1, 2000000 do n = n + i end\n";

// The last frame log.html names; 0 for none.
int LastLoggedFrame()
{
    const std::string log = test::ReadFile("log.html");
    const std::string name = "Loading material tick";
    int last = 0;
    for (std::size_t at = log.find(name); at != std::string::npos; at = log.find(name, at + 1))
        last = std::max(last, std::atoi(log.c_str() + at + name.size()));
    return last;
}

TEST(BinaryTest, LinesPrintedBeforeAStallReachAPipeWhileTheProcessStillRuns)
{
    const struct
    {
        const char* what;
        std::string startup; // written as data/startup.lua unless empty
        std::string think;   // for the thinking game, the thinking function's body after its print
        const char* marker;
    } cases[] = {
        {"start-up script stuck in a loop", "print('before the loop')\nwhile true do end\n", "", "before the loop\n"},
        {"first frame stuck in an event", "", "  while true do end\n", "set up\n"},
    };
    for (const auto& c : cases) {
        test::CTempDir dir;
        if (c.startup.empty())
            WriteThinkingGame(c.think);
        else
            test::WriteFile("data/startup.lua", c.startup);
        // SIGKILL ends it at once, whatever the script does.
        bool sent = false;
        const test::SProcessResult result =
            test::RunUntilOutput(VELMAR_BINARY, kEnvironment, c.marker, SIGKILL, std::chrono::seconds(20), &sent);
        EXPECT_TRUE(sent) << c.what << ":\n" << result.output;
        EXPECT_EQ(SIGKILL, result.signal) << c.what;
    }
}

// Runs the thinking game (kLoggedFrameAndWork) and sends signal a few milliseconds after the
// third frame's line shows, well inside a frame's work.
struct SKilledInAFrame
{
    test::SProcessResult result;
    bool sent = false;
    bool held = false; // the last frame the log names had not reached the output when the signal was sent
    int lastLogged = 0;
};

SKilledInAFrame KillInAFrame(bool terminal, int signal)
{
    test::CTempDir dir;
    WriteThinkingGame(kLoggedFrameAndWork);
    SKilledInAFrame run;
    std::string seenWhenSent;
    const auto killer = [&](const std::string& output) {
        if (run.sent || output.find("thought 3\n") == std::string::npos)
            return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        run.sent = true;
        seenWhenSent = output;
        return signal;
    };
    const auto start = terminal ? test::RunProcessOnTerminal : test::RunProcess;
    run.result = start(VELMAR_BINARY, {}, kEnvironment, std::chrono::seconds(30), killer);
    run.lastLogged = LastLoggedFrame();
    run.held = seenWhenSent.find("thought " + std::to_string(run.lastLogged) + "\n") == std::string::npos;
    return run;
}

// Killed in the middle of a frame, on a pipe by a fault and on a terminal by SIGKILL, which cannot
// be caught: the output has every line the process printed up to the last frame the log names.
TEST(BinaryTest, APipeKeepsItsLinesThroughAFaultAndATerminalGetsEachLineAsItComes)
{
    const struct
    {
        bool terminal;
        int signal;
    } cases[] = {
        {false, SIGSEGV}, {false, SIGBUS}, {false, SIGFPE}, {false, SIGILL}, {false, SIGABRT}, {true, SIGKILL},
    };
    for (const auto& c : cases) {
        const std::string name = std::string(c.terminal ? "terminal, " : "pipe, ") + strsignal(c.signal);
        SKilledInAFrame run = KillInAFrame(c.terminal, c.signal);
        // A process held up on a busy machine may not have reached its next frame's lines yet:
        // such a run shows nothing, and is made again.
        for (int again = 0; !c.terminal && run.sent && !run.held && again < 3; ++again)
            run = KillInAFrame(c.terminal, c.signal);
        const test::SProcessResult& result = run.result;

        ASSERT_TRUE(run.sent) << name << ":\n" << result.output;
        ASSERT_GE(run.lastLogged, 3) << name;
        if (!c.terminal) {
            ASSERT_TRUE(run.held) << name << ": the signal always came after the frame's lines were written";
        }
        for (int frame = 1; frame <= run.lastLogged; ++frame)
            EXPECT_NE(std::string::npos, result.output.find("thought " + std::to_string(frame) + "\n"))
                << name << ": frame " << frame << " of " << run.lastLogged << " logged";
        // The sanitizers report the processor's faults themselves, and end with a failure status.
        EXPECT_TRUE(result.signal == c.signal ||
                    (result.exited && result.status != 0 && result.output.find("Sanitizer") != std::string::npos))
            << name << ": " << result.output.substr(result.output.size() > 2000 ? result.output.size() - 2000 : 0);
    }
}

} // namespace

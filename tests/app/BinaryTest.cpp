// The real velmar binary, started in a folder of its own.

#include "support/ModelFiles.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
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

TEST(BinaryTest, WithoutStartupScriptItCannotStartAndSaysWhereItLooked)
{
    test::CTempDir dir;
    // Bad data on the way must not matter either.
    test::WriteFile("data/broken.pk3", "this is not a zip archive");
    test::WriteFile("data/empty.pk3", "");

    const test::SProcessResult result = test::RunProcess(VELMAR_BINARY, {}, kEnvironment, std::chrono::seconds(20));

    EXPECT_FALSE(result.timedOut);
    EXPECT_TRUE(result.exited) << result.output;
    EXPECT_EQ(1, result.status);
    EXPECT_NE(std::string::npos, result.output.find("ERROR: Unable to run startup script!\n")) << result.output;
    EXPECT_NE(std::string::npos, result.output.find("no startup.lua in " + dir.Path().string() + " (looked for " + dir.Path().string() +
                                                    "/startup.lua"))
        << result.output;
    EXPECT_NE(std::string::npos, test::ReadFile("log.html").find("Unable to run startup script!"));
}

// The binary's run with its standard error kept apart (in the file "stderr.txt" of the working
// folder); ends it with SIGTERM once its output holds marker, when marker is given.
struct SSeparatedRun
{
    test::SProcessResult result; // output: standard output alone
    std::string errors;
};

SSeparatedRun RunSeparated(const std::vector<std::string>& args, const std::vector<std::string>& environment,
                           const std::string& marker = "")
{
    std::vector<std::string> shellArgs = {"-c", "exec \"$0\" \"$@\" 2>stderr.txt", VELMAR_BINARY};
    shellArgs.insert(shellArgs.end(), args.begin(), args.end());
    SSeparatedRun run;
    bool sent = false;
    run.result = test::RunProcess("/bin/sh", shellArgs, environment, std::chrono::seconds(20),
                                  [&](const std::string& output) {
                                      if (marker.empty() || sent || output.find(marker) == std::string::npos)
                                          return 0;
                                      sent = true;
                                      return int(SIGTERM);
                                  });
    run.errors = test::ReadFile("stderr.txt");
    return run;
}

// Counts the frames of the first second of play under the script's own limit of 1000 a second.
const std::string kCountFrames = "SetFrameRateLimit(1000)\nframes = 0\n"
                                 "function F()\n"
                                 "  frames = frames + 1\n"
                                 "  start = start or GetTime()\n"
                                 "  if GetTime() - start >= 1 then print('frames in a second ' .. frames) SetFrameFunction(nil) end\n"
                                 "end\n"
                                 "SetFrameFunction('F')\n";

// Each option and each way a run ends, with its exit status and what goes to which stream.
TEST(BinaryTest, OptionsAndExitStatuses)
{
    const std::vector<std::string> noDisplay = {"SDL_VIDEODRIVER=", "DISPLAY="};
    const struct
    {
        const char* what;
        std::vector<std::string> args;
        std::string startup; // data/startup.lua unless empty
        std::vector<std::string> environment;
        int status;
        std::string out;       // standard output holds it
        std::string err;       // standard error holds it ("" : standard error is empty)
        std::string notOut;    // standard output never holds it
        std::string marker;    // SIGTERM once standard output holds it
        int minFrames = 0, maxFrames = 0; // frames of the first second, printed by kCountFrames
    } cases[] = {
        {"help", {"--help"}, "", kEnvironment, 0, "Usage: velmar [OPTION]... [GAME_FOLDER]\n", "", "velmar:", ""},
        {"version", {"--version"}, "", kEnvironment, 0, "velmar 0.0.4\n", "", "Usage", ""},
        {"unknown option", {"--bogus", "--help"}, "", kEnvironment, 2, "", "velmar: unknown option --bogus\nUsage: ", "Usage", ""},
        {"fps not a number", {"--fps", "fast"}, "", kEnvironment, 2, "", "velmar: --fps takes 0 (no limit) or a number", "Usage", ""},
        {"fps negative", {"--fps", "-2"}, "", kEnvironment, 2, "", "not \"-2\"\nUsage: ", "", ""},
        {"fps missing", {"--fps"}, "", kEnvironment, 2, "", "velmar: --fps needs a number", "", ""},
        {"missing folder", {"no-such-game"}, "", kEnvironment, 2, "", "velmar: no game folder \"no-such-game\"\nUsage: ", "", ""},
        {"folder is a file", {"data/startup.lua"}, "print('x')", kEnvironment, 2, "", "velmar: no game folder", "", ""},
        {"error in startup.lua", {}, "print('before')\nerror('it broke')\n", kEnvironment, 1,
         "Script error: startup.lua:2: it broke", "velmar: the game cannot start: startup.lua in ", "", ""},
        {"no X display", {}, "print('never')\n", noDisplay, 1, "Unable to start video: no X display",
         "velmar: the game cannot start in ", "never", ""},
        {"quiet", {"--quiet"}, "print('script says hi')\nLoadMaterial('missing.tga')\nLoadModel('nothing.ozm')\n",
         kEnvironment, 0, "WARNING: startup.lua:2: Unable to open missing.tga", "", "Loading model!", "script says hi\n"},
        {"not quiet", {}, "print('script says hi')\nLoadModel('nothing.ozm')\n", kEnvironment, 0,
         "Loading model!", "", "", "script says hi\n"},
        {"fps", {"--fps", "10"}, kCountFrames, kEnvironment, 0, "frames in a second ", "", "", "frames in a second ", 1, 20},
        {"the script's own limit", {}, kCountFrames, kEnvironment, 0, "frames in a second ", "", "", "frames in a second ", 40, 0},
    };
    for (const auto& c : cases) {
        test::CTempDir dir;
        if (!c.startup.empty())
            test::WriteFile("data/startup.lua", c.startup);
        const SSeparatedRun run = RunSeparated(c.args, c.environment, c.marker);
        const std::string& out = run.result.output;
        EXPECT_FALSE(run.result.timedOut) << c.what;
        EXPECT_TRUE(run.result.exited) << c.what;
        EXPECT_EQ(c.status, run.result.status) << c.what << "\n" << out << run.errors;
        EXPECT_NE(std::string::npos, out.find(c.out)) << c.what << ":\n" << out;
        if (c.err.empty()) {
            EXPECT_EQ("", run.errors) << c.what;
        } else {
            EXPECT_NE(std::string::npos, run.errors.find(c.err)) << c.what << ":\n" << run.errors;
        }
        if (!c.notOut.empty()) {
            EXPECT_EQ(std::string::npos, out.find(c.notOut)) << c.what << ":\n" << out;
        }
        if (c.status == 1) {
            EXPECT_NE(std::string::npos, run.errors.find(dir.Path().string())) << "names the folder: " << run.errors;
            EXPECT_EQ(1u, std::count(run.errors.begin(), run.errors.end(), '\n')) << "one line: " << run.errors;
        }
        if (std::string(c.what) == "quiet") {
            EXPECT_EQ(std::string::npos, out.find("Shutting down the terrain")) << out;
            const std::string log = test::ReadFile("log.html");
            EXPECT_NE(std::string::npos, log.find("Loading model!")) << "the engine's lines go to the log";
            EXPECT_NE(std::string::npos, log.find("Shutting down the terrain"));
        }
        if (c.minFrames > 0) {
            const std::size_t at = out.find("frames in a second ");
            const int frames = at == std::string::npos ? 0 : std::atoi(out.c_str() + at + 19);
            EXPECT_GE(frames, c.minFrames) << c.what;
            if (c.maxFrames > 0) {
                EXPECT_LE(frames, c.maxFrames) << c.what << ": the command line's limit wins over the script's own";
            }
        }
    }
}

// The game folder on the command line is the working folder of the run: its data/, its
// startup.lua, its log.html; the title of the window names it.
TEST(BinaryTest, RunsTheGameInTheFolderItIsGiven)
{
    test::CTempDir dir;
    test::WriteFile("my game/data/startup.lua", "print(dofile('more.lua'))\nprint(SetWindowTitle(7))\n");
    test::WriteFile("my game/data/more.lua", "return 'more from the game folder'\n");
    const SSeparatedRun run = RunSeparated({"my game"}, kEnvironment, "more from the game folder\n");
    EXPECT_EQ(0, run.result.status) << run.result.output << run.errors;
    EXPECT_NE(std::string::npos, run.result.output.find("SetWindowTitle: the title must be a string, got number"))
        << run.result.output;
    EXPECT_NE(std::string::npos, test::ReadFile("my game/log.html").find("Closing the log"));
    EXPECT_FALSE(std::filesystem::exists("log.html"));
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

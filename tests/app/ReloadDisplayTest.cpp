// The real velmar binary reloading its game as an author uses it, through an X server of its own:
// F5 pressed with xdotool after startup.lua was rewritten, and --watch noticing the change alone.

#include "support/SharedOutput.h"
#include "support/TempDir.h"
#include "support/VirtualScreen.h"
#include "support/WorldTest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <csignal>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A game that says which version of it runs and names the keys it is given; it also ticks on the
// console now and then, so that the test's runner hears from it and can end it.
std::string Game(const std::string& version)
{
    return "SetVideoMode(160, 120, 32)\n"
           "print('running " + version + "')\n"
           "SetKeyFunction(function(key, down) if down then print('" + version + " key ' .. key) end end)\n"
           "SetFrameFunction(function() frames = (frames or 0) + 1 if frames % 20 == 0 then print('tick') end end)\n";
}

// Runs velmar with args in the working folder while author does its part, then ends it as a
// window manager's close would; what it printed.
std::string PlayWhile(const test::CVirtualScreen& screen, const std::vector<std::string>& args,
                      const std::function<void(test::CSharedOutput&)>& author)
{
    test::CSharedOutput output;
    std::atomic<bool> done{false};
    std::thread thread([&] {
        author(output);
        done = true;
    });
    const test::SProcessResult result =
        test::RunProcess(VELMAR_BINARY, args, {screen.DisplayVariable()}, 30s, [&](const std::string& all) {
            output.Set(all);
            return done ? SIGTERM : 0;
        });
    done = true;
    thread.join();
    EXPECT_TRUE(result.exited && result.status == 0) << result.output;
    return result.output;
}

TEST(ReloadDisplayTest, F5ReloadsTheRewrittenGameAndWatchReloadsByItself)
{
    test::CVirtualScreen screen(320, 240);
    ASSERT_TRUE(screen.IsRunning()) << "Xvfb did not start";
    test::CTempDir dir;
    test::CopyDefaultFont();

    test::WriteFile("startup.lua", Game("first"));
    const std::string pressed = PlayWhile(screen, {}, [&](test::CSharedOutput& output) {
        if (!output.WaitFor("running first"))
            return;
        screen.Xdotool({"mousemove", "80", "60"});
        test::WriteFile("startup.lua", Game("second"));
        screen.Xdotool({"key", "F5"});
        if (output.WaitFor("running second"))
            screen.Xdotool({"key", "a"});
        output.WaitFor("second key a");
    });
    EXPECT_NE(std::string::npos, pressed.find("running second")) << pressed;
    EXPECT_NE(std::string::npos, pressed.find("second key a")) << "the new run's key function" << pressed;
    EXPECT_EQ(std::string::npos, pressed.find("key f5")) << "F5 is the engine's" << pressed;
    EXPECT_EQ(std::string::npos, pressed.find("first key a")) << "the old run's key function is gone" << pressed;

    test::WriteFile("startup.lua", Game("first"));
    const std::string watched = PlayWhile(screen, {"--watch"}, [&](test::CSharedOutput& output) {
        if (!output.WaitFor("running first"))
            return;
        test::WriteFile("startup.lua", Game("third"));
        output.WaitFor("running third");
    });
    EXPECT_NE(std::string::npos, watched.find("running third")) << watched;
}

} // namespace

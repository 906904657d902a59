// The real velmar binary on an X server of its own: the starter game of --new runs at once and
// draws its world; the window's title (read with xprop) and full screen (read from the screen).

#include "support/ImageWriter.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/VirtualScreen.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

std::uint32_t Red(std::uint32_t c) { return (c >> 16) & 0xff; }
std::uint32_t Green(std::uint32_t c) { return (c >> 8) & 0xff; }
std::uint32_t Blue(std::uint32_t c) { return c & 0xff; }

// The window's title as xprop reads it from the window named name; empty when there is none.
std::string TitleOfWindowNamed(const test::CVirtualScreen& screen, const std::string& name)
{
    const test::SProcessResult result =
        test::RunProcess("/usr/bin/xprop", {"-name", name, "WM_NAME"}, {screen.DisplayVariable()}, 10s);
    return result.status == 0 ? result.output : "";
}

// Runs velmar with args on screen; at each marker line of its output, calls the look that goes
// with it (the game waits for nothing: it goes on running meanwhile), and after the last one ends
// it with SIGTERM.
test::SProcessResult PlayAndLook(const test::CVirtualScreen& screen, const std::vector<std::string>& args,
                                 const std::vector<std::pair<std::string, std::function<void()>>>& looks)
{
    std::size_t next = 0;
    return test::RunProcess(VELMAR_BINARY, args, {screen.DisplayVariable()}, 60s, [&](const std::string& output) {
        while (next < looks.size() && output.find(looks[next].first) != std::string::npos)
            looks[next++].second();
        return next == looks.size() ? SIGTERM : 0;
    });
}

TEST(CommandLineDisplayTest, ANewGameRunsAtOnceAndShowsItsWorld)
{
    test::CTempDir dir;
    test::CVirtualScreen screen(1024, 768);
    ASSERT_TRUE(screen.IsRunning());

    const test::SProcessResult made = test::RunProcess(VELMAR_BINARY, {"--new", "first"}, {}, 30s);
    ASSERT_EQ(0, made.status) << made.output;
    const std::string readme = test::ReadFile("first/README");
    EXPECT_EQ(3, std::count(readme.begin(), readme.end(), '\n')) << readme;
    EXPECT_NE(std::string::npos, readme.find("velmar first")) << readme;
    const std::string script = test::ReadFile("first/startup.lua");
    for (const char* call : {"SetVideoMode", "LoadTerrainHeightmap", "CreatePlayerCharacter", "CreateDooDad",
                             "CreateRangedWeapon"})
        EXPECT_NE(std::string::npos, script.find(call)) << call;

    std::vector<std::uint32_t> frame;
    std::string title;
    const test::SProcessResult played = PlayAndLook(screen, {"first"}, {{"Your first game is running", [&] {
        std::this_thread::sleep_for(1500ms);
        frame = screen.ReadPixels();
        title = TitleOfWindowNamed(screen, "Velmar: first");
    }}});
    EXPECT_EQ(0, played.status) << played.output;
    // Every file of the game is there, and the font is the engine's own (the build tree keeps it
    // where an install does).
    EXPECT_EQ(std::string::npos, played.output.find("WARNING")) << played.output;
    EXPECT_NE(std::string::npos, title.find("WM_NAME(STRING) = \"Velmar: first\"")) << title;

    // The window (800 x 600 at the top-left corner): sky above, grass below, the crate ahead.
    ASSERT_EQ(std::size_t(1024 * 768), frame.size());
    const auto at = [&](int x, int y) { return frame[std::size_t(y) * 1024 + std::size_t(x)]; };
    const std::uint32_t sky = at(400, 30), grass = at(400, 560);
    EXPECT_TRUE(Blue(sky) > 200 && Blue(sky) > Red(sky)) << std::hex << sky;
    EXPECT_TRUE(Green(grass) > Red(grass) + 30 && Green(grass) > Blue(grass) + 30) << std::hex << grass;
    int crate = 0;
    for (int y = 260; y < 340; ++y)
        for (int x = 340; x < 460; ++x)
            if (const std::uint32_t c = at(x, y); Red(c) > Green(c) + 15 && Green(c) > Blue(c) + 10)
                ++crate;
    EXPECT_GT(crate, 50) << "the crate's wood ahead of the player";

    // A second --new into the same folder is refused and leaves the game as it was.
    const test::SProcessResult again = test::RunProcess(VELMAR_BINARY, {"--new", "first"}, {}, 30s);
    EXPECT_EQ(1, again.status);
    EXPECT_NE(std::string::npos, again.output.find("velmar: no new game written in \"first\": the folder is not empty"))
        << again.output;
    EXPECT_EQ(script, test::ReadFile("first/startup.lua"));
}

// A game that shows nothing but its window's clear colour: windowed at the top-left corner of the
// screen, in full screen in the middle of a black screen (SDL centres a mode smaller than the
// screen). Xvfb keeps the pointer at the very middle: the test looks beside it. Two seconds in,
// it switches to full screen and renames its window, with SetFullscreen and SetWindowTitle.
TEST(CommandLineDisplayTest, FullScreenAndTheTitleFromTheCommandLineAndFromTheScript)
{
    test::CTempDir dir;
    test::WriteFile("game/startup.lua", "SetVideoMode(160, 120, 32)\n"
                                        "SetFrameRateLimit(20)\n"
                                        "local n = 0\n"
                                        "function F()\n"
                                        "  n = n + 1\n"
                                        "  if n == 10 then print('looking') end\n"
                                        "  if n == 40 then print(SetFullscreen(true), SetWindowTitle('Renamed')) end\n"
                                        "  if n == 60 then print('switched') end\n"
                                        "end\n"
                                        "SetFrameFunction('F')\n");
    const auto window = [](std::uint32_t c) { return c == 0xb2cce6; };
    for (const bool fullscreen : {false, true}) {
        test::CVirtualScreen screen(640, 480);
        ASSERT_TRUE(screen.IsRunning());
        std::vector<std::uint32_t> before, after;
        std::string titleBefore, titleAfter;
        std::vector<std::string> args = {"game"};
        if (fullscreen)
            args.insert(args.begin(), "--fullscreen");
        const test::SProcessResult played = PlayAndLook(screen, args, {
            {"looking", [&] { before = screen.ReadPixels(); titleBefore = TitleOfWindowNamed(screen, "Velmar: game"); }},
            {"switched", [&] { after = screen.ReadPixels(); titleAfter = TitleOfWindowNamed(screen, "Renamed"); }},
        });
        EXPECT_EQ(0, played.status) << played.output;
        EXPECT_NE(std::string::npos, played.output.find("true\ttrue\n")) << played.output;
        EXPECT_NE(std::string::npos, titleBefore.find("\"Velmar: game\"")) << titleBefore;
        EXPECT_NE(std::string::npos, titleAfter.find("\"Renamed\"")) << titleAfter;
        ASSERT_EQ(std::size_t(640 * 480), before.size());
        ASSERT_EQ(std::size_t(640 * 480), after.size());
        const auto centre = [](const std::vector<std::uint32_t>& p) { return p[200 * 640 + 260]; };
        const auto corner = [](const std::vector<std::uint32_t>& p) { return p[10 * 640 + 10]; };
        EXPECT_EQ(!fullscreen, window(corner(before))) << std::hex << corner(before);
        EXPECT_EQ(fullscreen, window(centre(before))) << std::hex << centre(before);
        EXPECT_TRUE(window(centre(after))) << "full screen, and still drawing: " << std::hex << centre(after);
        EXPECT_FALSE(window(corner(after))) << std::hex << corner(after);
    }
}

} // namespace

// The real velmar binary played through an X server of its own with xdotool: the pointer held
// by the built-in mouse look, let go with Escape, and stuck scripts that a quit signal still stops.

#include "support/CharacterFiles.h"
#include "support/ImageWriter.h"
#include "support/LogChecks.h"
#include "support/SharedOutput.h"
#include "support/TempDir.h"
#include "support/VirtualScreen.h"
#include "support/WorldTest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// An 800 by 600 window with a player on flat ground, the engine's own controls on.
const std::string kPlayerGame = R"(
SetVideoMode(800, 600, 32)
LoadTerrainHeightmap('flat.tga')
SetTerrainMaterial('checker.tga')
LoadModel('hero.oz3')
player = CreatePlayerCharacter('hero.oz3')
SetPosition(player, 1280, 1.2, 1280)
SetPlayerObject(player)
)";

void WritePlayerGame(const std::string& more)
{
    test::CopyDefaultFont();
    test::WriteFile("data/flat.tga", test::RawTgaBytes(257, 257, 32, [](int, int) { return 0u; }));
    test::WriteTgaImage("data/checker.tga", 64, 64, [](int x, int y) { return ((x / 8 + y / 8) % 2) ? 0xd0d0d0u : 0x305030u; });
    test::WritePlayerCharacter("hero", md3::StandardAnimations(2, 10), 2);
    test::WriteFile("data/startup.lua", kPlayerGame + more);
}

// The number after the last "turned " that comes after the first `from` characters of output,
// once one has; waits up to 5 s. NaN when none came.
double NextTurn(test::CSharedOutput& output, std::size_t from)
{
    double turned = std::nan("");
    output.WaitUntil([&](const std::string& text) {
        const std::size_t at = text.rfind("\nturned ");
        double value = 0;
        if (at != std::string::npos && at + 1 >= from && text.find('\n', at + 1) != std::string::npos &&
            std::sscanf(text.c_str() + at, "\nturned %lf", &value) == 1) {
            turned = value;
            return true;
        }
        return false;
    });
    return turned;
}

// Where xdotool finds the pointer: x, or -1 when it could not say.
int PointerX(const test::CVirtualScreen& screen)
{
    const test::SProcessResult result =
        test::RunProcess("/usr/bin/xdotool", {"getmouselocation"}, {screen.DisplayVariable()}, 10s);
    int x = -1, y = -1;
    return std::sscanf(result.output.c_str(), "x:%d y:%d", &x, &y) == 2 ? x : -1;
}

// A rightward move of `pixels` as a mouse makes it: small steps, a few milliseconds apart.
void MoveRight(const test::CVirtualScreen& screen, int pixels)
{
    std::vector<std::string> steps;
    for (int moved = 0; moved < pixels; moved += 20)
        for (const char* word : {"mousemove_relative", "--", "20", "0", "sleep", "0.02"})
            steps.emplace_back(word);
    screen.Xdotool(steps);
}

TEST(MouseGrabDisplayTest, ThreeMovesOf300PixelsTurnNineRadiansAndEscapeLetsThePointerGo)
{
    test::CVirtualScreen screen(1280, 1024);
    ASSERT_TRUE(screen.IsRunning()) << "Xvfb did not start";
    test::CTempDir dir;
    // The heading summed frame by frame, so that turns past a half circle add up.
    WritePlayerGame(R"(
local last, turned, frames = nil, 0, 0
function OnFrame()
  local f = GetForward(player)
  local a = math.atan2(f[3], f[1])
  if last then
    local d = a - last
    if d > math.pi then d = d - 2 * math.pi elseif d < -math.pi then d = d + 2 * math.pi end
    turned = turned + d
  end
  last = a
  frames = frames + 1
  if frames % 5 == 0 then print(string.format('turned %.4f', turned)) end
end
SetFrameFunction('OnFrame')
)");

    test::CSharedOutput output;
    std::atomic<bool> done{false};
    double settled = NAN, afterMoves = NAN, beforeFreeMove = NAN, afterFreeMove = NAN, afterClick = NAN;
    int heldX = -1, freeX = -1, retakenX = -1;
    std::thread player([&] {
        for (int i = 0; i < 300 && output.Get().find("\nturned ") == std::string::npos; ++i)
            std::this_thread::sleep_for(50ms);
        std::this_thread::sleep_for(1500ms); // the player settles on the ground
        settled = NextTurn(output, output.Get().size());
        for (int move = 0; move < 3; ++move) {
            MoveRight(screen, 300);
            std::this_thread::sleep_for(300ms);
        }
        afterMoves = NextTurn(output, output.Get().size());

        // Held, the pointer cannot leave the window; let go, it can, and moving it turns nothing.
        screen.Xdotool({"mousemove", "1200", "900"});
        heldX = PointerX(screen);
        screen.Xdotool({"key", "Escape"});
        std::this_thread::sleep_for(300ms);
        screen.Xdotool({"mousemove", "1200", "900"});
        freeX = PointerX(screen);
        screen.Xdotool({"mousemove", "300", "300"});
        std::this_thread::sleep_for(300ms);
        beforeFreeMove = NextTurn(output, output.Get().size());
        MoveRight(screen, 200);
        std::this_thread::sleep_for(300ms);
        afterFreeMove = NextTurn(output, output.Get().size());

        // A click in the window takes it back.
        screen.Xdotool({"click", "1"});
        std::this_thread::sleep_for(300ms);
        screen.Xdotool({"mousemove", "1200", "900"});
        retakenX = PointerX(screen);
        afterClick = NextTurn(output, output.Get().size());
        done = true;
    });
    const test::SProcessResult result =
        test::RunProcess(VELMAR_BINARY, {}, {screen.DisplayVariable()}, 90s, [&](const std::string& all) {
            output.Set(all);
            return done ? SIGTERM : 0;
        });
    done = true;
    player.join();

    EXPECT_TRUE(result.exited && result.status == 0) << result.output.substr(0, 4000);
    ASSERT_FALSE(std::isnan(settled) || std::isnan(afterMoves)) << result.output.substr(0, 4000);
    // The built-in look yaws by 1/100 radian a pixel: 900 pixels, 9 radians, however far the
    // pointer would have gone past the window's edge.
    EXPECT_NEAR(9.0, std::abs(afterMoves - settled), 0.3) << result.output.substr(0, 4000);
    EXPECT_GE(heldX, 0);
    EXPECT_LT(heldX, 800) << "held in the window";
    EXPECT_EQ(1200, freeX) << "let go by Escape";
    EXPECT_NEAR(beforeFreeMove, afterFreeMove, 0.05) << "a free pointer turns nothing";
    EXPECT_GE(retakenX, 0);
    EXPECT_LT(retakenX, 800) << "taken back by a click";
    EXPECT_FALSE(std::isnan(afterClick));
}

// A script stuck in a loop, in each place a game's script runs, stopped by SIGTERM (as a window
// manager's close of a hung program sends it): the error "interrupted", then the shut-down in
// order and status 0, all within 3 seconds.
TEST(MouseGrabDisplayTest, AStuckScriptStopsOnSigterm)
{
    const struct
    {
        const char* what;
        const char* script;
        bool pressKey;
    } cases[] = {
        {"start-up script", "print('stuck') while true do end\n", false},
        {"event function",
         "guard = CreateNPC('hero.oz3') SetPosition(guard, 1290, 1.2, 1280)\n"
         "mind = CreateScriptableEntity() AttachScriptableEntityToTarget(mind, guard)\n"
         "SetScriptableEntityEventFunction(mind, 'OnThink', 'Think')\n"
         "function Think(e) print('stuck') while true do end end\n",
         false},
        {"frame function", "function OnFrame() print('stuck') while true do end end SetFrameFunction('OnFrame')\n",
         false},
        {"key function", "function OnKey() print('stuck') while true do end end SetKeyFunction('OnKey') print('ready')\n",
         true},
    };
    test::CVirtualScreen screen(1280, 1024);
    ASSERT_TRUE(screen.IsRunning()) << "Xvfb did not start";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::CTempDir dir;
        WritePlayerGame(c.script);
        std::atomic<bool> ready{false}, pressed{false};
        std::thread presser([&] {
            for (int i = 0; i < 600 && c.pressKey && !ready; ++i)
                std::this_thread::sleep_for(50ms);
            if (c.pressKey && ready) {
                std::this_thread::sleep_for(500ms);
                screen.Xdotool({"key", "k"});
            }
            pressed = true;
        });
        bool sent = false;
        std::chrono::steady_clock::time_point sentAt;
        const test::SProcessResult result =
            test::RunProcess(VELMAR_BINARY, {}, {screen.DisplayVariable()}, 60s, [&](const std::string& all) {
                ready = all.find("ready\n") != std::string::npos;
                if (sent || all.find("stuck\n") == std::string::npos)
                    return 0;
                sent = true;
                sentAt = std::chrono::steady_clock::now();
                return SIGTERM;
            });
        const auto took = std::chrono::steady_clock::now() - sentAt;
        ready = true;
        presser.join();

        ASSERT_TRUE(sent) << result.output.substr(0, 4000);
        EXPECT_LT(took, 3s);
        EXPECT_TRUE(result.exited && result.status == 0) << result.output.substr(0, 4000);
        EXPECT_NE(std::string::npos, result.output.find(": interrupted\nstack traceback:")) << result.output;
        const std::string log = test::ReadFile("log.html");
        EXPECT_NE(std::string::npos, log.find("interrupted")) << "the error in the log as well";
        EXPECT_EQ("", test::ShutDownInOrder(log)) << log;
    }
}

} // namespace

// The real velmar binary played through an X server of its own: keys and the
// mouse come from xdotool, as from a player, and the screen is read back.

#include "support/CharacterFiles.h"
#include "support/ImageWriter.h"
#include "support/ModelFiles.h"
#include "support/TempDir.h"
#include "support/VirtualScreen.h"
#include "support/WorldTest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <sstream>
#include <thread>

namespace {

using namespace std::chrono_literals;

// The startup script's SetVideoMode repeats this size as literals and the pointer is centred at
// 160, 120, so a new size has to be entered in all three places.
constexpr int kWidth = 320, kHeight = 240;

// The test follows the game through two printed lines, 'fired' and 'pos x y z'. The reports hang
// on an NPC because a player character is not among the thinkers.
const char* const kStartup = R"(
SetVideoMode(320, 240, 32)
LoadTerrainHeightmap('flat.tga')
SetTerrainMaterial('checker.tga')
LoadModel('hero.oz3')
player = CreatePlayerCharacter('hero.oz3')
SetPosition(player, 1280, 1.2, 1280)
SetPlayerObject(player)
function Fired(e) print('fired') end
pe = CreateScriptableEntity()
AttachScriptableEntityToTarget(pe, player)
SetScriptableEntityEventFunction(pe, 'OnFire', 'Fired')

-- A character far away whose thoughts report the player's position now and then.
LoadModel('ticker.ozm')
ticker = CreateNPC('ticker.ozm')
SetPosition(ticker, 100, 2, 100)
ticks = 0
function Tick(e)
  ticks = ticks + 1
  if ticks % 5 == 0 then
    local p = GetPosition(player)
    print('pos ' .. p[1] .. ' ' .. p[2] .. ' ' .. p[3])
  end
end
te = CreateScriptableEntity()
AttachScriptableEntityToTarget(te, ticker)
SetScriptableEntityEventFunction(te, 'OnThink', 'Tick')
)";

// The last position the game printed, or nothing yet.
bool LastPosition(const std::string& output, float* x, float* z)
{
    // Searching from the end finds the newest report. Without one, the npos check stops the
    // expression before the offset is used; a line with fewer than three numbers also gives false,
    // though x may be written by then.
    const std::size_t at = output.rfind("pos ");
    float y = 0;
    return at != std::string::npos && std::sscanf(output.c_str() + at, "pos %f %f %f", x, &y, z) == 3;
}

// How many pixels differ between two screens, outside the frame-rate label's corner.
int Changed(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b)
{
    int changed = 0;
    // Both vectors must hold 320 * 240 = 76800 pixels in row order, since no size is checked here.
    // The corner left out is 121 by 41 pixels.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if ((y > 40 || x > 120) && a[std::size_t(y) * kWidth + x] != b[std::size_t(y) * kWidth + x])
                ++changed;
    return changed;
}

// Two threads share the work: the helper presses keys and records what it saw, while this one runs
// the game and collects its output. The fatal assertions stand before the helper starts or after
// it is joined, because returning with a joinable std::thread would terminate the program.
TEST(PlayDisplayTest, ArrowKeyMovesMouseTurnsAndSpaceFires)
{
    test::CVirtualScreen screen(kWidth, kHeight);
    ASSERT_TRUE(screen.IsRunning()) << "Xvfb did not start";
    test::CTempDir dir;
    test::CopyDefaultFont();
    test::WriteFile("data/flat.tga", test::RawTgaBytes(257, 257, 32, [](int, int) { return 0u; }));
    // Contrasting squares of 8 pixels make a turn visible in the pixel count; on evenly coloured
    // ground the view could turn with hardly a pixel changing.
    test::WriteTgaImage("data/checker.tga", 256, 256,
                        [](int x, int y) { return ((x / 8 + y / 8) % 2) ? 0xd0d0d0u : 0x305030u; });
    test::WritePlayerCharacter("hero", md3::StandardAnimations(2, 10), 2);
    test::WriteBoxMesh("data/ticker.obj", {{"body", {0, 0, 0}, {0.5f, 0.5f, 0.5f}}});
    test::WriteModelDefinition("data/ticker.ozm", "ticker.obj",
                               "<box_body name='b' mass='1' x='1' y='1' z='1'><box_geom name='g' subgroup='body' "
                               "size_x='1' size_y='1' size_z='1'/></box_body>");
    test::WriteFile("data/startup.lua", kStartup);

    // Guards output, which the process callback replaces while the helper thread reads it.
    std::mutex mutex;
    std::string output;
    std::atomic<bool> done{false};
    // Returns a copy, so callers search the text without holding the lock.
    const auto seen = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        return output;
    };
    const auto positionNow = [&](float* x, float* z) {
        // A fresh report: wait for the next line after this moment.
        const std::size_t before = seen().size();
        // Waits at most 100 * 50 ms = 5 seconds; after that the last known position is parsed
        // instead.
        for (int i = 0; i < 100 && seen().size() == before; ++i)
            std::this_thread::sleep_for(50ms);
        return LastPosition(seen(), x, z);
    };

    // Written by the helper thread and read here after join(), which orders the accesses, so these
    // need no lock.
    bool started = false, moved = false, turned = false;
    float startX = 0, startZ = 0, endX = 0, endZ = 0;
    int still = -1, turning = -1;
    std::thread player([&] {
        // Gives the game up to 300 * 50 ms = 15 seconds to start. If it fails, the input is
        // skipped but done is still set, so the process gets its signal.
        for (int i = 0; i < 300 && seen().find("pos ") == std::string::npos; ++i)
            std::this_thread::sleep_for(50ms);
        started = seen().find("pos ") != std::string::npos;
        if (started) {
            screen.Xdotool({"mousemove", "160", "120"});
            std::this_thread::sleep_for(1500ms); // the player settles on the ground
            // Holding the up arrow runs the player.
            positionNow(&startX, &startZ);
            screen.Xdotool({"keydown", "Up"});
            std::this_thread::sleep_for(1500ms);
            screen.Xdotool({"keyup", "Up"});
            moved = positionNow(&endX, &endZ);
            std::this_thread::sleep_for(1000ms);

            // Standing still the view stays; moving the mouse turns it.
            const auto first = screen.ReadPixels();
            // The first pair of screens, with no input in between, measures the picture's own
            // unrest; the second pair is compared with the same count.
            std::this_thread::sleep_for(500ms);
            const auto second = screen.ReadPixels();
            // The "--" ends xdotool's options, so that a negative offset would not be taken for
            // one.
            screen.Xdotool({"mousemove_relative", "--", "60", "0"});
            std::this_thread::sleep_for(800ms);
            const auto third = screen.ReadPixels();
            turned = !first.empty() && !third.empty();
            if (turned) {
                still = Changed(first, second);
                turning = Changed(second, third);
            }

            // Holding space fires.
            screen.Xdotool({"keydown", "space"});
            std::this_thread::sleep_for(500ms);
            screen.Xdotool({"keyup", "space"});
            // Leaves time for the printed event to arrive before done ends the game.
            std::this_thread::sleep_for(300ms);
        }
        done = true;
    });

    // The callback receives the whole output so far and answers with the signal to send, or 0 to
    // let the game run on.
    const test::SProcessResult result =
        test::RunProcess(VELMAR_BINARY, {}, {screen.DisplayVariable()}, 90s, [&](const std::string& all) {
            std::lock_guard<std::mutex> lock(mutex);
            output = all;
            return done ? SIGTERM : 0;
        });
    done = true;
    player.join();

    ASSERT_TRUE(started) << "the game never reported a position:\n" << result.output.substr(0, 4000);
    EXPECT_TRUE(result.exited && result.status == 0) << "ended by a quit signal, in order";
    ASSERT_TRUE(moved);
    // Compared as a squared length, so the player must have covered more than one unit on the
    // ground plane.
    const float dx = endX - startX, dz = endZ - startZ;
    EXPECT_GT(dx * dx + dz * dz, 1.0f) << "from (" << startX << ", " << startZ << ") to (" << endX << ", " << endZ
                                      << ")";
    ASSERT_TRUE(turned) << "the screen could not be read";
    // The limits are 1536 pixels for a still view and 7680 for a turned one, a fivefold gap.
    EXPECT_LT(still, kWidth * kHeight / 50) << "the view holds still without input";
    EXPECT_GT(turning, kWidth * kHeight / 10) << "the mouse turned the view";
    EXPECT_NE(std::string::npos, result.output.find("fired\n")) << "space raised the player's OnFire";
    EXPECT_NE(std::string::npos, result.output.find("Firing! forward = ("));
}

} // namespace

// The real velmar binary played through an X server of its own, by a game whose script turned
// the built-in controls off and reads the keys, the buttons and the pointer itself: xdotool
// presses and moves as a player does, and the script prints what it saw.

#include "support/CharacterFiles.h"
#include "support/ImageWriter.h"
#include "support/SharedOutput.h"
#include "support/TempDir.h"
#include "support/VirtualScreen.h"
#include "support/WorldTest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Both games: a player on flat ground, the engine's own controls off; then their own lines.
const std::string kPlayerWithoutControls = R"(
SetVideoMode(320, 240, 32)
LoadTerrainHeightmap('flat.tga')
SetTerrainMaterial('checker.tga')
LoadModel('hero.oz3')
player = CreatePlayerCharacter('hero.oz3')
SetPosition(player, 1280, 1.2, 1280)
SetPlayerObject(player)
SetDefaultControls(false)
)";

const std::string kStartup = kPlayerWithoutControls + R"(
function Fired(e) print('fired') end
pe = CreateScriptableEntity()
AttachScriptableEntityToTarget(pe, player)
SetScriptableEntityEventFunction(pe, 'OnFire', 'Fired')

function OnKey(name, down)
  print('key ' .. name .. ' ' .. tostring(down))
  if name == 't' and down then SetDefaultControls(true) print('controls on') end
end
SetKeyFunction('OnKey')

local held, mx, my, frames = {}, 0, 0, 0
local function Report(what, now)
  if now ~= held[what] then held[what] = now print(what .. ' ' .. tostring(now)) end
end
function OnFrame(dt)
  frames = frames + 1
  Report('held w', IsKeyDown('w'))
  Report('held up', IsKeyDown(273))
  Report('button 1', IsMouseButtonDown(1))
  local dx, dy = GetMouseMotion()
  if dx ~= 0 or dy ~= 0 then mx, my = mx + dx, my + dy print('motion ' .. mx .. ' ' .. my) end
  if frames % 5 == 0 then
    local p, f = GetPosition(player), GetForward(player)
    print(string.format('pos %.3f %.3f forward %.4f %.4f', p[1], p[3], f[1], f[3]))
  end
end
SetFrameFunction('OnFrame')
)";

// Waits for a line of output starting with prefix after the first `from` characters; its rest, or
// "" after 5 s.
std::string WaitForLine(test::CSharedOutput& output, const std::string& prefix, std::size_t from)
{
    std::string rest;
    output.WaitUntil([&](const std::string& text) {
        const std::size_t at = text.find("\n" + prefix, from == 0 ? 0 : from - 1);
        const std::size_t end = at == std::string::npos ? at : text.find('\n', at + 1);
        if (end == std::string::npos)
            return false;
        rest = text.substr(at + 1 + prefix.size(), end - at - 1 - prefix.size());
        return true;
    });
    return rest;
}

// A pose the game printed: "X Z forward FX FZ".
struct SPose
{
    float x = 0, z = 0, fx = 0, fz = 0;
    bool read = false;
};

SPose ParsePose(const std::string& text)
{
    SPose pose;
    pose.read = std::sscanf(text.c_str(), "%f %f forward %f %f", &pose.x, &pose.z, &pose.fx, &pose.fz) == 4;
    return pose;
}

float Distance(const SPose& a, const SPose& b)
{
    return std::hypot(b.x - a.x, b.z - a.z);
}

// The lines of text between `from` and `to` that start with one of prefixes, in order, each
// without its newline.
std::vector<std::string> LinesFrom(const std::string& text, std::size_t from, const std::vector<std::string>& prefixes,
                                   std::size_t to = std::string::npos)
{
    std::vector<std::string> lines;
    std::size_t start = text.rfind('\n', from == 0 ? 0 : from - 1);
    start = start == std::string::npos ? 0 : start + 1;
    while (start < text.size() && start < to) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            break;
        const std::string line = text.substr(start, end - start);
        for (const std::string& prefix : prefixes)
            if (line.rfind(prefix, 0) == 0)
                lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// Runs the game in the working folder until done is set (then with SIGTERM, as a window manager's
// close would), handing its output to output as it comes; sets done when the game ended anyway.
test::SProcessResult RunGame(const test::CVirtualScreen& screen, test::CSharedOutput& output, std::atomic<bool>& done)
{
    const test::SProcessResult result =
        test::RunProcess(VELMAR_BINARY, {}, {screen.DisplayVariable()}, 90s, [&](const std::string& all) {
            output.Set(all);
            return done ? SIGTERM : 0;
        });
    done = true;
    return result;
}

// A game folder in the working folder: flat ground, a player character, and startup.
void WriteGame(const std::string& startup)
{
    test::CopyDefaultFont();
    test::WriteFile("data/flat.tga", test::RawTgaBytes(257, 257, 32, [](int, int) { return 0u; }));
    test::WriteTgaImage("data/checker.tga", 64, 64, [](int x, int y) { return ((x / 8 + y / 8) % 2) ? 0xd0d0d0u : 0x305030u; });
    test::WritePlayerCharacter("hero", md3::StandardAnimations(2, 10), 2);
    test::WriteFile("data/startup.lua", startup);
}

TEST(ScriptedControlsDisplayTest, AGameWithoutTheDefaultControlsSeesKeysButtonsAndMotion)
{
    test::CVirtualScreen screen(320, 240);
    ASSERT_TRUE(screen.IsRunning()) << "Xvfb did not start";
    test::CTempDir dir;
    WriteGame(kStartup);

    test::CSharedOutput output;
    std::atomic<bool> done{false};
    bool started = false;
    std::size_t keysFrom = 0, motionFrom = 0, buttonFrom = 0, upFrom = 0;
    std::string motionBefore, motionAfter;
    SPose settled, afterMotion, afterUp, afterUpWithControls;
    std::thread player([&] {
        for (int i = 0; i < 300 && output.Get().find("\npos ") == std::string::npos; ++i)
            std::this_thread::sleep_for(50ms);
        started = output.Get().find("\npos ") != std::string::npos;
        if (started) {
            screen.Xdotool({"mousemove", "160", "120"});
            std::this_thread::sleep_for(1500ms); // the player settles on the ground

            keysFrom = output.Get().size();
            screen.Xdotool({"keydown", "w"});
            std::this_thread::sleep_for(400ms);
            screen.Xdotool({"keyup", "w"});
            screen.Xdotool({"key", "--delay", "150", "a", "s", "d"});
            std::this_thread::sleep_for(400ms);

            // Motion the script sums; the view stays, mouse look being off.
            motionFrom = output.Get().size();
            settled = ParsePose(WaitForLine(output, "pos ", motionFrom));
            motionBefore = output.Get();
            screen.Xdotool({"mousemove_relative", "--", "40", "-10"});
            std::this_thread::sleep_for(600ms);
            afterMotion = ParsePose(WaitForLine(output, "pos ", output.Get().size()));
            motionAfter = output.Get();

            buttonFrom = output.Get().size();
            screen.Xdotool({"mousedown", "1"});
            std::this_thread::sleep_for(400ms);
            screen.Xdotool({"mouseup", "1"});
            std::this_thread::sleep_for(300ms);

            // The up arrow is only a key now; pressing t gives the engine its controls back.
            upFrom = output.Get().size();
            screen.Xdotool({"keydown", "Up"});
            std::this_thread::sleep_for(1500ms);
            screen.Xdotool({"keyup", "Up"});
            afterUp = ParsePose(WaitForLine(output, "pos ", output.Get().size()));
            screen.Xdotool({"key", "t"});
            std::this_thread::sleep_for(300ms);
            screen.Xdotool({"keydown", "Up"});
            std::this_thread::sleep_for(1500ms);
            screen.Xdotool({"keyup", "Up"});
            afterUpWithControls = ParsePose(WaitForLine(output, "pos ", output.Get().size()));
        }
        done = true;
    });

    const test::SProcessResult result = RunGame(screen, output, done);
    player.join();
    const std::string& out = result.output;

    ASSERT_TRUE(started) << "the game never reported its player:\n" << out.substr(0, 4000);
    EXPECT_TRUE(result.exited && result.status == 0) << "ended by a quit signal, in order";
    EXPECT_EQ(std::string::npos, out.find("Script error")) << out.substr(0, 4000);

    // Every press and release in order; the held key seen while it was held. The key function runs
    // in the input step, before that frame's frame function; a slow frame may read a release and the
    // next press together.
    EXPECT_EQ((std::vector<std::string>{"key w true", "key w false", "key a true", "key a false", "key s true",
                                        "key s false", "key d true", "key d false"}),
              LinesFrom(out, keysFrom, {"key "}, motionFrom));
    const std::vector<std::string> held = LinesFrom(out, keysFrom, {"key w", "held w"}, motionFrom);
    EXPECT_EQ((std::vector<std::string>{"key w true", "held w true", "key w false", "held w false"}), held);
    // The pointer's motion, frame by frame, adds up to the move.
    const std::vector<std::string> before = LinesFrom(motionBefore, 0, {"motion "});
    const std::vector<std::string> after = LinesFrom(motionAfter, 0, {"motion "});
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    ASSERT_FALSE(after.empty());
    if (!before.empty())
        std::sscanf(before.back().c_str(), "motion %d %d", &x0, &y0);
    std::sscanf(after.back().c_str(), "motion %d %d", &x1, &y1);
    EXPECT_EQ(40, x1 - x0);
    EXPECT_EQ(-10, y1 - y0);
    ASSERT_TRUE(settled.read && afterMotion.read);
    EXPECT_NEAR(settled.fx, afterMotion.fx, 1e-3) << "no mouse look";
    EXPECT_NEAR(settled.fz, afterMotion.fz, 1e-3) << "no mouse look";

    EXPECT_EQ((std::vector<std::string>{"button 1 true", "button 1 false"}),
              LinesFrom(out, buttonFrom, {"button 1", "fired"}, upFrom))
        << "the left button is seen and fires nothing";

    EXPECT_EQ((std::vector<std::string>{"key up true", "held up true", "key up false", "held up false", "key t true",
                                        "controls on", "key t false", "key up true", "held up true", "key up false",
                                        "held up false"}),
              LinesFrom(out, upFrom, {"key ", "held up", "controls on"}));
    ASSERT_TRUE(afterUp.read && afterUpWithControls.read);
    EXPECT_LT(Distance(afterMotion, afterUp), 0.2f) << "the up arrow no longer runs the player";
    EXPECT_GT(Distance(afterUp, afterUpWithControls), 1.0f) << "with the controls back it does";
}

// W and S run the player forward and back, A and D turn it, all from the script; the engine's
// own controls are off.
const std::string kWasd = kPlayerWithoutControls + R"(
local frames = 0
function Drive(dt)
  if IsKeyDown('w') then MoveForward(player)
  elseif IsKeyDown('s') then MoveBackward(player)
  else StopMoving(player) end
  if IsKeyDown('a') then Turn(player, dt, 0) end
  if IsKeyDown('d') then Turn(player, -dt, 0) end
  frames = frames + 1
  if frames % 5 == 0 then
    local p, f = GetPosition(player), GetForward(player)
    print(string.format('pos %.3f %.3f forward %.4f %.4f', p[1], p[3], f[1], f[3]))
  end
end
SetFrameFunction('Drive')
)";

TEST(ScriptedControlsDisplayTest, WasdFromAScriptDrivesThePlayer)
{
    test::CVirtualScreen screen(320, 240);
    ASSERT_TRUE(screen.IsRunning()) << "Xvfb did not start";
    test::CTempDir dir;
    WriteGame(kWasd);

    test::CSharedOutput output;
    std::atomic<bool> done{false};
    // The pose before anything is pressed, then after each key was held for a second.
    SPose still, idle, forward, backward, left, right;
    const auto hold = [&](const char* key, SPose* after) {
        screen.Xdotool({"keydown", key});
        std::this_thread::sleep_for(1000ms);
        screen.Xdotool({"keyup", key});
        std::this_thread::sleep_for(500ms); // stopped, and a pose printed after the stop
        *after = ParsePose(WaitForLine(output, "pos ", output.Get().size()));
    };
    std::thread player([&] {
        for (int i = 0; i < 300 && output.Get().find("\npos ") == std::string::npos; ++i)
            std::this_thread::sleep_for(50ms);
        if (output.Get().find("\npos ") != std::string::npos) {
            std::this_thread::sleep_for(1500ms); // the player settles on the ground
            still = ParsePose(WaitForLine(output, "pos ", output.Get().size()));
            std::this_thread::sleep_for(1000ms);
            idle = ParsePose(WaitForLine(output, "pos ", output.Get().size()));
            hold("w", &forward);
            hold("s", &backward);
            hold("a", &left);
            hold("d", &right);
        }
        done = true;
    });
    const test::SProcessResult result = RunGame(screen, output, done);
    player.join();

    ASSERT_TRUE(still.read && idle.read && forward.read && backward.read && left.read && right.read)
        << result.output.substr(0, 4000);
    EXPECT_EQ(std::string::npos, result.output.find("Script error"));
    EXPECT_LT(Distance(still, idle), 0.2f) << "nothing pressed, nothing moves";
    // W runs along the way the player faces; S walks back the other way, at a quarter of the pace.
    const float along = (forward.x - idle.x) * idle.fx + (forward.z - idle.z) * idle.fz;
    EXPECT_GT(along, 1.0f) << "W runs forward";
    EXPECT_NEAR(Distance(idle, forward), along, 0.3f) << "straight ahead";
    const float back = (backward.x - forward.x) * forward.fx + (backward.z - forward.z) * forward.fz;
    EXPECT_LT(back, -0.2f) << "S runs backward (slower than forward)";
    // A turns left, D turns right, neither runs. The angle from a to b about +y (positive turns left,
    // as a positive yaw does).
    const auto turn = [](const SPose& a, const SPose& b) {
        return std::atan2(a.fz * b.fx - a.fx * b.fz, a.fx * b.fx + a.fz * b.fz);
    };
    const float turnedLeft = turn(backward, left), turnedRight = turn(left, right);
    EXPECT_GT(turnedLeft, 0.5f) << "A turns left";
    EXPECT_LT(turnedRight, -0.5f) << "D turns right";
    EXPECT_LT(Distance(backward, right), 0.3f) << "turning is not running";
}

} // namespace

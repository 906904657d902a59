// The demo game as a player meets it: the real velmar binary on the game folder the build
// assembles, on an X server of its own, with keys and the mouse from xdotool and the screen
// read back.

#include "app/Recording.h"
#include "support/LogChecks.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/VirtualScreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <regex>
#include <thread>

namespace {

#ifdef VELMAR_DEMO_GAME_DATA

using namespace std::chrono_literals;

constexpr int kWidth = 800, kHeight = 600;

// The demo's own start-up script, run from the game's data folder, and then a report of the
// player's position every ten of the director's thoughts (the demo keeps the player in a global)
// and of every text the demo puts on a label from then on.
const char* const kReporter = R"(
dofile("data/startup.lua")
local setText = SetLabelText
function SetLabelText(label, text)
  print("label " .. text)
  return setText(label, text)
end
local direct, ticks = Director, 0
function Director(entity)
  direct(entity)
  ticks = ticks + 1
  if ticks % 10 == 0 then
    local p = GetPosition(player)
    print("pos " .. p[1] .. " " .. p[2] .. " " .. p[3])
  end
end
)";

// A copy of the demo's data in the working folder (the game writes log.html beside it), with the
// reporter's startup.lua, which the engine finds before data/startup.lua.
void SetUpGame()
{
    std::filesystem::copy(VELMAR_DEMO_GAME_DATA, "data", std::filesystem::copy_options::recursive);
    test::WriteFile("startup.lua", kReporter);
}

// The demo running on a virtual screen while `play` acts on it; the game gets SIGTERM when play
// returns. Output is shared with play through `seen`.
class CDemoRun
{
public:
    CDemoRun() : m_screen(kWidth, kHeight) {}

    bool ScreenRunning() const { return m_screen.IsRunning(); }
    const test::CVirtualScreen& Screen() const { return m_screen; }

    std::string Seen()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_output;
    }

    // Waits up to seconds for text to appear in the output.
    bool WaitFor(const std::string& text, int seconds)
    {
        for (int i = 0; i < seconds * 20; ++i) {
            if (Seen().find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    // The player's position in the next report after this moment.
    bool PositionNow(float* x, float* z)
    {
        const std::size_t before = Seen().rfind("pos ");
        std::string output;
        for (int i = 0; i < 100 && (output = Seen()).rfind("pos ") == before; ++i)
            std::this_thread::sleep_for(50ms);
        const std::size_t at = output.rfind("pos ");
        float y = 0;
        return at != before && std::sscanf(output.c_str() + at, "pos %f %f %f", x, &y, z) == 3;
    }

    // more: further environment variables for the game ("NAME=value"); args: velmar's arguments.
    test::SProcessResult Run(const std::function<void()>& play, std::chrono::seconds limit,
                             const std::vector<std::string>& more = {}, const std::vector<std::string>& args = {})
    {
        std::vector<std::string> environment = {m_screen.DisplayVariable()};
        environment.insert(environment.end(), more.begin(), more.end());
        std::atomic<bool> done{false};
        std::thread player([&] {
            play();
            done = true;
        });
        const test::SProcessResult result =
            test::RunProcess(VELMAR_BINARY, args, environment, limit, [&](const std::string& all) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_output = all;
                return done ? SIGTERM : 0;
            });
        player.join();
        return result;
    }

private:
    test::CVirtualScreen m_screen;
    std::mutex m_mutex;
    std::string m_output;
};

std::uint8_t Red(std::uint32_t c) { return std::uint8_t(c >> 16); }
std::uint8_t Green(std::uint32_t c) { return std::uint8_t(c >> 8); }
std::uint8_t Blue(std::uint32_t c) { return std::uint8_t(c); }

// How many pixels in the rectangle pass the test.
int Count(const std::vector<std::uint32_t>& screen, int x0, int y0, int x1, int y1,
          const std::function<bool(std::uint32_t)>& test)
{
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            count += test(screen[std::size_t(y) * kWidth + std::size_t(x)]) ? 1 : 0;
    return count;
}

// How many pixels differ between two screens, away from the frame-rate label.
int Changed(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b)
{
    int changed = 0;
    for (int y = 50; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            changed += a[std::size_t(y) * kWidth + std::size_t(x)] != b[std::size_t(y) * kWidth + std::size_t(x)];
    return changed;
}

// The score label's text once the first rocket is away.
constexpr const char* kOneRocketScored = "label Score: 0 hits / 1 rocket ";

// What a player sees first, and what the arrow key, W, the mouse and the space bar do.
TEST(DemoPlayDisplayTest, OpensOnTheArenaAndAnswersTheControls)
{
    test::CTempDir dir;
    SetUpGame();
    CDemoRun game;
    ASSERT_TRUE(game.ScreenRunning()) << "Xvfb did not start";

    bool started = false, moved = false, movedOnW = false, scored = false;
    std::vector<std::uint32_t> opening, still, stillAgain, turned;
    float startX = 0, startZ = 0, endX = 0, endZ = 0, wStartX = 0, wStartZ = 0, wEndX = 0, wEndZ = 0;
    const test::SProcessResult result = game.Run(
        [&] {
            // The demo opens with a moment of wireframe and flat shading, then says go.
            started = game.WaitFor("Velmar demo: go!", 60) && game.WaitFor("pos ", 10);
            if (!started)
                return;
            game.Screen().Xdotool({"mousemove", "400", "300"});
            std::this_thread::sleep_for(1500ms);
            opening = game.Screen().ReadPixels();
            std::this_thread::sleep_for(500ms);
            still = game.Screen().ReadPixels();
            std::this_thread::sleep_for(500ms);
            stillAgain = game.Screen().ReadPixels();
            game.Screen().Xdotool({"mousemove_relative", "--", "120", "0"});
            std::this_thread::sleep_for(1000ms);
            turned = game.Screen().ReadPixels();

            game.PositionNow(&startX, &startZ);
            game.Screen().Xdotool({"keydown", "Up"});
            std::this_thread::sleep_for(1500ms);
            game.Screen().Xdotool({"keyup", "Up"});
            moved = game.PositionNow(&endX, &endZ);
            // Once the player has come to rest, W runs it on the same way, though the engine's own
            // controls stop the player in every frame the arrow is up.
            std::this_thread::sleep_for(500ms);
            game.PositionNow(&wStartX, &wStartZ);
            game.Screen().Xdotool({"keydown", "w"});
            std::this_thread::sleep_for(1500ms);
            game.Screen().Xdotool({"keyup", "w"});
            movedOnW = game.PositionNow(&wEndX, &wEndZ);

            // Back toward the valley, then fire until the score counts a rocket.
            game.Screen().Xdotool({"mousemove_relative", "--", "-120", "0"});
            game.Screen().Xdotool({"keydown", "space"});
            scored = game.WaitFor(kOneRocketScored, 20);
            game.Screen().Xdotool({"keyup", "space"});
        },
        120s);

    ASSERT_TRUE(started) << result.output.substr(0, 4000);
    EXPECT_TRUE(result.exited && result.status == 0);
    const std::string log = test::ReadFile("log.html");
    EXPECT_EQ(std::string::npos, log.find("ERROR:")) << log;
    EXPECT_EQ(std::string::npos, log.find("WARNING:")) << log;
    EXPECT_EQ(std::string::npos, result.output.find("Script error")) << result.output.substr(0, 4000);
    EXPECT_EQ("", test::ShutDownInOrder(log));

    ASSERT_EQ(std::size_t(kWidth * kHeight), opening.size()) << "the screen could not be read";
    ASSERT_EQ(opening.size(), turned.size());
    ASSERT_EQ(opening.size(), stillAgain.size());
    // The frame-rate label, white, in the top-left corner over the sky; the score, gold, in the
    // top-right one.
    EXPECT_GT(Count(opening, 0, 0, 200, 50, [](std::uint32_t c) { return Red(c) > 220 && Green(c) > 220; }), 20);
    EXPECT_GT(Count(opening, 500, 0, kWidth, 30,
                    [](std::uint32_t c) { return Red(c) > 200 && Green(c) > 140 && Blue(c) < 100; }),
              20);
    // The time of play counts on it from the start.
    EXPECT_NE(std::string::npos, result.output.find("label Score: 0 hits / 0 rockets   0:01"));
    // Sky above the hills, ground below the horizon.
    EXPECT_GT(Count(opening, 300, 60, 500, 100, [](std::uint32_t c) { return Blue(c) > Red(c) + 40; }), 7000);
    EXPECT_GT(Count(opening, 0, 450, kWidth, kHeight, [](std::uint32_t c) { return Blue(c) < Green(c); }),
              kWidth * 150 * 9 / 10);
    // The crates stacked by the gate, to the right of the crosshair: wood, brown.
    EXPECT_GT(Count(opening, 560, 240, 700, 380,
                    [](std::uint32_t c) { return Red(c) > Blue(c) + 30 && Green(c) > Blue(c) + 10 && Red(c) < 200; }),
              3000);
    // The walker is not looked for here: its legs swap every 30 frames, so on a slow machine each
    // stride is longer and it may have walked out of its corner by the time the screen is read.
    // DemoWorldDisplayTest draws it on a fixed clock.
    // The world moves by itself (guards, robots, the walker, now and then a blast), but turning
    // changes far more than the calmer of two idle moments.
    const int idle = std::min(Changed(opening, still), Changed(still, stillAgain));
    const int turning = Changed(stillAgain, turned);
    EXPECT_GT(turning, kWidth * kHeight / 4);
    EXPECT_GT(turning, 3 * idle);

    ASSERT_TRUE(moved && movedOnW);
    const float dx = endX - startX, dz = endZ - startZ;
    EXPECT_GT(dx * dx + dz * dz, 4.0f) << "from (" << startX << ", " << startZ << ") to (" << endX << ", " << endZ << ")";
    const float wx = wEndX - wStartX, wz = wEndZ - wStartZ;
    // Under the sanitizers on a loaded machine a frame may take long enough that the physics, which
    // takes at most 0.1 s a frame, runs the player well under a unit in the 1.5 s W is held.
    EXPECT_GT(wx * wx + wz * wz, 0.09f) << "W: from (" << wStartX << ", " << wStartZ << ") to (" << wEndX << ", " << wEndZ << ")";
    EXPECT_GT(dx * wx + dz * wz, 0.9f * std::hypot(dx, dz) * std::hypot(wx, wz)) << "W runs the way the arrow does";
    EXPECT_TRUE(scored) << "the score label counts the rocket fired";
}

// The world's checksums a replay wrote to the log, one line a check: "frame: sum".
std::vector<std::string> ReplayChecks(const std::string& log)
{
    std::vector<std::string> checks;
    const std::regex line("Replay check at frame ([0-9]+: [0-9]+)");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
        checks.push_back((*it)[1]);
    return checks;
}

// The recording at from with 300 pixels more of the pointer's motion in its 130th frame (the play
// has begun by then: the player turns with it): a play-through that did not happen, under the
// checks of the one that did. (A clock reading moved instead can leave no trace: at 10 frames a
// second the physics already takes its most sub-steps a frame, and the time it did not take waits
// for a frame that has room.)
void WriteTamperedRecording(const std::string& from, const std::string& to)
{
    CRecordingReader reader;
    std::string why;
    ASSERT_TRUE(reader.OpenFile(from, &why)) << why;
    CRecordingWriter writer;
    ASSERT_TRUE(writer.Open(to, reader.GetHeader(), &why)) << why;
    std::uint32_t frames = 0;
    for (;;) {
        SRecordedFrame frame;
        std::uint32_t checked = 0;
        SWorldCheck check;
        if (reader.NextFrame(&frame)) {
            if (++frames == 130)
                frame.input.motionX += 300;
            writer.AddFrame(frame);
        } else if (reader.NextCheck(&checked, &check)) {
            writer.AddCheck(checked, check);
        } else {
            break;
        }
    }
    ASSERT_TRUE(writer.Finish(frames, &why)) << why;
}

// A minute of battle: robots bomb, explode and call in more, guards and the player fire
// rockets; the game keeps drawing frames and ends in order on SIGTERM.
// Played on a machine with no sound device (a server, CI without a sound card): the game plays
// silently and says so once.
// It is recorded (at 10 frames a second, so that a replay, as fast as frames draw, takes less than
// the minute did) and replayed here under the sanitizers, matching the recorded check of the world
// at every 60th frame; the test command replays it twice more on a build at another compiler and
// optimisation level (scripts/test), from the copy left in VELMAR_DEMO_MINUTE_DIR, and each must
// write the same checks as this one. A recording whose input was tampered with stops at a check
// with "replay diverged at frame N".
TEST(DemoPlayDisplayTest, AMinuteOfBattleThenAnOrderlyEnd)
{
    test::CTempDir dir;
    SetUpGame();
    CDemoRun game;
    ASSERT_TRUE(game.ScreenRunning()) << "Xvfb did not start";

    bool started = false;
    std::size_t reportsBefore = 0, reportsAfter = 0;
    const test::SProcessResult result = game.Run(
        [&] {
            started = game.WaitFor("Velmar demo: go!", 60);
            if (!started)
                return;
            const auto reports = [&] {
                std::size_t count = 0;
                const std::string output = game.Seen();
                for (std::size_t at = output.find("pos "); at != std::string::npos; at = output.find("pos ", at + 1))
                    ++count;
                return count;
            };
            game.Screen().Xdotool({"mousemove", "400", "300"});
            for (int burst = 0; burst < 12; ++burst) {
                game.Screen().Xdotool({"keydown", "space"});
                std::this_thread::sleep_for(1500ms);
                game.Screen().Xdotool({"keyup", "space"});
                std::this_thread::sleep_for(3500ms);
                if (burst == 9)
                    reportsBefore = reports();
            }
            reportsAfter = reports();
        },
        180s, {"ALSOFT_DRIVERS=no-such-driver"}, {"--fps", "10", "--record", "minute.vrec"});

    ASSERT_TRUE(started) << result.output.substr(0, 4000);
    EXPECT_FALSE(result.timedOut);
    EXPECT_TRUE(result.exited && result.status == 0) << "SIGTERM ends the game with status 0";
    EXPECT_GT(reportsAfter, reportsBefore) << "frames kept coming to the end";
    EXPECT_NE(std::string::npos, result.output.find(kOneRocketScored));
    EXPECT_EQ(std::string::npos, result.output.find("Script error")) << result.output.substr(0, 4000);
    const std::string log = test::ReadFile("log.html");
    EXPECT_EQ(std::string::npos, log.find("ERROR:"));
    std::size_t warnings = 0;
    for (std::size_t at = log.find("WARNING:"); at != std::string::npos; at = log.find("WARNING:", at + 1))
        ++warnings;
    EXPECT_EQ(1u, warnings) << "only the missing sound device:\n" << log.substr(0, 4000);
    EXPECT_NE(std::string::npos, log.find("No sound: ")) << log.substr(0, 4000);
    EXPECT_EQ("", test::ShutDownInOrder(log));
    EXPECT_NE(std::string::npos, log.find("Recorded ")) << log.substr(log.size() > 4000 ? log.size() - 4000 : 0);

    // Replayed as fast as frames draw, with live input ignored.
    const std::string recording = std::filesystem::absolute("minute.vrec").string();
    CRecordingReader reader;
    std::string why;
    ASSERT_TRUE(reader.OpenFile(recording, &why)) << why;
    const std::uint32_t frames = reader.GetFrameCount();
    EXPECT_GT(frames, 550u) << "a minute at 10 frames a second, and the opening";
    const std::vector<std::string> environment = {game.Screen().DisplayVariable()};
    const test::SProcessResult replay = test::RunProcess(VELMAR_BINARY, {"--replay", recording}, environment, 240s);
    EXPECT_TRUE(replay.exited && replay.status == 0)
        << replay.output.substr(replay.output.size() > 4000 ? replay.output.size() - 4000 : 0);
    EXPECT_NE(std::string::npos, replay.output.find("Replayed " + std::to_string(frames) + " frames"));
    const std::vector<std::string> checks = ReplayChecks(test::ReadFile("log.html"));
    EXPECT_EQ(std::size_t(frames / 60 + 2), checks.size()) << "frame 0, every 60th, the last";

    // What the test command's two replays on another build read, and the checks they must write.
    std::filesystem::remove_all(VELMAR_DEMO_MINUTE_DIR);
    std::filesystem::create_directories(VELMAR_DEMO_MINUTE_DIR);
    for (const char* kept : {"data", "startup.lua", "minute.vrec"})
        std::filesystem::copy(kept, std::filesystem::path(VELMAR_DEMO_MINUTE_DIR) / kept,
                              std::filesystem::copy_options::recursive);
    std::string lines;
    for (const std::string& check : checks)
        lines += "Replay check at frame " + check + "\n";
    test::WriteFile(std::filesystem::path(VELMAR_DEMO_MINUTE_DIR) / "checks.txt", lines);

    WriteTamperedRecording(recording, "tampered.vrec");
    const test::SProcessResult tampered = test::RunProcess(VELMAR_BINARY, {"--replay", "tampered.vrec"}, environment, 240s);
    EXPECT_TRUE(tampered.exited && tampered.status == 1);
    std::smatch diverged;
    ASSERT_TRUE(std::regex_search(tampered.output, diverged, std::regex("replay diverged at frame ([0-9]+): ")))
        << tampered.output.substr(tampered.output.size() > 4000 ? tampered.output.size() - 4000 : 0);
    EXPECT_EQ("180", diverged[1].str()) << "the first check after the tampered frame";
}

#endif

} // namespace

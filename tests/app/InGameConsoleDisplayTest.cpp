// The real velmar binary played through an X server of its own: xdotool opens the in-game console
// with the backquote key, types a line of Lua and presses Return; the answer is read from the
// game's standard output and from the screen, where the console draws it.

#include "support/Process.h"
#include "support/TempDir.h"
#include "support/VirtualScreen.h"
#include "support/WorldTest.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr int kScreenWidth = 800, kScreenHeight = 600;
constexpr int kWindowWidth = 640, kWindowHeight = 480;
const std::string kLine = "print(GetTime())";
const std::string kEcho = "> " + kLine + "\n";

int RedOf(std::uint32_t c) { return int(c >> 16) & 0xff; }
int GreenOf(std::uint32_t c) { return int(c >> 8) & 0xff; }
int BlueOf(std::uint32_t c) { return int(c) & 0xff; }

// The glyphs of the console's lines as it colours them: its echo of a line light blue, what the
// game printed light grey.
bool IsEchoGlyph(std::uint32_t c) { return BlueOf(c) > 150 && BlueOf(c) > RedOf(c) + 60; }
bool IsPrintedGlyph(std::uint32_t c)
{
    return RedOf(c) > 110 && std::abs(RedOf(c) - BlueOf(c)) < 30 && std::abs(RedOf(c) - GreenOf(c)) < 30;
}

// The rows [first, last] and columns [left, right] of the window where pixels pass the test, in
// rows first..last of the console's panel; left > right when none does.
struct SExtent
{
    int top = kWindowHeight, bottom = -1, left = kWindowWidth, right = -1;
};
template <class Test>
SExtent FindGlyphs(const std::vector<std::uint32_t>& screen, int fromRow, int toRow, Test passes)
{
    SExtent extent;
    for (int y = fromRow; y <= toRow && y < kWindowHeight; ++y)
        for (int x = 0; x < kWindowWidth; ++x)
            if (passes(screen[std::size_t(y) * kScreenWidth + std::size_t(x)])) {
                extent.top = std::min(extent.top, y);
                extent.bottom = std::max(extent.bottom, y);
                extent.left = std::min(extent.left, x);
                extent.right = std::max(extent.right, x);
            }
    return extent;
}

TEST(InGameConsoleDisplayTest, TheBackquoteOpensTheConsoleAndALineTypedThereRunsInTheGame)
{
    test::CVirtualScreen screen(kScreenWidth, kScreenHeight);
    ASSERT_TRUE(screen.IsRunning()) << "Xvfb did not start";
    test::CTempDir dir;
    test::CopyDefaultFont();
    // Nothing but the sky: the window is cleared to it.
    test::WriteFile("data/startup.lua", "SetVideoMode(640, 480, 32)\nprint('ready')\n");

    std::vector<std::uint32_t> before, open, closed;
    std::string answer;
    int step = 0;
    const test::SProcessResult result =
        test::RunProcess(VELMAR_BINARY, {}, {screen.DisplayVariable()}, 30s, [&](const std::string& output) {
            if (step == 0 && output.find("ready\n") != std::string::npos) {
                ++step;
                // The keys go to the window under the pointer, once the console has let it go.
                screen.Xdotool({"mousemove", "320", "240"});
                std::this_thread::sleep_for(400ms);
                before = screen.ReadPixels();
                screen.Xdotool({"key", "grave"});
                screen.Xdotool({"type", "--delay", "20", kLine});
                screen.Xdotool({"key", "Return"});
            }
            const std::size_t echo = output.find(kEcho);
            const std::size_t end = echo == std::string::npos ? echo : output.find('\n', echo + kEcho.size());
            if (step == 1 && end != std::string::npos) {
                ++step;
                answer = output.substr(echo + kEcho.size(), end - echo - kEcho.size());
                std::this_thread::sleep_for(200ms);
                open = screen.ReadPixels();
                screen.Xdotool({"key", "grave"});
                std::this_thread::sleep_for(200ms);
                closed = screen.ReadPixels();
                return SIGTERM;
            }
            return 0;
        });

    ASSERT_EQ(2, step) << result.output;
    EXPECT_TRUE(result.exited && result.status == 0) << result.output;
    // The answer: the game's clock in seconds, a moment after it started.
    char* parsed = nullptr;
    const double seconds = std::strtod(answer.c_str(), &parsed);
    EXPECT_TRUE(!answer.empty() && *parsed == '\0' && seconds > 0.0 && seconds < 30.0) << answer;
    EXPECT_EQ(std::string::npos, result.output.find("`")) << "the backquote was not typed into the line";
    EXPECT_EQ(std::string::npos, result.output.find("Script error")) << result.output;

    ASSERT_EQ(std::size_t(kScreenWidth * kScreenHeight), before.size());
    ASSERT_EQ(before.size(), open.size());
    ASSERT_EQ(before.size(), closed.size());
    const auto at = [](const std::vector<std::uint32_t>& p, int x, int y) { return p[std::size_t(y) * kScreenWidth + std::size_t(x)]; };
    // The panel darkens the top of the window over the sky, and only while the console is open;
    // below it the game goes on showing.
    const int panelBottom = kWindowHeight * 2 / 5;
    EXPECT_GT(BlueOf(at(before, 600, 100)), 180) << std::hex << at(before, 600, 100);
    EXPECT_LT(BlueOf(at(open, 600, 100)), 100) << std::hex << at(open, 600, 100);
    EXPECT_EQ(at(before, 600, 100), at(closed, 600, 100));
    EXPECT_EQ(at(before, 600, panelBottom + 20), at(open, 600, panelBottom + 20));

    // The echoed line, light blue, at the left of the panel: a cell for each of its characters.
    const SExtent echoed = FindGlyphs(open, 0, panelBottom, IsEchoGlyph);
    ASSERT_LE(echoed.left, echoed.right) << "no echo drawn";
    EXPECT_LT(echoed.left, 12);
    const double advance = double(echoed.right - echoed.left) / double(kEcho.size() - 2);
    EXPECT_TRUE(advance > 5.0 && advance < 12.0) << advance;
    // The answer right under it, light grey, as many cells wide as the answer has characters.
    const int lineHeight = echoed.bottom - echoed.top;
    const SExtent printed = FindGlyphs(open, echoed.bottom + 1, echoed.bottom + lineHeight, IsPrintedGlyph);
    ASSERT_LE(printed.left, printed.right) << "no answer drawn under the echo";
    EXPECT_NEAR(echoed.left, printed.left, advance);
    EXPECT_NEAR(double(answer.size()) * advance, double(printed.right - printed.left), 1.5 * advance) << answer;
    // Nothing of it once closed.
    EXPECT_GT(echoed.left, FindGlyphs(closed, 0, panelBottom, IsEchoGlyph).right);
}

} // namespace

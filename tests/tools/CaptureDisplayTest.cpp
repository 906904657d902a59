// velmar-capture as a game author runs it: in a game folder, under the X server.

#include "support/Process.h"
#include "support/TempDir.h"
#include "support/VideoTest.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace {

// A game folder with the default font and the given start-up script.
void MakeGame(const std::string& startup)
{
    // Creates data/ as well, where the script goes next.
    test::CopyDefaultFont();
    test::WriteFile("data/startup.lua", startup);
}

// Relative paths in args resolve against the working directory, the same one MakeGame fills, so
// the tests look for the pictures there.
test::SProcessResult Capture(const std::vector<std::string>& args)
{
    return test::RunProcess(VELMAR_CAPTURE_BINARY, args, {}, std::chrono::seconds(60));
}

// The pixel as 0xRRGGBBAA with alpha always ff, whatever the surface's own format: red 255, green
// 128, blue 0 gives 0xff8000ff. The callers hold the surface locked meanwhile.
std::uint32_t PixelAt(SDL_Surface* s, int x, int y)
{
    Uint8 r, g, b;
    // Rows lie pitch bytes apart, which can be more than width times BytesPerPixel because of
    // padding.
    const auto* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel;
    Uint32 value = 0;
    // Copies just the pixel's own bytes: reading four from a 24-bit image would run past the end
    // at its last pixel.
    std::memcpy(&value, p, s->format->BytesPerPixel);
    SDL_GetRGB(value, s->format, &r, &g, &b);
    return (std::uint32_t(r) << 24) | (std::uint32_t(g) << 16) | (std::uint32_t(b) << 8) | 0xff;
}

TEST(CaptureDisplayTest, WritesTheLastFrameAsAPngWithSkyAndFrameRateLabel)
{
    test::CTempDir dir;
    MakeGame("SetVideoMode(800, 600, 32)\n");
    const test::SProcessResult result = Capture({"--frames", "5", "--out", "frame.png"});
    ASSERT_TRUE(result.exited) << result.output;
    ASSERT_EQ(0, result.status) << result.output;

    SDL_Surface* image = IMG_Load("frame.png");
    ASSERT_NE(nullptr, image) << IMG_GetError();
    EXPECT_EQ(800, image->w);
    EXPECT_EQ(600, image->h);
    SDL_LockSurface(image);
    EXPECT_TRUE(test::Near(PixelAt(image, 400, 300), test::kSkyR, test::kSkyG, test::kSkyB))
        << test::ColourText(PixelAt(image, 400, 300));
    // Counts pixels that are not sky in the top left corner, 120 wide: above for rows 0 to 19,
    // which must stay empty, and ink for rows 20 to 39, where the label is drawn.
    int ink = 0, above = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 120; ++x) {
            const bool sky = test::Near(PixelAt(image, x, y), test::kSkyR, test::kSkyG, test::kSkyB, 6);
            (y < 20 ? above : ink) += sky ? 0 : 1;
        }
    SDL_UnlockSurface(image);
    SDL_FreeSurface(image);
    EXPECT_EQ(0, above);
    EXPECT_GT(ink, 80) << "the \"FPS: \" label and its number";
}

TEST(CaptureDisplayTest, OptionsFollowTheUsualConventions)
{
    test::CTempDir dir;
    MakeGame("SetVideoMode(64, 48, 32)\n");
    const test::SProcessResult help = Capture({"--help"});
    EXPECT_EQ(0, help.status);
    EXPECT_NE(std::string::npos, help.output.find("Usage: velmar-capture"));

    // A zero count, a count that is no number, two options lacking their value and an unknown
    // option. Wrong usage exits with 2, which keeps it apart from the 1 of a game that cannot be
    // captured.
    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
             {"--frames", "0"}, {"--frames", "many"}, {"--frames"}, {"--out"}, {"--colour"}}) {
        const test::SProcessResult result = Capture(bad);
        EXPECT_EQ(2, result.status) << bad[0];
    }

    const test::SProcessResult equals = Capture({"--frames=2", "--out=small.png"});
    EXPECT_EQ(0, equals.status) << equals.output;
    EXPECT_TRUE(std::filesystem::exists("small.png"));
}

TEST(CaptureDisplayTest, AGameWithoutAWindowOrScriptIsReportedNotCaptured)
{
    test::CTempDir dir;
    // This script runs without error but opens no window, so the failure can only be about the
    // missing video mode.
    MakeGame("print('no window')\n");
    const test::SProcessResult noWindow = Capture({"--out", "none.png"});
    EXPECT_EQ(1, noWindow.status);
    EXPECT_NE(std::string::npos, noWindow.output.find("set no video mode")) << noWindow.output;
    EXPECT_FALSE(std::filesystem::exists("none.png"));

    // The font stays in place, so the script is all that is missing now.
    std::filesystem::remove("data/startup.lua");
    const test::SProcessResult noScript = Capture({});
    EXPECT_EQ(1, noScript.status);
    EXPECT_NE(std::string::npos, noScript.output.find("Unable to run startup script!")) << noScript.output;
}

// A recorded play-through, captured at a frame of it: the picture is that frame's, drawn from the
// recorded clock (a label moves with it, about 33 pixels a frame at 30 frames a second), and the
// world is checked against the recording on the way. A frame past the recording's end cannot be
// captured.
TEST(CaptureDisplayTest, ReplaysARecordingToTheFrameAskedForAndShowsIt)
{
    test::CTempDir dir;
    // The label's x comes from the clock alone and wraps at 200, so a GetTime() of 0.85 puts it at
    // 850 % 200 = 50. Each frame prints its x, which is how the test learns where the label was.
    // Quitting at frame 40 leaves frame 25 inside the recording and frame 45 past its end.
    MakeGame("SetVideoMode(320, 100, 32)\n"
             "local frames, label = 0, CreateLabel('##########', 0, 50)\n"
             "SetFrameFunction(function()\n"
             "  frames = frames + 1\n"
             "  local x = math.floor(GetTime() * 1000) % 200\n"
             "  SetLabelPosition(label, x, 50)\n"
             "  print('frame ' .. frames .. ' at ' .. x)\n"
             "  if frames == 40 then Quit() end\n"
             "end)\n");
    const test::SProcessResult recorded =
        test::RunProcess(VELMAR_BINARY, {"--fps", "30", "--record", "play.vrec"}, {}, std::chrono::seconds(60));
    ASSERT_TRUE(recorded.exited && recorded.status == 0) << recorded.output;
    const std::size_t at = recorded.output.find("frame 25 at ");
    ASSERT_NE(std::string::npos, at) << recorded.output;
    // stoi stops at the first character after the number, so the output that follows does no harm.
    const int x = std::stoi(recorded.output.substr(at + std::strlen("frame 25 at ")));

    const test::SProcessResult captured = Capture({"--replay", "play.vrec", "--frames", "25", "--out", "moment.png"});
    ASSERT_EQ(0, captured.status) << captured.output;
    SDL_Surface* image = IMG_Load("moment.png");
    ASSERT_NE(nullptr, image) << IMG_GetError();
    SDL_LockSurface(image);
    // Goes column by column from the left, and the first one with a pixel that is not sky is the
    // label's left edge. The break leaves only the inner loop; left no longer being negative ends
    // the outer one. Rows start at 45, below the band where the first test finds the frame-rate
    // label.
    int left = -1;
    for (int column = 0; column < image->w && left < 0; ++column)
        for (int y = 45; y < 75; ++y)
            if (!test::Near(PixelAt(image, column, y), test::kSkyR, test::kSkyG, test::kSkyB, 6)) {
                left = column;
                break;
            }
    SDL_UnlockSurface(image);
    SDL_FreeSurface(image);
    // The label moves about 33 pixels a frame, so a tolerance of 3 still tells frame 25 from its
    // neighbours.
    EXPECT_NEAR(x, left, 3) << "the label's left edge where frame 25 put it";

    const test::SProcessResult past = Capture({"--replay", "play.vrec", "--frames", "45", "--out", "past.png"});
    EXPECT_EQ(1, past.status) << past.output;
    EXPECT_FALSE(std::filesystem::exists("past.png"));
}

} // namespace

// A recorded run and its replay in the running engine: a reload asked for by F5 and a line typed
// into the in-game console are recorded with their frames, and the replay does both again there,
// reaching the same world at every check.

#include "app/Engine.h"
#include "app/PlayThrough.h"
#include "app/Recording.h"
#include "core/Timer.h"
#include "support/LoadingFixture.h"
#include "support/ScriptTest.h"
#include "support/TempDir.h"
#include "support/WorldTest.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Plays a small scripted game through the real engine twice, first writing a recording and then
// replaying it, and compares what both runs did. Time comes from this variable instead of the
// system: the fixture installs a function that returns it, and the test moves it forward by hand
// before each recorded frame. During the replay it stands still, so progress there has to come
// from the ticks in the file. The engine and its timer are shared state, so each start is paired
// with a shutdown before the next one.
std::uint32_t s_playClock = 0;

std::uint32_t PlayClock()
{
    return s_playClock;
}

// Counts its frames and keeps what the console set, in an entity the checks read.
const char* const kGame = R"(
print('startup ran')
local frames, e = 0, CreateScriptableEntity()
CreateScriptableEntityProperty(e, 'frames', 'number')
CreateScriptableEntityProperty(e, 'typed', 'string')
SetFrameFunction(function(dt)
  frames = frames + 1
  SetScriptableEntityProperty(e, 'frames', frames + dt)
  SetScriptableEntityProperty(e, 'typed', tostring(typed))
end)
)";

SDL_Event TypedKey(SDLKey key, bool down, char typed = 0)
{
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key;
    // SDL 1.2 gives a character with the press and not with the release, so the release carries 0
    // here too.
    event.key.keysym.unicode = down ? Uint16(typed) : 0;
    return event;
}

// Queues the press and its release together, so the next RunFrame finds both. A failed push ends
// this helper but not the test that called it.
void PushPress(SDLKey key, char typed = 0)
{
    for (SDL_Event event : {TypedKey(key, true, typed), TypedKey(key, false)})
        ASSERT_EQ(0, SDL_PushEvent(&event));
}

class PlayThroughTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::CopyDefaultFont();
        test::WriteFile("startup.lua", kGame);
        s_playClock = 1000;
        CTimer::Get().SetClock(&PlayClock);
    }

    void TearDown() override
    {
        // Runs after a failed assertion as well, which may have left either run's engine up. The
        // engine goes down before its clock is taken away.
        velmar::ShutdownEngine();
        CTimer::Get().SetClock(nullptr);
    }

    int Start(const velmar::SStartOptions& options)
    {
        const std::string app = std::filesystem::read_symlink("/proc/self/exe").string();
        return velmar::StartEngine(app.c_str(), options);
    }

    // As a member it is built before SetUp writes startup.lua and is destroyed after TearDown has
    // shut the engine down.
    test::CTempDir m_dir;
};

TEST_F(PlayThroughTest, AReloadAndAConsoleLineReplayAtTheFramesTheyHappened)
{
    velmar::SStartOptions recording;
    recording.recordFile = "play.vrec";
    ASSERT_EQ(0, Start(recording));
    for (int frame = 1; frame <= 130; ++frame) {
        // Steps vary from 7 to 11 ticks, for example 8 before frame 1 and 7 before frame 5, so a
        // replay that assumed an even step would drift from the recorded world.
        s_playClock += 7 + frame % 5;
        if (frame == 3)
            PushPress(SDLK_F5);
        if (frame == 10) {
            PushPress(SDLK_BACKQUOTE, '`');
            // Lower-case letters and digits have SDL 1.2 key codes equal to their ASCII codes, so
            // 't' becomes key 116. With the two backquotes and Return this makes 12 presses, 24
            // events, all waiting for the single RunFrame of frame 10.
            for (const char c : std::string("typed = 7"))
                PushPress(c == ' ' ? SDLK_SPACE : c == '=' ? SDLK_EQUALS : SDLKey(c), c);
            PushPress(SDLK_RETURN, '\r');
            PushPress(SDLK_BACKQUOTE, '`');
        }
        ASSERT_EQ(0, velmar::RunFrame()) << "frame " << frame;
    }
    EXPECT_EQ("7", test::EvalLua("typed")) << "the console's line ran in the game";
    // The recording has to be finished and the engine shut down before the file is read back and a
    // second engine started.
    ASSERT_EQ(0, CPlayThrough::Get().Finish());
    velmar::ShutdownEngine();

    CRecordingReader reader;
    std::string why;
    ASSERT_TRUE(reader.OpenFile("play.vrec", &why)) << why;
    EXPECT_EQ(130u, reader.GetFrameCount());
    std::vector<int> reloads;
    SRecordedFrame frame;
    for (int index = 1; reader.Peek() != CRecordingReader::ERecord::End; ++index) {
        std::uint32_t checked = 0;
        SWorldCheck check;
        if (reader.NextCheck(&checked, &check)) {
            // A check is not a frame, so this cancels the loop's increment and index stays the
            // 1-based number of the next frame.
            --index;
            continue;
        }
        ASSERT_TRUE(reader.NextFrame(&frame));
        if (frame.reload)
            reloads.push_back(index);
    }
    EXPECT_EQ(std::vector<int>{4}, reloads) << "F5 in frame 3's input, the reload before frame 4";

    // The replay's clock and input are the recording's: nothing is pushed, the test clock stands.
    velmar::SStartOptions replaying;
    replaying.replayFile = "play.vrec";
    std::vector<std::string> console = test::Console([&] {
        ASSERT_EQ(0, Start(replaying));
        int frames = 0;
        // The call that plays frame 130 already returns non-zero, so the loop body runs 129 times.
        while (velmar::RunFrame() == 0)
            ++frames;
        EXPECT_EQ(129, frames) << "the last recorded frame ends the replay";
        EXPECT_EQ("7", test::EvalLua("typed"));
        EXPECT_EQ(0, CPlayThrough::Get().Finish());
    });
    EXPECT_EQ(2, std::count_if(console.begin(), console.end(), [](const std::string& line) {
                  return line.find("startup ran") != std::string::npos;
              })) << "the start and the recorded reload";
    EXPECT_TRUE(test::HasLine(console, "Replayed 130 frames: the world matched the recording at every check"));
}

} // namespace

// What the game plays, heard: every test of this program plays into OpenAL Soft's file output
// (a stereo WAV at 44.1 kHz, chosen through ALSOFT_CONF before the first device opens, as OpenAL
// Soft reads its configuration once a process) and reads the file back. The file is written as
// time passes, so these tests wait in real time; a time in the file is the time since the device
// opened, give or take one mixing period (about 23 ms).

#include "support/ToneFiles.h"
#include "support/VideoTest.h"
#include "support/WorldTest.h"

#include "game/Object.h"
#include "render/CameraView.h"
#include "script/ScriptSystem.h"
#include "sound/SoundEngine.h"
#include "sound/SoundFile.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

fs::path s_heardFile;

// Sets OpenAL Soft's file output for the whole program, before anything opens a device.
class CWaveOutput : public ::testing::Environment
{
public:
    void SetUp() override
    {
        m_folder = fs::temp_directory_path() / ("velmar-heard-" + std::to_string(::getpid()));
        fs::create_directories(m_folder);
        s_heardFile = m_folder / "heard.wav";
        test::WriteFile(m_folder / "alsoft.conf", "[general]\ndrivers=wave\nchannels=stereo\nfrequency=44100\n"
                                                  "sample-type=int16\nhrtf=false\n[wave]\nfile=" +
                                                      s_heardFile.string() + "\n");
        ::setenv("ALSOFT_CONF", (m_folder / "alsoft.conf").c_str(), 1);
        ::unsetenv("ALSOFT_DRIVERS"); // it would win over the configuration's drivers
    }
    void TearDown() override
    {
        std::error_code error;
        fs::remove_all(m_folder, error);
    }

private:
    fs::path m_folder;
};

const auto* const s_waveOutput = ::testing::AddGlobalTestEnvironment(new CWaveOutput);

void Wait(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// An object a test moves by hand.
class CMovedObject : public test::CCameraHolder
{
public:
    CVector3 GetPosition() override { return m_position; }
    CVector3 GetLinearVelocity() override { return m_velocity; }
    CVector3 m_position;
    CVector3 m_velocity;
};

// The frequency of one channel between two times, from its rising zero crossings.
double Frequency(const test::SWave& wave, int channel, double from, double to)
{
    const auto first = std::size_t(from * wave.rate), last = std::size_t(to * wave.rate);
    int rising = 0;
    for (std::size_t i = first + 1; i < last && (i + 1) * wave.channels <= wave.samples.size(); ++i)
        rising += wave.samples[(i - 1) * wave.channels + channel] < 0 && wave.samples[i * wave.channels + channel] >= 0;
    return rising / (to - from);
}

// The listener stands at kEar facing +Z with +Y up: its left is +X.
constexpr CVector3 kEar{5.0f, 2.0f, -3.0f};
constexpr CVector3 kLeft{1.0f, 0.0f, 0.0f};

class SoundHearingTest : public test::CWorldTest
{
protected:
    void SetUp() override
    {
        test::CWorldTest::SetUp();
        ASSERT_TRUE(CSoundEngine::Get().HasDevice()) << "the file output did not open";
        test::WriteFile("data/tone.wav", test::ToneWav(44100, 1, 1.0, 440.0));
        test::WriteFile("data/short.wav", test::ToneWav(44100, 1, 0.1, 440.0));
        test::WriteFile("data/music.wav", test::ToneWav(44100, 1, 0.3, 330.0));
        CCameraView* camera = m_ears.AttachCamera();
        camera->position = kEar;
        camera->forward = {0.0f, 0.0f, 1.0f};
        camera->up = {0.0f, 1.0f, 0.0f};
        SetGlobal("mover", &m_mover);
    }

    // A fresh device (and file) with the listener in place and the sounds loaded again; the
    // file's time 0 is now.
    void Restart()
    {
        CSoundEngine::Get().Shutdown();
        CSoundEngine::Get().Init();
        m_frameMs += 16;
        Frame(m_frameMs);
        ASSERT_EQ("", Run("tone = LoadSound('tone.wav') short = LoadSound('short.wav')"));
        m_start = Clock::now();
    }

    // Seconds since Restart.
    double Now() const { return std::chrono::duration<double>(Clock::now() - m_start).count(); }

    // Frames for seconds of real time, one every 20 ms.
    void Play(double seconds)
    {
        const double until = Now() + seconds;
        while (Now() < until) {
            m_frameMs += 20;
            Frame(m_frameMs);
            Wait(0.02);
        }
    }

    // Closes the device and reads what it played.
    test::SWave Heard()
    {
        CSoundEngine::Get().Shutdown();
        test::SWave wave;
        EXPECT_TRUE(test::ReadWave(test::ReadFile(s_heardFile), &wave));
        EXPECT_EQ(2, wave.channels);
        return wave;
    }

    static std::string Where(const CVector3& at)
    {
        return "{" + std::to_string(at.x) + ", " + std::to_string(at.y) + ", " + std::to_string(at.z) + "}";
    }

    test::CCameraHolder m_ears;
    CMovedObject m_mover;
    std::uint32_t m_frameMs = 0;
    Clock::time_point m_start;
};

TEST_F(SoundHearingTest, APlacedSoundIsHeardFromItsSideAndFainterFarther)
{
    struct Case
    {
        const char* label;
        std::string where; // PlaySound's second argument
        double left = 0.0, right = 0.0;
    } cases[] = {
        {"10 to the left", Where(kEar + kLeft * 10.0f)},
        {"10 to the right", Where(kEar + kLeft * -10.0f)},
        {"20 to the left", Where(kEar + kLeft * 20.0f)},
        {"the listener's own", "nil"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.label);
        Restart();
        ASSERT_EQ("voice", Eval("tostring(PlaySound(tone, " + c.where + ")):sub(1, 5)"));
        Play(0.4);
        const test::SWave wave = Heard();
        c.left = test::Level(wave, 0, 0.0, wave.Seconds());
        c.right = test::Level(wave, 1, 0.0, wave.Seconds());
        EXPECT_GT(c.left + c.right, 0.02);
    }
    const Case &left = cases[0], &right = cases[1], &far = cases[2], &own = cases[3];
    EXPECT_GT(left.left, 2.0 * left.right);
    EXPECT_GT(right.right, 2.0 * right.left);
    EXPECT_LT(far.left + far.right, 0.7 * (left.left + left.right));
    EXPECT_NEAR(own.left, own.right, 0.1 * own.left);
}

TEST_F(SoundHearingTest, AVoiceFollowsItsObjectUntilTheObjectIsGone)
{
    Restart();
    m_mover.m_position = kEar + kLeft * 10.0f;
    ASSERT_EQ("true", Eval("SetSoundLooping(PlaySound(tone, mover), true)"));
    Play(0.3);
    m_mover.m_position = kEar + kLeft * -10.0f;
    Play(0.3);
    const test::SWave wave = Heard();
    EXPECT_GT(test::Level(wave, 0, 0.08, 0.25), 2.0 * test::Level(wave, 1, 0.08, 0.25));
    EXPECT_GT(test::Level(wave, 1, 0.4, 0.55), 2.0 * test::Level(wave, 0, 0.4, 0.55));

    // Once the object is gone a looping voice ends with it; a one-shot one plays on where it was.
    Restart();
    auto doomed = std::make_unique<CMovedObject>();
    SetGlobal("doomed", doomed.get());
    ASSERT_EQ("", Run("looping = PlaySound(tone, doomed) SetSoundLooping(looping, true)\n"
                      "once = PlaySound(tone, doomed)"));
    doomed.reset();
    Play(0.05);
    EXPECT_EQ("handle (gone)", Eval("tostring(doomed)"));
    EXPECT_EQ("handle (gone)", Eval("tostring(looping)"));
    EXPECT_EQ("voice", Eval("tostring(once):sub(1, 5)"));
    EXPECT_EQ(1, CSoundEngine::Get().GetVoiceCount());
}

TEST_F(SoundHearingTest, AVoiceComingNearerSoundsHigherAndGoingAwayLower)
{
    // 30 units ahead, coming at 100 units a second and then going away as fast: OpenAL's Doppler
    // with its speed of sound (343.3) makes the 440 Hz tone about 621 Hz, then about 341 Hz.
    Restart();
    m_mover.m_position = kEar + CVector3(0.0f, 0.0f, 30.0f);
    m_mover.m_velocity = CVector3(0.0f, 0.0f, -100.0f);
    ASSERT_EQ("true", Eval("SetSoundLooping(PlaySound(tone, mover), true)"));
    Play(0.3);
    m_mover.m_velocity = CVector3(0.0f, 0.0f, 100.0f);
    Play(0.3);
    const test::SWave wave = Heard();
    EXPECT_GT(Frequency(wave, 0, 0.08, 0.25), 1.2 * 440.0);
    EXPECT_LT(Frequency(wave, 0, 0.4, 0.55), 0.85 * 440.0);
}

TEST_F(SoundHearingTest, ALoopingVoicePlaysUntilStoppedAndNothingAfter)
{
    Restart();
    ASSERT_EQ("", Run("looping = PlaySound(short) SetSoundLooping(looping, true) once = PlaySound(short)"));
    Play(0.5);
    EXPECT_EQ("handle (gone)", Eval("tostring(once)"));
    EXPECT_EQ("voice", Eval("tostring(looping):sub(1, 5)"));
    ASSERT_EQ("true", Eval("StopSound(looping)"));
    const double stopped = Now();
    EXPECT_EQ("handle (gone)", Eval("tostring(looping)"));
    EXPECT_EQ(0, CSoundEngine::Get().GetVoiceCount());
    Play(0.3);
    const test::SWave wave = Heard();
    // The sound lasts 0.1 s: heard at 0.3 s only because it loops.
    EXPECT_GT(test::Level(wave, 0, 0.25, 0.45), 0.05);
    EXPECT_LT(test::Level(wave, 0, stopped + 0.1, stopped + 0.28), 1e-4);
    EXPECT_LT(test::Level(wave, 1, stopped + 0.1, stopped + 0.28), 1e-4);
}

TEST_F(SoundHearingTest, MusicStreamsAndLoops)
{
    // 0.3 s of music looped for 1.2 s: four pieces of 8192 frames are queued at a time, so
    // it goes on only by being refilled in the frames.
    Restart();
    ASSERT_EQ("true", Eval("PlayMusic('music.wav', true)"));
    Play(1.2);
    EXPECT_TRUE(CSoundEngine::Get().IsMusicPlaying());
    test::SWave wave = Heard();
    for (double at = 0.05; at < 1.1; at += 0.1)
        EXPECT_GT(test::Level(wave, 0, at, at + 0.1), 0.05) << "at " << at << " s";

    Restart();
    ASSERT_EQ("true", Eval("PlayMusic('music.wav')"));
    Play(0.7);
    EXPECT_FALSE(CSoundEngine::Get().IsMusicPlaying());
    wave = Heard();
    EXPECT_GT(test::Level(wave, 0, 0.05, 0.25), 0.05);
    EXPECT_LT(test::Level(wave, 0, 0.45, 0.65), 1e-4);

    // Music longer than any sound decoded whole is still played: it is read in pieces.
    test::WriteFile("data/long.wav", test::ToneWav(4000, 1, double(kMaxDecodedSoundFrames + 4000) / 4000, 200.0));
    Restart();
    EXPECT_EQ("nil", Eval("LoadSound('long.wav')"));
    ASSERT_EQ("true", Eval("PlayMusic('long.wav', false)"));
    Play(0.3);
    wave = Heard();
    EXPECT_GT(test::Level(wave, 0, 0.05, 0.25), 0.05);
}

TEST_F(SoundHearingTest, TheVoiceLimitHoldsAndTheQuietestGoesFirst)
{
    Restart();
    const int limit = CSoundEngine::Get().GetVoiceLimit();
    ASSERT_EQ(CSoundEngine::kMaxVoices, limit);
    const std::string alive = "(function(list, n) local alive = 0 for i = 1, n do "
                              "if tostring(list[i]) ~= 'handle (gone)' then alive = alive + 1 end end "
                              "return alive end)";
    // Equally loud: the oldest give way, the newest play.
    ASSERT_EQ("", Run("voices = {} for i = 1, 1000 do voices[i] = PlaySound(short, " + Where(kEar + kLeft * 5.0f) +
                      ") end"));
    EXPECT_EQ("1000", Eval("#voices"));
    EXPECT_EQ(std::to_string(limit), Eval(alive + "(voices, 1000)"));
    EXPECT_EQ("voice", Eval("tostring(voices[1000]):sub(1, 5)"));
    EXPECT_EQ("voice", Eval("tostring(voices[1000 - " + std::to_string(limit - 1) + "]):sub(1, 5)"));
    EXPECT_EQ("handle (gone)", Eval("tostring(voices[1000 - " + std::to_string(limit) + "])"));
    EXPECT_EQ(limit, CSoundEngine::Get().GetVoiceCount());

    // A faint voice goes before older loud ones; a far one before near ones.
    ASSERT_EQ("", Run("faint = PlaySound(tone, nil, 0.05) far = PlaySound(tone, " + Where(kEar + kLeft * 500.0f) +
                      ") loud = {} for i = 1, " + std::to_string(limit) + " do loud[i] = PlaySound(tone) end"));
    EXPECT_EQ("handle (gone)", Eval("tostring(faint)"));
    EXPECT_EQ("handle (gone)", Eval("tostring(far)"));
    EXPECT_EQ(std::to_string(limit), Eval(alive + "(loud, " + std::to_string(limit) + ")"));

    // Ended voices give their places back: none is left once every sound is over.
    ASSERT_EQ("", Run("for i = 1, 1000 do PlaySound(short) end"));
    EXPECT_EQ(limit, CSoundEngine::Get().GetVoiceCount());
    Play(0.3);
    EXPECT_EQ(0, CSoundEngine::Get().GetVoiceCount());
}

} // namespace

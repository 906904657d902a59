// velmar-demo-sounds as the build runs it: the sounds the demo game names, the same bytes on
// every run, each decoding to the channels, rate and length the game expects, neither silent
// nor clipped; and a plain failure when it cannot write.

#include "support/Process.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

// The tool is only built where the build has tools (not in a fuzzing build).
#ifdef VELMAR_DEMO_SOUNDS

namespace {

test::SProcessResult MakeSounds(const std::vector<std::string>& args)
{
    return test::RunProcess(VELMAR_DEMO_SOUNDS, args, {}, std::chrono::seconds(120));
}

struct SExpectedSound
{
    const char* file;
    int channels;
    double seconds;
};

// The effects are mono, for the engine to place in the world; the music is stereo.
const SExpectedSound kSounds[] = {
    {"sounds/launch.ogg", 1, 1.2}, {"sounds/hiss.ogg", 1, 2.0}, {"sounds/blast.ogg", 1, 2.2},
    {"sounds/hum.ogg", 1, 1.0},    {"sounds/steps.ogg", 1, 0.7}, {"sounds/music.ogg", 2, 24.0},
};

TEST(DemoSoundsTest, WritesTheSoundsTheGameNamesWithTheSameBytesOnEveryRun)
{
    test::CTempDir dir;
    for (const char* folder : {"first", "second"}) {
        const test::SProcessResult made = MakeSounds({folder});
        ASSERT_TRUE(made.exited) << made.output;
        ASSERT_EQ(0, made.status) << made.output;
    }
    for (const SExpectedSound& expected : kSounds) {
        SCOPED_TRACE(expected.file);
        const std::filesystem::path first = std::filesystem::path("first") / expected.file;
        ASSERT_TRUE(std::filesystem::exists(first));
        EXPECT_TRUE(test::ReadFile(first) == test::ReadFile(std::filesystem::path("second") / expected.file))
            << "differs between two runs";

        SF_INFO info = {};
        SNDFILE* sound = sf_open(first.c_str(), SFM_READ, &info);
        ASSERT_NE(nullptr, sound) << sf_strerror(nullptr);
        EXPECT_EQ(SF_FORMAT_OGG | SF_FORMAT_VORBIS, info.format & (SF_FORMAT_TYPEMASK | SF_FORMAT_SUBMASK));
        EXPECT_EQ(expected.channels, info.channels);
        EXPECT_EQ(22050, info.samplerate);
        std::vector<float> samples(std::size_t(info.frames * info.channels));
        const sf_count_t read = sf_readf_float(sound, samples.data(), info.frames);
        sf_close(sound);
        // Every frame written comes back: a loop that lost or gained frames would drift.
        EXPECT_EQ(std::lround(expected.seconds * 22050), read);
        float peak = 0.0f;
        for (float sample : samples)
            peak = std::max(peak, std::abs(sample));
        EXPECT_GT(peak, 0.3f) << "all but silent";
        EXPECT_LT(peak, 1.0f) << "clipped";
    }
}

TEST(DemoSoundsTest, FailsWithAReasonWhenItCannotWriteOrIsCalledWrongly)
{
    test::CTempDir dir;
    test::WriteFile("taken", "a file where the folder should be");
    const struct
    {
        std::vector<std::string> args;
        int status;
        const char* says;
    } cases[] = {
        {{"taken"}, 1, "cannot write taken/sounds/"},
        {{}, 2, "Usage: velmar-demo-sounds OUTDIR"},
        {{"one", "two"}, 2, "Usage: velmar-demo-sounds OUTDIR"},
    };
    for (const auto& c : cases) {
        const test::SProcessResult made = MakeSounds(c.args);
        ASSERT_TRUE(made.exited) << made.output;
        EXPECT_EQ(c.status, made.status) << made.output;
        EXPECT_NE(std::string::npos, made.output.find(c.says)) << made.output;
    }
    EXPECT_FALSE(std::filesystem::exists("one")) << "nothing written on a wrong call";
}

} // namespace

#endif

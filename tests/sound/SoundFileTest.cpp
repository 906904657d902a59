// Sound files come through the engine's file system, from data/ or an archive, in the three
// formats the engine reads; a bad file is refused with one warning naming it, before its header's
// claims cost any memory, and a stream read in pieces hands out what decoding whole does.

#include "support/LoadingFixture.h"
#include "support/SoundFiles.h"
#include "support/ZipWriter.h"

#include "sound/SoundFile.h"

#include <cmath>

// The names of this file's helpers: the folder's tests are compiled as one unit.
namespace soundfiletest {

struct SKind
{
    const char* extension;
    // The sound file holding samples; Ogg is lossy, so its samples come back only close.
    std::string (*bytes)(int channels, int rate, const std::vector<std::int16_t>& samples);
    bool exact;
};

std::string Ogg(int channels, int rate, const std::vector<std::int16_t>& samples)
{
    return test::EncodedSoundBytes(test::ESoundContainer::Ogg, channels, rate, samples);
}

std::string Flac(int channels, int rate, const std::vector<std::int16_t>& samples)
{
    return test::EncodedSoundBytes(test::ESoundContainer::Flac, channels, rate, samples);
}

const SKind kKinds[] = {{"wav", test::WavBytes, true}, {"ogg", Ogg, false}, {"flac", Flac, true}};

// The root of the mean square difference over the root of the mean square of expected.
double RelativeError(const std::vector<std::int16_t>& expected, const std::vector<std::int16_t>& got)
{
    double difference = 0, power = 0;
    for (std::size_t i = 0; i < expected.size() && i < got.size(); ++i) {
        difference += std::pow(double(expected[i]) - got[i], 2);
        power += std::pow(double(expected[i]), 2);
    }
    return power > 0 ? std::sqrt(difference / power) : 0;
}

// The warnings action printed.
template <class Action>
std::vector<std::string> Warnings(Action&& action)
{
    std::vector<std::string> warnings;
    for (const std::string& line : test::Console(action))
        if (line.rfind("WARNING: ", 0) == 0)
            warnings.push_back(line.substr(9));
    return warnings;
}

} // namespace soundfiletest

using namespace soundfiletest;

class SoundFileTest : public ::testing::Test
{
protected:
    // Mounts data/ again, for archives written after the scope started the file system.
    void Remount()
    {
        CFileSystem::Get().Shutdown();
        const std::string app = std::filesystem::read_symlink("/proc/self/exe").string();
        test::Console([&] { ASSERT_EQ(0, CFileSystem::Get().Init(app.c_str())); });
    }

    test::CLoadingScope m_loading;
};

TEST_F(SoundFileTest, WavOggAndFlacDecodeFromDataAndFromAnArchive)
{
    std::vector<std::pair<std::string, std::string>> archived;
    for (const SKind& kind : kKinds)
        for (const int channels : {1, 2}) {
            const std::string name = "tone" + std::to_string(channels) + "." + kind.extension;
            const std::string bytes = kind.bytes(channels, 22050, test::ToneSamples(channels, 22050, 5000));
            ASSERT_FALSE(bytes.empty()) << name;
            test::WriteFile("data/sounds/" + name, bytes);
            archived.push_back({"packed/" + name, bytes});
        }
    test::WriteZip("data/sounds.pk3", archived);
    Remount();

    for (const SKind& kind : kKinds)
        for (const int channels : {1, 2})
            for (const std::string folder : {"sounds/", "packed/"}) {
                const std::string name = folder + "tone" + std::to_string(channels) + "." + kind.extension;
                SSoundFormat format;
                std::vector<std::int16_t> samples;
                std::vector<std::string> warnings = Warnings([&] { EXPECT_TRUE(DecodeSound(name, &format, &samples)); });
                EXPECT_EQ(std::vector<std::string>{}, warnings) << name;
                EXPECT_EQ(channels, format.channels) << name;
                EXPECT_EQ(22050, format.rate) << name;
                EXPECT_EQ(5000, format.frames) << name;
                const std::vector<std::int16_t> tone = test::ToneSamples(channels, 22050, 5000);
                ASSERT_EQ(tone.size(), samples.size()) << name;
                if (kind.exact)
                    EXPECT_EQ(tone, samples) << name;
                else
                    EXPECT_LT(RelativeError(tone, samples), 0.1) << name;
            }
}

TEST_F(SoundFileTest, BadFilesAreRefusedWithOneWarningNamingThemAndWhy)
{
    const std::vector<std::int16_t> tone = test::ToneSamples(1, 22050, 5000);
    const std::string wav = test::WavBytes(1, 22050, tone);
    // Long enough that half of it holds audio pages, and that its last page's granule position is
    // what libsndfile takes for the length.
    const std::string ogg = Ogg(1, 22050, test::ToneSamples(1, 22050, 100000));
    const std::string flac = Flac(1, 22050, test::ToneSamples(1, 22050, 40000));
    auto wavWith = [](int channels, std::uint32_t rate) {
        return test::WavBytes({channels, rate, 16, 1, 400}, std::string(400, '\x10'));
    };
    const struct
    {
        const char* name;
        std::string bytes;
        bool decoded;
        const char* warning; // "" for none; else what the one warning says after the name and ": "
        long frames;         // decoded, or -N for some, fewer than N (the frames of the file cut short)
    } cases[] = {
        {"empty.wav", "", false, "not a sound file (", 0},
        {"text.ogg", "this is not a sound, only words\n", false, "not a sound file (", 0},
        {"headless.wav", wav.substr(0, 30), false, "not a sound file (", 0},
        {"aiff.wav", test::EncodedSoundBytes(test::ESoundContainer::Aiff, 1, 22050, tone), false,
         "not a WAV, Ogg or FLAC file of an encoding the engine reads", 0},
        {"gsm.wav", test::EncodedSoundBytes(test::ESoundContainer::WavGsm, 1, 22050, tone), false,
         "not a WAV, Ogg or FLAC file of an encoding the engine reads", 0},
        {"mute.wav", test::WavBytes({1, 22050, 16, 1, 0}, ""), true, "", 0},
        {"no-channels.wav", wavWith(0, 22050), false, "not a sound file (", 0},
        {"three.wav", wavWith(3, 22050), false, "3 channels (at most 2)", 0},
        {"many.wav", wavWith(255, 22050), false, "255 channels (at most 2)", 0},
        {"most.wav", wavWith(65535, 22050), false, "not a sound file (", 0},
        {"six.flac", test::FlacHeaderBytes(6, 22050, 100), false, "6 channels (at most 2)", 0},
        {"still.wav", wavWith(1, 0), false, "not a sound file (", 0},
        {"slow.wav", wavWith(1, 1), false, "rate 1 Hz (4000 to 192000)", 0},
        {"fast.wav", wavWith(1, 1000000000), false, "rate 1000000000 Hz (4000 to 192000)", 0},
        // Data cut short: what is there is the sound.
        {"short.wav", wav.substr(0, wav.size() / 2), true, "", long(wav.size() / 2 - 44) / 2},
        // (libsndfile finds no length in an Ogg file cut inside a page: no claim to fall short of.
        // Its pages are a few kilobytes long, so the cut is near the end.)
        {"short.ogg", ogg.substr(0, ogg.size() * 9 / 10), true, "", -100000},
        {"short.flac", flac.substr(0, flac.size() / 2), true, "cannot be decoded (", -40000},
        // Hours claimed from a few bytes.
        {"hours.wav", test::WavBytes({2, 96000, 16, 1, 0xffffffffu}, std::string(56, '\x10')), true, "", 14},
        {"hours.flac", test::FlacHeaderBytes(2, 96000, (std::uint64_t(1) << 36) - 1), false,
         "68719476735 frames (at most 2880000 in a sound decoded whole)", 0},
        {"hours.ogg", test::WithLastOggGranule(ogg, std::uint64_t(1) << 40), false,
         "1099511627776 frames (at most 2880000 in a sound decoded whole)", 0},
        // Below the limit, yet still nothing there.
        {"minute.flac", test::FlacHeaderBytes(2, 48000, 2880000), true, "truncated (0 of 2880000 frames)", 0},
    };
    for (const auto& c : cases) {
        test::WriteFile(c.name, c.bytes);
        SSoundFormat format;
        std::vector<std::int16_t> samples{1, 2, 3};
        bool decoded = !c.decoded;
        const std::vector<std::string> warnings = Warnings([&] { decoded = DecodeSound(c.name, &format, &samples); });
        EXPECT_EQ(c.decoded, decoded) << c.name;
        if (*c.warning) {
            ASSERT_EQ(1u, warnings.size()) << c.name;
            EXPECT_EQ(0u, warnings[0].rfind(std::string(c.name) + ": " + c.warning, 0)) << warnings[0];
        } else {
            EXPECT_EQ(std::vector<std::string>{}, warnings) << c.name;
        }
        if (decoded) {
            EXPECT_EQ(std::size_t(format.frames) * std::size_t(format.channels), samples.size()) << c.name;
        }
        if (c.frames >= 0)
            EXPECT_EQ(std::size_t(c.frames) * std::size_t(decoded ? format.channels : 1), samples.size()) << c.name;
        else
            EXPECT_TRUE(!samples.empty() && samples.size() < std::size_t(-c.frames)) << c.name << ": " << samples.size();
    }

    const std::vector<std::string> missing = Warnings([] {
        std::vector<std::int16_t> samples;
        EXPECT_FALSE(DecodeSound("nowhere.wav", nullptr, &samples));
        EXPECT_EQ(nullptr, CSoundStream::Open("nowhere.ogg"));
    });
    EXPECT_EQ((std::vector<std::string>{"Unable to open nowhere.wav", "Unable to open nowhere.ogg"}), missing);
}

TEST_F(SoundFileTest, AStreamReadInPiecesHandsOutWhatDecodingWholeDoesAndRewinds)
{
    for (const SKind& kind : kKinds) {
        const std::string name = std::string("music.") + kind.extension;
        test::WriteFile(name, kind.bytes(2, 44100, test::ToneSamples(2, 44100, 30000)));
        SSoundFormat format;
        std::vector<std::int16_t> whole;
        ASSERT_TRUE(DecodeSound(name, &format, &whole)) << name;

        const std::unique_ptr<CSoundStream> stream = CSoundStream::Open(name);
        ASSERT_NE(nullptr, stream) << name;
        EXPECT_EQ(2, stream->GetFormat().channels);
        EXPECT_EQ(44100, stream->GetFormat().rate);
        EXPECT_EQ(30000, stream->GetFormat().frames);
        for (int pass = 0; pass < 2; ++pass) {
            std::vector<std::int16_t> pieces;
            std::vector<std::int16_t> piece(2 * 4099);
            // Pieces of odd sizes, one frame among them, cut across the codecs' own blocks.
            for (long size = 1, got; (got = stream->Read(piece.data(), size)) > 0; size = size * 7 % 4099 + 1)
                pieces.insert(pieces.end(), piece.begin(), piece.begin() + 2 * got);
            EXPECT_EQ(whole, pieces) << name << " pass " << pass;
            EXPECT_EQ(0, stream->Read(piece.data(), 100)) << name;
            EXPECT_TRUE(stream->Rewind()) << name;
        }
    }
}

// A stream's length is not limited: a header's claim only ends where the data does.
TEST_F(SoundFileTest, AStreamOfAClaimBeyondItsDataEndsWhereTheDataDoes)
{
    test::WriteFile("claim.ogg", test::WithLastOggGranule(Ogg(1, 22050, test::ToneSamples(1, 22050, 100000)),
                                                          std::uint64_t(1) << 40));
    test::WriteFile("claim.flac", test::FlacHeaderBytes(2, 96000, (std::uint64_t(1) << 36) - 1));
    for (const char* name : {"claim.ogg", "claim.flac"}) {
        std::unique_ptr<CSoundStream> stream;
        const std::vector<std::string> warnings = Warnings([&] {
            stream = CSoundStream::Open(name);
            ASSERT_NE(nullptr, stream) << name;
            std::vector<std::int16_t> piece(2 * 4096);
            long total = 0;
            for (long got; (got = stream->Read(piece.data(), 4096)) > 0;)
                total += got;
            EXPECT_LE(total, 110000) << name;
        });
        EXPECT_LE(warnings.size(), 1u) << name;
    }
}

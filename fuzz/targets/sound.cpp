// Sound files as effects and music read them: decoded whole, and streamed in pieces with a
// rewind, through the engine's reader (src/sound/SoundFile.cpp) and libsndfile.
//
// Input: one byte choosing the size of the stream's pieces (1 to 256 frames times a power of
// two), then the sound file's bytes (libsndfile tells WAV, Ogg and FLAC apart by content).
//
// Checked: a format within the limits; a sound decoded whole holds its frames' samples and at
// most kMaxDecodedSoundFrames of them, and a WAV file at most kWavSamplesPerByte samples a byte
// of input (beside one block of slack); a stream's pieces are never more than asked for, hand out
// what decoding whole did, and begin again the same after Rewind.

#include "FuzzSupport.h"

#include "sound/SoundFile.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The most samples a WAV file of the encodings the reader takes holds a byte: ADPCM packs two.
constexpr std::size_t kWavSamplesPerByte = 2;
// What an ADPCM block header adds beside them, and one block the last bytes may stand for.
constexpr std::size_t kWavSlackSamples = 2 * 65536 + 64;
// The most frames the target streams of one input: libsndfile's claim for a stream is not
// limited, and Ogg and FLAC can pack a minute of silence into a few bytes.
constexpr long kStreamFrames = 4 * kMaxDecodedSoundFrames;

} // namespace

// libsndfile 1.2 leaves libvorbis's stream description allocated when an Ogg Vorbis file it
// recognised fails to open (some 6 KB a file; see docs/reliability.md). Any other leak still counts:
// a sound file the reader left open would show libsndfile's own allocations.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:vorbis_info_init\n";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::Start(argc, argv, fuzz::EStart::Files);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::CByteReader reader(data, size);
    const std::uint8_t choice = reader.Byte();
    const long pieceFrames = long(choice % 32 + 1) << (choice / 32);
    const std::string_view file = reader.Rest();
    fuzz::WriteFile("sound", file);

    SSoundFormat format;
    std::vector<std::int16_t> whole;
    const bool decoded = DecodeSound("sound", &format, &whole);
    if (decoded) {
        FUZZ_CHECK(format.channels >= 1 && format.channels <= kMaxSoundChannels, "a sound of too many channels");
        FUZZ_CHECK(format.rate >= kMinSoundRate && format.rate <= kMaxSoundRate, "a rate beyond the limits");
        FUZZ_CHECK(format.frames >= 0 && format.frames <= kMaxDecodedSoundFrames, "too long a sound decoded whole");
        FUZZ_CHECK(whole.size() == std::size_t(format.frames) * std::size_t(format.channels),
                   "samples that are not the frames decoded");
        if (file.substr(0, 4) == "RIFF")
            FUZZ_CHECK(whole.size() <= file.size() * kWavSamplesPerByte + kWavSlackSamples,
                       "more samples than a WAV file of that size holds");
        fuzz::TouchAll(whole.data(), whole.size());
    } else {
        FUZZ_CHECK(whole.empty(), "samples left from a refused sound");
    }

    const std::unique_ptr<CSoundStream> stream = CSoundStream::Open("sound");
    if (!stream)
        return 0;
    const SSoundFormat& streamed = stream->GetFormat();
    FUZZ_CHECK(streamed.channels >= 1 && streamed.channels <= kMaxSoundChannels, "a stream of too many channels");
    FUZZ_CHECK(streamed.rate >= kMinSoundRate && streamed.rate <= kMaxSoundRate, "a stream's rate beyond the limits");
    const std::size_t channels = std::size_t(streamed.channels);
    std::vector<std::int16_t> piece(std::size_t(pieceFrames) * channels);
    std::vector<std::int16_t> first;
    long total = 0;
    bool ended = false;
    while (total < kStreamFrames) {
        const long got = stream->Read(piece.data(), pieceFrames);
        FUZZ_CHECK(got >= -1 && got <= pieceFrames, "a piece longer than asked for");
        if (got <= 0) {
            ended = got == 0;
            break;
        }
        if (first.empty())
            first.assign(piece.begin(), piece.begin() + std::ptrdiff_t(std::size_t(got) * channels));
        if (decoded) {
            const std::size_t at = std::size_t(total) * channels;
            const std::size_t count = std::size_t(got) * channels;
            FUZZ_CHECK(at + count <= whole.size(), "a stream longer than the sound decoded whole");
            FUZZ_CHECK(std::equal(piece.begin(), piece.begin() + std::ptrdiff_t(count), whole.begin() + std::ptrdiff_t(at)),
                       "a stream's samples differ from the sound decoded whole");
        }
        total += got;
    }
    if (decoded && ended)
        FUZZ_CHECK(std::size_t(total) * channels == whole.size(), "a stream that ends before the sound decoded whole");

    if (!first.empty() && stream->Rewind()) {
        const long got = stream->Read(piece.data(), pieceFrames);
        FUZZ_CHECK(got == -1 || (std::size_t(got) * channels == first.size() &&
                                 std::equal(first.begin(), first.end(), piece.begin())),
                   "a rewound stream begins differently");
    }
    return 0;
}

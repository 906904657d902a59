#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace test {

// The fields of a WAV file's "fmt " and "data" chunk headers, written as they are, true or not.
struct SWavFields
{
    int channels = 1;
    std::uint32_t rate = 22050;
    int bits = 16;
    int encoding = 1; // 1: integer PCM
    std::uint32_t dataSize = 0; // what the "data" chunk claims to hold
};

// A RIFF header, a "fmt " chunk and a "data" chunk claiming fields.dataSize bytes, then data.
std::string WavBytes(const SWavFields& fields, std::string_view data);
// A 16-bit PCM WAV file holding samples (interleaved, channels to a frame).
std::string WavBytes(int channels, int rate, const std::vector<std::int16_t>& samples);
// Writes WavBytes(channels, rate, samples) to path, making parent folders.
void WriteWav(const std::filesystem::path& path, int channels, int rate, const std::vector<std::int16_t>& samples);

// The containers libsndfile's own writer makes for the tests.
enum class ESoundContainer
{
    Ogg,  // Ogg Vorbis, lossy
    Flac, // FLAC, 16-bit, lossless
    Aiff,   // AIFF, 16-bit: a container the engine does not read
    WavGsm, // WAV holding GSM 6.10: an encoding the engine does not read
    WavImaAdpcm, // WAV holding IMA ADPCM, lossy
};

// samples encoded into container by libsndfile's writer; "" when it could not.
std::string EncodedSoundBytes(ESoundContainer container, int channels, int rate, const std::vector<std::int16_t>& samples);

// frames frames of a tone, interleaved: each channel a sine of its own pitch, loud enough that a
// lossy codec keeps it and never at the 16-bit limits.
std::vector<std::int16_t> ToneSamples(int channels, int rate, int frames);

// ogg with the granule position (the frames played by its end) of its last page set to granule,
// the page's checksum made right again; ogg unchanged when it has no page.
std::string WithLastOggGranule(std::string ogg, std::uint64_t granule);

// The 42 bytes of a FLAC file's signature and STREAMINFO block, without any audio frames:
// channels 1..8, rate below 2^20, frames below 2^36 (0: unknown).
std::string FlacHeaderBytes(int channels, std::uint32_t rate, std::uint64_t frames);

} // namespace test

// velmar-fuzz-sound-seeds: writes the sound target's seed inputs (the layout in
// targets/sound.cpp: a byte choosing the stream's piece size, then a sound file), made with the
// test support's sound writers: WAV written by hand, Ogg Vorbis, FLAC and ADPCM by libsndfile.
//
//   velmar-fuzz-sound-seeds FOLDER   writes FOLDER/sound/NAME, replacing what the folder held

#include "support/SoundFiles.h"
#include "support/TempDir.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    if (argc != 2) {
        std::fprintf(stderr, "usage: velmar-fuzz-sound-seeds FOLDER\n");
        return 2;
    }
    try {
        using test::ESoundContainer;
        // Short sounds at the lowest rate: small seeds, yet a few of each codec's blocks.
        const int rate = 8000;
        const std::vector<std::int16_t> mono = test::ToneSamples(1, rate, 3000);
        const std::vector<std::int16_t> stereo = test::ToneSamples(2, rate, 3000);
        // Pieces of 7 frames, and of 4 x 32.
        const std::string odd(1, char(6)), big(1, char(31 + 2 * 32));
        const std::vector<std::pair<std::string, std::string>> seeds = {
            {"mono.wav", odd + test::WavBytes(1, rate, mono)},
            {"stereo.wav", big + test::WavBytes(2, rate, stereo)},
            {"adpcm.wav", odd + test::EncodedSoundBytes(ESoundContainer::WavImaAdpcm, 2, rate, stereo)},
            {"mono.ogg", odd + test::EncodedSoundBytes(ESoundContainer::Ogg, 1, rate, mono)},
            {"stereo.ogg", big + test::EncodedSoundBytes(ESoundContainer::Ogg, 2, rate, stereo)},
            {"mono.flac", odd + test::EncodedSoundBytes(ESoundContainer::Flac, 1, rate, mono)},
            {"stereo.flac", big + test::EncodedSoundBytes(ESoundContainer::Flac, 2, rate, stereo)},
            {"claims-hours.flac", odd + test::FlacHeaderBytes(2, 96000, (std::uint64_t(1) << 36) - 1)},
            {"mute.wav", odd + test::WavBytes({1, std::uint32_t(rate), 16, 1, 0}, "")},
        };
        const fs::path folder = fs::absolute(argv[1]) / "sound";
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (const auto& [name, bytes] : seeds)
            test::WriteFile(folder / name, bytes);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "velmar-fuzz-sound-seeds: %s\n", error.what());
        return 1;
    }
    return 0;
}

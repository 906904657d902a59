#pragma once

#include <string>
#include <vector>

namespace test {

// A WAV file's bytes (16-bit PCM) holding a sine tone of frequency Hz at amplitude (0..1) for
// seconds, the same in every channel.
std::string ToneWav(int rate, int channels, double seconds, double frequency, double amplitude = 0.5);

// What a WAV file holds, as samples in -1..1, interleaved.
struct SWave
{
    int channels = 0;
    int rate = 0;
    std::vector<float> samples;

    double Seconds() const { return channels > 0 && rate > 0 ? double(samples.size()) / channels / rate : 0.0; }
};

// Reads a WAV file of 16-bit PCM or 32-bit float samples (what OpenAL Soft's file output writes);
// false for anything else.
bool ReadWave(const std::string& bytes, SWave* wave);

// The root-mean-square level of channel between from and to seconds (clipped to the file).
double Level(const SWave& wave, int channel, double from, double to);

} // namespace test

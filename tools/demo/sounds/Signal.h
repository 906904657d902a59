#pragma once

#include <vector>

// A piece of sound as the demo's sound maker builds it: samples in -1 .. 1, interleaved when
// there is more than one channel.
namespace sfx {

// Every demo sound is made at this rate: the effects and the soft music have nothing worth
// keeping above its 11 kHz limit, and half the rate of a CD halves what the archive carries.
inline constexpr int kRate = 22050;

struct SSignal
{
    int channels = 1;
    int rate = kRate;
    std::vector<float> samples;

    // The number of frames (one sample per channel).
    long Frames() const { return long(samples.size()) / channels; }
};

// A mono signal of seconds of silence.
SSignal Silence(double seconds);

// Scales the samples so that the loudest is peak high (nothing for a silent signal).
void Normalize(SSignal& signal, float peak);

} // namespace sfx

/*
 * Makes a signal loop in place, by adding its tail onto the start or by fading the tail into the
 * head, then drops the tail.
 */
#include "Loop.h"

#include <cmath>

namespace sfx {

void WrapToLoop(SSignal& signal, long frames)
{
    const std::size_t loop = std::size_t(frames) * signal.channels;
    // loop is a multiple of channels, so i % loop stays in the same channel; frames must be above
    // 0.
    for (std::size_t i = loop; i < signal.samples.size(); ++i)
        signal.samples[i % loop] += signal.samples[i];
    signal.samples.resize(loop);
}

void CrossFadeToLoop(SSignal& signal, long fade)
{
    const long keep = signal.Frames() - fade;
    const int channels = signal.channels;
    // With 1000 frames and a fade of 100, frame 0 becomes mostly old frame 900, which followed
    // 899, the new last one.
    for (long i = 0; i < fade; ++i) {
        // Equal-power: uncorrelated noise keeps its loudness through the fade.
        const double x = (i + 0.5) / fade;
        const float in = float(std::sin(1.5707963267948966 * x)), out = float(std::cos(1.5707963267948966 * x));
        for (int c = 0; c < channels; ++c) {
            float& head = signal.samples[std::size_t(i) * channels + c];
            head = head * in + signal.samples[std::size_t(keep + i) * channels + c] * out;
        }
    }
    signal.samples.resize(std::size_t(keep) * channels);
}

} // namespace sfx

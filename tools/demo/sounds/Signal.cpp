/*
 * Makes silent signals and scales finished ones to a chosen peak.
 */
#include "Signal.h"

#include <algorithm>
#include <cmath>

namespace sfx {

SSignal Silence(double seconds)
{
    SSignal signal;
    signal.samples.assign(std::size_t(std::lround(seconds * kRate)), 0.0f);
    return signal;
}

void Normalize(SSignal& signal, float peak)
{
    float loudest = 0.0f;
    for (float sample : signal.samples)
        loudest = std::max(loudest, std::abs(sample));
    // Silence has no peak to scale by; going on would divide by zero.
    if (loudest == 0.0f)
        return;
    for (float& sample : signal.samples)
        sample *= peak / loudest;
}

} // namespace sfx

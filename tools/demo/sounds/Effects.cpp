#include "Effects.h"

#include "Envelope.h"
#include "Filter.h"
#include "Loop.h"
#include "Oscillator.h"
#include "Random.h"

#include <cmath>

// Peaks stay below 0.9: Vorbis overshoots a sharp peak by several percent, and the decoder
// would clip it.

namespace sfx {

namespace {

double Seconds(long frame)
{
    return double(frame) / kRate;
}

// One footfall added to signal at start seconds: the scuff of a sole (noise, low-passed) and
// the thud of a heel (a sine falling in pitch); tone > 1 makes it a little brighter.
void AddStep(SSignal& signal, double start, std::uint64_t seed, double tone)
{
    CRandom noise(seed);
    CLowPass low;
    CHighPass high;
    COscillator heel;
    const long first = std::lround(start * kRate);
    for (long i = 0; i < long(0.25 * kRate); ++i) {
        const double t = Seconds(i);
        const float scuff = high.Step(low.Step(noise.Bipolar(), 1400.0 * tone), 150.0);
        const float thud = heel.Sine(70.0 * tone + 50.0 * std::exp(-t / 0.02));
        signal.samples[std::size_t(first + i)] +=
            float(0.7 * scuff * Strike(t, 0.002, 0.03) + 0.8 * thud * Strike(t, 0.003, 0.04));
    }
}

} // namespace

SSignal RocketLaunch()
{
    SSignal signal = Silence(1.2);
    CRandom noise(0x1a0c);
    CLowPass low;
    CHighPass high;
    COscillator charge;
    for (long i = 0; i < signal.Frames(); ++i) {
        const double t = Seconds(i);
        const float thump = charge.Sine(45.0 + 75.0 * std::exp(-t / 0.05));
        const double brightness = 500.0 + 3500.0 * Strike(t, 0.06, 0.25);
        const float rush = high.Step(low.Step(noise.Bipolar(), brightness), 200.0);
        signal.samples[std::size_t(i)] =
            float((0.9 * thump * Strike(t, 0.004, 0.08) + 0.8 * rush * Strike(t, 0.02, 0.3)) *
                  Swell(t, 0.0, 1.0, 0.2));
    }
    Normalize(signal, 0.85f);
    return signal;
}

SSignal RocketHiss()
{
    const double loop = 2.0, fade = 0.25;
    SSignal signal = Silence(loop + fade);
    CRandom noise(0x4155);
    CBandPass band;
    CHighPass high;
    COscillator flutter;
    for (long i = 0; i < signal.Frames(); ++i) {
        const float hiss = high.Step(band.Step(noise.Bipolar(), 2500.0, 1.0), 500.0);
        // A slight flutter, as of a flame not quite steady.
        signal.samples[std::size_t(i)] = hiss * (1.0f + 0.12f * flutter.Sine(7.0));
    }
    CrossFadeToLoop(signal, std::lround(fade * kRate));
    Normalize(signal, 0.6f);
    return signal;
}

SSignal Blast()
{
    SSignal signal = Silence(2.2);
    CRandom noise(0xb1a5), sparks(0xc7ac);
    CLowPass low;
    CBandPass crackleBand;
    COscillator boom;
    for (long i = 0; i < signal.Frames(); ++i) {
        const double t = Seconds(i);
        const float depth = boom.Sine(30.0 + 50.0 * std::exp(-t / 0.15));
        const float roar = low.Step(noise.Bipolar(), 200.0 + 4000.0 * std::exp(-t / 0.12));
        // Sparse clicks, thinning out as the blast fades, rung through a band-pass.
        const bool spark = sparks.Unit() < 0.004 * std::exp(-t / 0.3);
        const float crackle = crackleBand.Step(spark ? sparks.Bipolar() * 8.0f : 0.0f, 1800.0, 2.0);
        signal.samples[std::size_t(i)] =
            float((1.0 * depth * Strike(t, 0.003, 0.35) + 0.9 * roar * Strike(t, 0.002, 0.45) + 0.5 * crackle) *
                  Swell(t, 0.0, 1.8, 0.4));
    }
    Normalize(signal, 0.85f);
    return signal;
}

SSignal RobotHum()
{
    // Whole hertz in a one-second loop: every partial ends a whole number of cycles in, so the
    // loop joins by itself. 100 and 101 Hz beat once a second, the throb.
    struct SPartial
    {
        double frequency, gain;
    };
    const SPartial partials[] = {{100, 1.0}, {101, 0.6}, {200, 0.5}, {300, 0.3}, {500, 0.12}, {1200, 0.04}, {1203, 0.04}};
    SSignal signal = Silence(1.0);
    for (const SPartial& partial : partials) {
        COscillator tone;
        for (long i = 0; i < signal.Frames(); ++i)
            signal.samples[std::size_t(i)] += float(partial.gain) * tone.Sine(partial.frequency);
    }
    Normalize(signal, 0.6f);
    return signal;
}

SSignal Footsteps()
{
    const double stride = 0.35; // seconds from one foot to the other: a run
    SSignal signal = Silence(2 * stride + 0.25);
    AddStep(signal, 0.0, 0xf001, 1.0);
    AddStep(signal, stride, 0xf002, 1.15);
    WrapToLoop(signal, std::lround(2 * stride * kRate));
    Normalize(signal, 0.8f);
    return signal;
}

} // namespace sfx

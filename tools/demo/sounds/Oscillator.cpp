/*
 * Turns a frequency per sample into a running phase and reads sine-based tones from it.
 */
#include "Oscillator.h"

#include "Signal.h"

#include <cmath>

namespace sfx {

namespace {

constexpr double kTwoPi = 6.283185307179586;

} // namespace

void COscillator::Advance(double frequency)
{
    m_phase += frequency / kRate;
    // Dropping whole cycles keeps the phase small, so a long sound loses no precision.
    m_phase -= std::floor(m_phase);
}

float COscillator::Sine(double frequency)
{
    Advance(frequency);
    return float(std::sin(kTwoPi * m_phase));
}

float COscillator::Soft(double frequency)
{
    Advance(frequency);
    // Peaks at 1 + 1/9, about 1.11, a quarter of the way through the cycle.
    return float(std::sin(kTwoPi * m_phase) - std::sin(3.0 * kTwoPi * m_phase) / 9.0);
}

double NoteFrequency(int note)
{
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

} // namespace sfx

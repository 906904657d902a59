#include "Filter.h"

#include "Signal.h"

#include <algorithm>
#include <cmath>

namespace sfx {

namespace {

constexpr double kPi = 3.141592653589793;

} // namespace

float CLowPass::Step(float in, double cutoff)
{
    const double a = 1.0 - std::exp(-2.0 * kPi * cutoff / kRate);
    m_out += float(a) * (in - m_out);
    return m_out;
}

float CHighPass::Step(float in, double cutoff)
{
    return in - m_low.Step(in, cutoff);
}

float CBandPass::Step(float in, double centre, double q)
{
    // Chamberlin's form; its tuning factor is kept below 1, where it stays stable.
    const float f = float(std::min(0.9, 2.0 * std::sin(kPi * centre / kRate)));
    const float damping = float(1.0 / q);
    m_low += f * m_band;
    const float high = in - m_low - damping * m_band;
    m_band += f * high;
    return m_band;
}

} // namespace sfx

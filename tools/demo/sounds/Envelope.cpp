/*
 * Turns a time into a gain by testing ever later limits, so each branch can count on the earlier
 * ones having failed.
 */
#include "Envelope.h"

#include <cmath>

namespace sfx {

namespace {

// 0 at 0, 1 at 1, along half a cosine.
double Ease(double x)
{
    return 0.5 - 0.5 * std::cos(3.141592653589793 * x);
}

} // namespace

double Strike(double t, double attack, double decay)
{
    if (t < 0.0)
        return 0.0;
    // An attack of 0 never gets in here, so nothing is divided by zero.
    if (t < attack)
        return t / attack;
    return std::exp(-(t - attack) / decay);
}

double Swell(double t, double attack, double hold, double release)
{
    if (t < 0.0)
        return 0.0;
    if (t < attack)
        return Ease(t / attack);
    if (t < attack + hold)
        return 1.0;
    if (t < attack + hold + release)
        return Ease(1.0 - (t - attack - hold) / release);
    return 0.0;
}

} // namespace sfx

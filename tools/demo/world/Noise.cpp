/*
 * Builds noise in layers: LatticeValue hashes whole-numbered points, ValueNoise blends the four
 * round a sample, Fractal sums octaves of that, and WarpedRidges bends and folds the sums into
 * crests. Nothing is kept between calls, so a result depends on the arguments alone and samples
 * may be taken in any order.
 */
#include "Noise.h"

#include <algorithm>
#include <cmath>

namespace demo {

namespace {

// Wraps i into 0 .. period - 1 when period > 0.
int Wrap(int i, int period)
{
    if (period <= 0)
        return i;
    // The remainder takes the sign of i, so negative ones are lifted: with period 4, -1 becomes 3.
    const int r = i % period;
    return r < 0 ? r + period : r;
}

// Slope and curvature are both 0 at t = 0 and t = 1, so neighbouring cells join without a crease.
double Quintic(double t)
{
    return t * t * t * (t * (t * 6.0 - 15.0) + 10.0);
}

} // namespace

double LatticeValue(int x, int y, std::uint32_t seed)
{
    // A 32-bit integer hash (the "lowbias32" mix): cheap, and no visible rows or columns.
    std::uint32_t h = std::uint32_t(x) * 0x8da6b343u ^ std::uint32_t(y) * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return double(h) / 4294967296.0;
}

double ValueNoise(double x, double y, std::uint32_t seed, int period)
{
    // Rounds down, not towards zero: x = -0.25 lies in cell -1 at fraction 0.75.
    const double fx = std::floor(x), fy = std::floor(y);
    const int x0 = int(fx), y0 = int(fy);
    const double tx = Quintic(x - fx), ty = Quintic(y - fy);
    const int ax = Wrap(x0, period), bx = Wrap(x0 + 1, period);
    const int ay = Wrap(y0, period), by = Wrap(y0 + 1, period);
    const double top = Mix(LatticeValue(ax, ay, seed), LatticeValue(bx, ay, seed), tx);
    const double bottom = Mix(LatticeValue(ax, by, seed), LatticeValue(bx, by, seed), tx);
    return Mix(top, bottom, ty) * 2.0 - 1.0;
}

double Fractal(double x, double y, int octaves, std::uint32_t seed, int period)
{
    double sum = 0.0, weight = 1.0, total = 0.0, scale = 1.0;
    for (int i = 0; i < octaves; ++i) {
        // Each octave has its own seed, so the layers do not repeat one another. Its period grows
        // with its scale: period 4 wraps at 4, 8, 16.
        sum += weight * ValueNoise(x * scale, y * scale, seed + std::uint32_t(i) * 7919u,
                                   period > 0 ? period * int(scale) : 0);
        total += weight;
        weight *= 0.5;
        scale *= 2.0;
    }
    // Three octaves weigh 1 + 0.5 + 0.25 = 1.75 in total. At least one octave is needed, or this
    // divides 0 by 0.
    return sum / total;
}

double WarpedRidges(double x, double y, std::uint32_t seed)
{
    // Turned off the lattice's axes and bent by a slower field, so the crests wander.
    const double u = 0.8 * x - 0.6 * y, v = 0.6 * x + 0.8 * y;
    const double wu = u + 0.35 * Fractal(u * 0.7, v * 0.7, 3, seed + 1);
    const double wv = v + 0.35 * Fractal(u * 0.7 + 4.3, v * 0.7 + 1.9, 3, seed + 2);
    const double ridge = 1.0 - std::abs(Fractal(wu, wv, 5, seed));
    return ridge * ridge;
}

double SmoothStep(double edge0, double edge1, double x)
{
    // With edge0 > edge1 both differences change sign, which reverses the curve. The edges must
    // differ.
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

double Mix(double a, double b, double t)
{
    return a + (b - a) * t;
}

} // namespace demo

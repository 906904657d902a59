#pragma once

#include <cstdint>

// Smooth pseudo-random fields over the plane, the same numbers on every run: the
// raw material of the height map and of every painted texture.
namespace demo {

// A value in [0, 1) fixed by the lattice point (x, y) and seed.
double LatticeValue(int x, int y, std::uint32_t seed);

// Value noise in [-1, 1]: lattice values joined by a smooth (quintic) blend, one
// feature per unit. period > 0 makes it tile every period units in x and y.
double ValueNoise(double x, double y, std::uint32_t seed, int period = 0);

// Sums octaves of value noise, each twice as fine and half as strong as the one
// before; normalised to [-1, 1]. period > 0 tiles the sum every period units
// (each octave tiles at its own multiple of it).
double Fractal(double x, double y, int octaves, std::uint32_t seed, int period = 0);

// Crests where a fractal crosses zero, bent and turned so that they wander like
// mountain ridges rather than follow the lattice; in [0, 1], 1 on a crest.
double WarpedRidges(double x, double y, std::uint32_t seed);

// 0 below edge0, 1 above edge1, a smooth S-curve between (edge0 > edge1 turns it round).
double SmoothStep(double edge0, double edge1, double x);

// a + (b - a) * t.
double Mix(double a, double b, double t);

} // namespace demo

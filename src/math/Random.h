#pragma once

// The engine's random numbers: the C library's generator, which the engine
// never seeds and scripts seed with math.randomseed.

constexpr int kRandomMax = 32767;

// The next value of the generator, scaled to 0..kRandomMax.
int RandomValue();

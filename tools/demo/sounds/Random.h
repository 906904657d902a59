#pragma once

#include <cstdint>

// The demo sounds' noise: a seeded generator, so every run makes the same samples.
namespace sfx {

class CRandom
{
public:
    explicit CRandom(std::uint64_t seed) : m_state(seed) {}

    // The next 32 random bits (SplitMix64: any seed, zero included, starts a good sequence).
    std::uint32_t Next();
    // A value in [-1, 1): white noise.
    float Bipolar() { return float(Next()) / 2147483648.0f - 1.0f; }
    // A value in [0, 1).
    float Unit() { return float(Next() >> 8) / 16777216.0f; }

private:
    std::uint64_t m_state;
};

} // namespace sfx

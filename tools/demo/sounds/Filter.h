#pragma once

// Filters that shape noise into hiss, rumble and thud. Each keeps its state between samples and
// takes its cutoff per sample, so a sweep is a cutoff that changes as it runs.
namespace sfx {

// A one-pole low-pass: passes what lies below cutoff (Hz), softens what lies above.
class CLowPass
{
public:
    float Step(float in, double cutoff);

private:
    float m_out = 0.0f;
};

// A one-pole high-pass: the input less its low-passed self.
class CHighPass
{
public:
    float Step(float in, double cutoff);

private:
    CLowPass m_low;
};

// A band-pass (a state-variable filter): what lies round centre (Hz), narrower for a larger q.
class CBandPass
{
public:
    float Step(float in, double centre, double q);

private:
    float m_low = 0.0f, m_band = 0.0f;
};

} // namespace sfx

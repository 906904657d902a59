#pragma once

// How loud a sound is over its life: the shapes every demo sound is cut with. t is the time in
// seconds since the sound began; each answers a gain in 0 .. 1.
namespace sfx {

// A strike: rises linearly over attack seconds, then dies away exponentially, falling to
// about a third every decay seconds. 0 before it starts.
double Strike(double t, double attack, double decay);

// A swell: rises over attack seconds, holds, and falls to nothing over release seconds after
// hold seconds at full strength; both ramps are half a sine, so there is no corner to click.
double Swell(double t, double attack, double hold, double release);

} // namespace sfx

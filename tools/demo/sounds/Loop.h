#pragma once

#include "Signal.h"

// Sounds the engine plays over and over (the rocket's hiss, the robots' hum, the footsteps, the
// music) must join end to start without a click.
namespace sfx {

// Folds everything past frames back onto the start (added), then cuts the signal to frames: a
// sound made as if it rang on after the loop's end is heard ringing into the loop's next turn.
// Suits sounds built of notes and strikes that start and end in silence.
void WrapToLoop(SSignal& signal, long frames);

// Cross-fades the last fade frames of the signal into its first fade frames and cuts them off:
// a steady sound (filtered noise) then runs from its end into its start with no seam.
void CrossFadeToLoop(SSignal& signal, long fade);

} // namespace sfx

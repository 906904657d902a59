#pragma once

#include "Signal.h"

// The demo game's sound effects, mono, each from its own fixed seeds: the same samples on
// every run. Those the game loops say so; their ends join their starts without a seam.
namespace sfx {

// A rocket leaving its launcher: a low thump and a rush of air that brightens and dies away.
SSignal RocketLaunch();
// A rocket's flight, looped while it flies: a bright, steady hiss of filtered noise.
SSignal RocketHiss();
// A rocket going off: a falling boom, a roar that darkens as it fades, and crackle.
SSignal Blast();
// A robot hovering, looped to follow it: a low electric hum that throbs once a second.
SSignal RobotHum();
// Running feet, looped while the player runs: two steps, a little unlike each other.
SSignal Footsteps();

} // namespace sfx

#pragma once

#include "Signal.h"

// The demo game's music: a quiet stereo loop, made note by note from a fixed score.
namespace sfx {

// 24 seconds at 80 beats a minute: four chords (A minor, F, C, G), two bars each, held by a
// soft pad, walked through by a plucked arpeggio that moves between the ears, over a bass on the
// first and third beats. Notes still ringing at the end ring on into the loop's start.
SSignal Music();

} // namespace sfx

#pragma once

#include "Canvas.h"
#include "MD3Writer.h"

#include <string>

// The demo's rocket launcher: a tube with grips and a sight, in the frame of the hand that
// holds it (the engine draws it at the torso's tag_weapon): the rear grip at the origin,
// the muzzle toward +x, the tube above the grip so that it rests on the shoulder.
namespace figure {

// The launcher's mesh, its one surface naming skin as its material.
md3::SModel BuildLauncher(const std::string& skin);
// Its skin picture.
CCanvas PaintLauncher();

} // namespace figure

#pragma once

#include "Image.h"

// Pictures drawn flat on the screen or facing the camera, with alpha.
namespace demo {

// "smoke.tga", 64 x 64: a soft, lumpy puff, white-grey, its alpha falling smoothly
// to 0 well inside the edge (the engine draws puffs as camera-facing squares).
CImage PaintSmoke();

// "crosshair.tga", 16 x 16: four white arms with a dark outline round a small
// open centre, so it shows on the sky and on the ground alike; transparent elsewhere.
CImage PaintCrosshair();

} // namespace demo

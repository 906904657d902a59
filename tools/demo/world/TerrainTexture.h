#pragma once

#include "Image.h"

// The terrain's texture: the engine stretches it once over the whole height map,
// texture u = x / 257 and v = z / 257 for pixel (x, z), v = 0 being the picture's
// top row. Painted from the same height function as the map: sand in the low
// ground, grass on gentle slopes, rock on steep ones and high up, snow on the
// highest peaks, a packed-earth floor in the arena, and the relief shaded as by
// a low sun, since the engine's light from straight above leaves most slopes
// fully lit.
namespace demo {

// A side x side picture (side a power of two: the engine builds mip-maps from it).
CImage PaintTerrainTexture(int side);

} // namespace demo

#pragma once

#include "Image.h"

#include <cstdint>
#include <functional>

// Painted surfaces the models' textures are made of. Each takes (u, v), 0..1 across
// the area it fills, v = 0 at the area's top; the ones meant to repeat over a solid
// join seamlessly at their edges.
//
// Sides of a solid get about half the light its top does (the engine's light
// shines straight down), so the colours here are kept light.
namespace demo {

// Wooden planks running across, planks of them, with grain and dark gaps; seed varies the wood.
SColour Planks(double u, double v, int planks, std::uint32_t seed);

// Speckled stone (a rock face or granite), repeating.
SColour Granite(double u, double v, std::uint32_t seed);

// Dressed stone blocks in courses (rows of blocks, each course shifted by half a
// block) with mortar between, repeating.
SColour Masonry(double u, double v, int courses, int blocksPerCourse, std::uint32_t seed);

// Painted metal: colour with panel seams every 1 / panels of the area, rivets along
// them and light wear, repeating.
SColour MetalPanels(double u, double v, const SColour& paint, int panels, std::uint32_t seed);

// A round light: centre colour fading to edge colour towards the area's rim, with a
// small highlight.
SColour Glow(double u, double v, const SColour& centre, const SColour& edge);

// Diagonal warning stripes, yellow and black.
SColour Hazard(double u, double v, int stripes);

// Painters of the surfaces above, for CImage::Paint and CAtlas::Paint.
std::function<SColour(double u, double v)> PaintMetal(const SColour& paint, int panels, std::uint32_t seed);
std::function<SColour(double u, double v)> PaintGlow(const SColour& centre, const SColour& edge);

// A wheel's face: a hub, spokes and a rim, in the given paint.
SColour WheelFace(double u, double v, const SColour& paint);

} // namespace demo

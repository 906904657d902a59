#pragma once

#include <cstdint>
#include <vector>

// The shape of the demo world's ground: one smooth height function that both the
// height map and the terrain texture are made from, so the colours fit the hills.
//
// Coordinates are height-map pixels: pixel (x, z) stands at world (10 x, h, 10 z),
// and h is in world units (0..255, unscaled). The map has 257 x 257 pixels, so the
// ground spans 2560 x 2560 world units.
//
// The arena, where the player starts, is flat ground at height 48 within 70 world
// units of pixel (86, 84), that is of world (860, 48, 840); it meets the hills
// around it over the next 90 units. Its north-west rim looks down into a sandy valley
// (floor at 14) where the robots patrol, round world (740, 725); the valley winds from
// the west edge past there, along the east side at about x 1650 and out at the
// south-east corner. Rolling grass hills lie all round, a rocky hill rises east of
// the valley, and mountains close the world in at its edges.
namespace demo {

constexpr int kMapSide = 257;
constexpr double kCellSize = 10.0;        // world units between neighbouring pixels
constexpr double kArenaX = 86.0;          // the arena's centre, in pixels
constexpr double kArenaZ = 84.0;
constexpr double kArenaHeight = 48.0;     // world units
constexpr double kArenaFlatRadius = 7.0;  // pixels of level ground
constexpr double kArenaBlendRadius = 16.0; // pixels, where the hills take over
constexpr double kValleyFloor = 14.0;

// The ground height at pixel position (x, z) (fractions allowed, outside the map
// too), before rounding to the map's whole units.
double GroundHeight(double x, double z);

// The slope there: the rise per world unit of horizontal distance (0 = level, 1 = 45 degrees).
double GroundSlope(double x, double z);

// The height map's pixels, kMapSide x kMapSide, row by row (z), each the rounded height.
std::vector<std::uint8_t> HeightMapLevels();

} // namespace demo

#pragma once

#include "app/Recording.h"

#include <cstddef>
#include <string>

// The checksum of the world that a recorded run and its replay compare: every world object's kind,
// position, rotation, velocity and health, in the world list's order (which follows what the game
// did, never addresses), then every scriptable entity's properties, as a set. Two runs of the same
// play-through give the same items once Lua's collector has freed what nothing reaches.

// The world as it stands now; collect Lua's garbage first for entities to count alike.
SWorldCheck CheckWorld();

// A person's name for the index-th item of CheckWorld as the world stands now ("object 12 (robot
// at 700.5, 61.2, 712)", "entity 3 (properties score, state)"), or "nothing" past the end.
std::string DescribeWorldItem(std::size_t index);

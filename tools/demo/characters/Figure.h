#pragma once

#include "MD3Writer.h"

#include <string>

// The demo figure as the engine's three player meshes: the legs (lower, with tag_torso),
// the torso with both arms (upper, with tag_head and tag_weapon) and the head. Every
// character of the demo shares the figure; only the skin its surfaces name differs.
namespace figure {

struct SFigureMeshes
{
    md3::SModel head, upper, lower;
};

// The three meshes with every animation frame, their surfaces naming skin (a file name the
// engine loads as their material).
SFigureMeshes BuildFigure(const std::string& skin);

} // namespace figure

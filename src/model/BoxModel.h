#pragma once

#include "model/MD3Writer.h"

#include <string>
#include <vector>

// A textured cube as an MD3 model: the smallest stand-in for a character part or a
// prop that still has frames, a material and attachment tags.
namespace md3 {

struct SBoxOptions
{
    std::string name = "box";
    int frames = 1;
    float size = 1.0f;         // edge length in world units
    float liftPerFrame = 0.1f; // how far frame f is raised: f * liftPerFrame world units
    std::string shader = "textures/box.tga";
    // Tags to add to every frame: "tag_weapon" sits at the centre of the +x (forward)
    // face, every other name at the centre of the top face; all follow the lift.
    std::vector<std::string> tags;
};

// A cube centred on the origin (in frame 0), 24 vertices (four per face, each face with
// its own outward normal and the whole texture), 12 triangles wound counter-clockwise
// seen from outside, in one surface named "box".
SModel MakeBox(const SBoxOptions& options);

// The options of a box character's three parts, as the engine's MD3 characters are rigged: "head",
// "upper" (tagged for the weapon and the head) and "lower" (tagged where the body sits), each with
// its name, size and tags set and the rest as common gives them; a new list.
std::vector<SBoxOptions> BoxCharacterParts(const SBoxOptions& common);

} // namespace md3

#pragma once

#include <string>
#include <vector>

// Everything the demo game's characters need, written under a data folder: the player
// figure "hero" and the guards' figure "guard" (meshes, skin, animation.cfg and their .oz3
// files) and the weapon "launcher". The same bytes on every run.
namespace figure {

// Writes the files under folder (made when missing); the paths written, relative to folder,
// or an empty list with the reason in error when a file could not be written.
std::vector<std::string> WriteDemoCharacters(const std::string& folder, std::string& error);

} // namespace figure

#pragma once

#include <string>
#include <vector>

// The demo game's sounds, written as Ogg Vorbis under sounds/ in a data folder: the effects
// (mono, for the engine to place in the world) and the music (stereo). The same bytes on
// every run.
namespace sfx {

// Writes the files under folder (made when missing); the paths written, relative to folder,
// or an empty list with the reason in error when a file could not be made or written.
std::vector<std::string> WriteDemoSounds(const std::string& folder, std::string& error);

} // namespace sfx

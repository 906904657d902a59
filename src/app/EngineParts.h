#pragma once

#include <string>

// The engine's parts in one list, in their start-up order; the shut-down order is its reverse.
// Host parts (the log, the file system, video with the window, the sound device, the caches of
// materials, models and sounds, the frame-rate label) live for the whole run. Game parts (the
// script host with every script function, the physics world, the collision space with every
// object, the environment, the terrain, the labels scripts made, the voices and the music, what
// the frame script and the input hold for a game) are what a game's startup.lua builds on: a
// reload stops and starts them alone.
namespace velmar {

// Starts every part in order; 0, or -1 at the first part that cannot start (the file system, the
// script host, video), *failure then saying why in a few words. The parts before it stay started.
int StartEngineParts(const char* appPath, std::string* failure);
// Stops every part in the shut-down order, naming each main step in the log first; 0. A part that
// never started does nothing.
int StopEngineParts();

// Stops the game parts in the shut-down order; the host parts stay as they are. 0.
int StopGameParts();
// Starts the game parts in the start-up order, as a start does; 0, or -1 when the script host
// cannot be made (*failure then says so).
int StartGameParts(std::string* failure);

} // namespace velmar

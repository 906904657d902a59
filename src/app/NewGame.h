#pragma once

#include <string>

// Writes a small game that runs at once into folder: startup.lua (window, terrain, player, crate,
// launcher), a README of three lines, and under data/ its height map, textures, meshes and the
// player character, all made here. The folder is made when missing; one that exists and is not
// an empty folder is refused. Returns the process's exit status: 0 when written, 1 when refused
// or not writable (one line on standard error says why).
int WriteNewGame(const std::string& folder);

#pragma once

// Registers SetWindowTitle and SetFullscreen, the script functions for the game's window;
// returns 0.
int RegisterWindowFunctions();

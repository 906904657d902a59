#pragma once

// Registers the script functions SetMouseGrab and Quit and puts the pointer's grab back to
// following the mouse look (a quit asked for lasts until the next engine start, in
// CInput::CatchQuitSignals). Returns 0.
int RegisterGrabQuitFunctions();

#pragma once

// Registers the script functions SetMouseGrab and Quit (what they set starts afresh with each
// engine start, in CInput::CatchQuitSignals). Returns 0.
int RegisterGrabQuitFunctions();

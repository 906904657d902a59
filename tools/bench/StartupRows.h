#pragma once

#include "RowRunner.h"

#include <string>
#include <vector>

// The demo's start-up to its first frame on screen: a fresh process of this program (started
// with --first-frame) runs StartEngine and one RunFrame, whose end is the first buffer swap, and
// reports through a pipe; timed from before the process is made to that report. Beside it, the
// same for a game whose startup.lua only opens the window. Needs a display. Returns the row when
// its name contains filter.
std::vector<SBenchResult> RunStartupRows(const std::string& filter, int repetitions);

// The measured process's side: with the arguments "--first-frame FD", starts the game in the
// working folder, runs its first frame, writes the process's CPU seconds to FD and exits with 0
// (1 when the game did not start); -1 for other arguments, which the caller handles.
int RunFirstFrameChild(int argc, char** argv);

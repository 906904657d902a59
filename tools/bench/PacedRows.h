#pragma once

#include "RowRunner.h"

#include <string>
#include <vector>

// What a paced game costs: a simple scene (the demo's terrain, a few crates, the player) whose
// startup.lua calls SetFrameRateLimit(60), run for a few seconds of real time in a fresh process of
// this program (started with --paced-scene), beside the same scene with no limit. Reported per
// second of play, so the CPU column reads as the share of one core the whole process took, its GL
// driver's threads included (the X server's work is not counted). Needs a display. Returns the
// row when its name contains filter.
std::vector<SBenchResult> RunPacedRows(const std::string& filter, int repetitions);

// The measured process's side: with the arguments "--paced-scene FD", starts the game in the
// working folder, runs frames for a warm-up and then for the measured seconds, writes "wall cpu
// frames" to FD and exits with 0 (1 when the game did not start); -1 for other arguments, which
// the caller handles.
int RunPacedSceneChild(int argc, char** argv);

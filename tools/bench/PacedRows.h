#pragma once

#include "RowRunner.h"

#include <string>
#include <vector>

// What a paced game costs: a simple scene (a small flat ground, a few crates, the player) whose
// startup.lua calls SetFrameRateLimit(60), run for a few seconds of real time in a fresh process of
// this program (started with --paced-scene), beside the same scene with no limit. Reported per
// second of play, so the CPU column reads as the share of one core the whole process took, its GL
// driver's threads included (the X server's work is not counted). Two more rows divide the paced
// process's CPU: the engine's own (the main thread's time outside the GL driver and X, as a third,
// sampled process finds it) and the GL driver's (the rest of the main thread, and the threads the
// driver starts, such as a software renderer's). Needs a display. Returns the rows whose name
// contains filter.
std::vector<SBenchResult> RunPacedRows(const std::string& filter, int repetitions);

// The measured process's side: with the arguments "--paced-scene FD [sampled]", starts the game in
// the working folder, runs frames for a warm-up and then for the measured seconds (sampling the
// main thread's CPU with "sampled"), writes "wall cpu main-thread-cpu frames engine-samples
// driver-samples other-threads renderer" to FD and exits with 0 (1 when the game did not start);
// -1 for other arguments, which the caller handles.
int RunPacedSceneChild(int argc, char** argv);

#pragma once

#include "RowRunner.h"

#include <string>
#include <vector>

// The demo game's frame, under a real window (X, Mesa's GL): the unprofiled frame beside a frame
// that only clears and swaps, the engine's own CPU time beside the GL driver's, and each step of
// the frame (app/Engine.h's GetFrameSteps) as a share of the whole. Every row of this group
// comes from the same frames, so the group is measured at once rather than row by row.

// The names of the rows RunFrameRows can make, in table order.
std::vector<std::string> FrameRowNames();
// Starts the demo in a copy of the assembled game (needs a display), runs it, and returns the
// rows whose name contains filter (all for an empty one), each from `samples` samples.
std::vector<SBenchResult> RunFrameRows(const std::string& filter, int samples);

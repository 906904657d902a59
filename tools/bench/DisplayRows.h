#pragma once

#include "RowRunner.h"

#include <string>
#include <vector>

// The rows that draw: the demo's frame, animated characters, the start-up and a paced scene. They need a real
// window (an X display; scripts/bench starts a virtual one) while the other rows run the engine on
// SDL's dummy driver, and the engine starts once per process at a time: so they run first, in a
// child process of their own, which hands its results back through a pipe (the start-up row
// starts further processes of its own: see StartupRows.h). Call before anything
// starts SDL. Returns the rows whose name contains filter (all for an empty one); none, with a
// line on standard error, when there is no display. Throws std::runtime_error when the child fails.
std::vector<SBenchResult> RunDisplayRows(const std::string& filter, int repetitions);

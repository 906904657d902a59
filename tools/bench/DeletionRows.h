#pragma once

#include "RowRunner.h"

#include <vector>

// The deletion sweep of one frame in a world of the 256 terrain blocks and 1,000 boxes: all 1,000
// boxes killed, beside 10 of them. Needs the engine started.
std::vector<SBenchRow> MakeDeletionRows();

#pragma once

#include "RowRunner.h"

#include <vector>

// The demo's start-up to its first frame on screen (StartEngine, then one RunFrame, whose end is
// the first buffer swap), beside a game whose startup.lua only opens the window. Needs a display.
std::vector<SBenchRow> MakeStartupRows();

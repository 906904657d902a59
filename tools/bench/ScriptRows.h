#pragma once

#include "RowRunner.h"

#include <vector>

// An event into Lua (FireEvent on a box's entity → the bound function → GetPosition of the
// entity's target → return), beside a bare lua_pcall of an empty function. Needs the engine started.
std::vector<SBenchRow> MakeScriptRows();

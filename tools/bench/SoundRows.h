#pragma once

#include "RowRunner.h"

#include <vector>

// The sound engine's frame with 64 voices following moving objects, beside plain OpenAL updating
// the listener and 64 sources of its own by hand. Needs the engine started (with OpenAL Soft's
// silent output: the bench sets ALSOFT_DRIVERS=null).
std::vector<SBenchRow> MakeSoundRows();

#pragma once

#include "RowRunner.h"

#include <vector>

// 50 MD3 characters (the demo's hero and guard, from the assembled game) drawn with blended
// frames each frame, beside the same triangles drawn straight from one stored frame; both end
// with the buffer swap. Needs a display; each row starts and stops the engine itself.
std::vector<SBenchRow> MakeAnimationRows();

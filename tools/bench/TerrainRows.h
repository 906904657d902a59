#pragma once

#include "RowRunner.h"

#include <vector>

// The load of a 2049 × 2049 height map (256 blocks of 129 × 129 points), and of 1025 and 513
// (for the curve against the file's size), through CTerrain::LoadHeightmap, beside decoding the
// same image and reading its heights, the least any terrain needs; the notes give the file's size
// and the memory the terrain holds per block vertex. Needs the engine started.
std::vector<SBenchRow> MakeTerrainRows();

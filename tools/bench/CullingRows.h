#pragma once

#include "RowRunner.h"

#include <vector>

class CBenchWorld;

// DrawVisible over the 256 terrain blocks and 200, 2,000 and 20,000 boxes, beside a brute-force
// test of every world object's bounding box against the camera's six planes (drawing the same
// objects afterwards). The rows use world, which must outlive them.
std::vector<SBenchRow> MakeCullingRows(const CBenchWorld& world);

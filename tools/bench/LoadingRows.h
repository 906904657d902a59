#pragma once

#include "RowRunner.h"

#include <vector>

// Rows that load large meshes: the engine's load into a model (CModel::LoadMesh, as a model
// definition loads its mesh) beside tinyobjloader on two OBJ files and beside assimp on the
// OBJ grid and an MD3. Their files are written into the working directory when a row first
// needs them. Rows whose reference library was not built in are left out, with a line on
// standard error.
std::vector<SBenchRow> MakeLoadingRows();

// The peak memory of one load is measured in a process of its own: velmar-bench started again
// with "--load-child LOADER FILE FD", which writes its peak in KiB to the descriptor FD. When argv
// is such a command line, does that load and returns the exit status (0 when it loaded);
// otherwise returns -1 and does nothing.
int RunLoadingChild(int argc, char** argv);

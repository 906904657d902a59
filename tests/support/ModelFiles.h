#pragma once

#include "math/Vector3.h"

#include <string>
#include <vector>

namespace test {

// One axis-aligned box of a mesh: its group (the part's name), centre and half extents.
struct SMeshBox
{
    std::string group;
    CVector3 centre;
    CVector3 half;
};

// An OBJ mesh with one group per box, each face two triangles facing outwards; written to path
// (parent folders made). With a texture, every box is drawn with it through a material library
// written beside the mesh (path with ".mtl" for ".obj").
void WriteBoxMesh(const std::string& path, const std::vector<SMeshBox>& boxes, const std::string& texture = "");
// A model definition (".ozm") naming mesh, with elements as the root's children; written to path.
void WriteModelDefinition(const std::string& path, const std::string& mesh, const std::string& elements);

} // namespace test

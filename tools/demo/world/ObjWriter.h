#pragma once

#include "Mesh.h"

#include <string>
#include <vector>

// Writes meshes as Wavefront OBJ files with MTL material libraries, the subset the
// engine's OBJ loader reads: "g" groups, "usemtl", triangles with
// position/texture/normal indices at every corner, and "map_Kd" textures.
namespace demo {

// A material of the library: its name and the texture it draws with.
struct SMaterial
{
    std::string name;
    std::string texture; // path from the data folder's root, e.g. "textures/crate.tga"
};

// Numbers as the files hold them: at most six significant digits, never "-0".
std::string FormatNumber(double value);

// The OBJ text of parts, each a group that uses its material, naming the library
// materialLibrary (a path from the data folder's root: the engine does not read it
// relative to the OBJ file). Equal positions, texture coordinates and normals are
// written once.
std::string ObjText(const std::vector<SMeshPart>& parts, const std::string& materialLibrary);

// The MTL text of materials.
std::string MtlText(const std::vector<SMaterial>& materials);

} // namespace demo

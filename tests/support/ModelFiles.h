#pragma once

#include "MD3Writer.h"
#include "math/Vector3.h"

#include <cstdint>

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

// The text of an OBJ height field of columns x rows cells, cut into `groups` bands of rows: one
// position, texture coordinate and normal per grid point under one number, two faces a cell,
// coordinates with five decimals. With materials, each band says "usemtl m<band % 4>" after a
// "mtllib grid.mtl" (not written here).
std::string GridObjText(int columns, int rows, int groups, bool materials);
// The text of an OBJ file as modelling programs export one: `objects` patches of side x side
// cells, each with its own positions, texture coordinates and normals written before its
// faces (six and four decimals), an "o", "g", "usemtl m<k % 4>" and "s" line, so every corner
// names three different numbers.
std::string ExporterObjText(int objects, int side);
// `lines` random lines from seed: coordinates in every notation (and damaged ones), faces with
// one to five corners in every field layout, relative, zero, past-the-end and huge indices,
// groups, materials of "lib.mtl" (newmtl m0 .. m3, not written here), comments and junk, with
// LF, CR LF and lone CR line ends. What the loader makes of it is only defined by its rules
// for damaged files.
std::string ScrambledObjText(std::uint32_t seed, int lines);
// An MD3 model from seed: `surfaces` surfaces of `frames` frames of `vertices` vertices with
// positions across the int16 range, every normal byte pair, random texture coordinates and
// triangles, and `tags` tags a frame.
md3::SModel RandomMd3Model(std::uint32_t seed, int surfaces, int frames, int vertices, int tags);

} // namespace test

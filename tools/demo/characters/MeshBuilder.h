#pragma once

#include "Transform.h"

#include <array>
#include <cstdint>
#include <vector>

// The demo figures and their weapon are made of blocks: boxes with their vertical edges
// cut off, tapered from bottom to top. Each block hangs on a bone, so posing the bones
// moves it; every vertex keeps its bone-local position and normal for that.
namespace figure {

// A part of the skin texture, in texture coordinates (v = 0 is the image's top row); empty
// until set.
struct SRect
{
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
};

// One block in the coordinates of the place it is put at: its cross-section lies in the
// x-z plane around (centreX, centreZ) and is pulled along y from bottom to top.
struct SBlock
{
    float bottom = 0, top = 1;
    float centreX = 0, centreZ = 0;
    float halfX0 = 0.5f, halfZ0 = 0.5f; // half sizes at the bottom
    float halfX1 = 0.5f, halfZ1 = 0.5f; // and at the top
    // How far the vertical edges are cut, as a share of the smaller half size (0: a box).
    float bevel = 0;
    // Smooth: the sides shade as one rounded surface; otherwise every side is flat.
    bool smooth = false;
    SRect sides;       // every side face shows the whole of this rect, bottom at v1
    SRect front, back; // the +x and -x faces, when set (non-empty); else sides
    SRect caps;        // top and bottom
    bool bottomCap = true, topCap = true;
};

struct SMeshVertex
{
    int bone = 0;
    SVec3 position; // bone-local
    SVec3 normal;   // bone-local, unit length
    std::array<float, 2> uv{};
};

// Triangles of blocks, wound counter-clockwise seen from outside (the side the engine draws).
class CMeshBuilder
{
public:
    // Adds block on bone, placed by place (bone-local).
    void AddBlock(int bone, const STransform& place, const SBlock& block);

    const std::vector<SMeshVertex>& GetVertices() const { return m_vertices; }
    const std::vector<std::array<std::int32_t, 3>>& GetTriangles() const { return m_triangles; }

private:
    std::int32_t Add(int bone, const STransform& place, const SVec3& p, const SVec3& n, float u, float v);

    std::vector<SMeshVertex> m_vertices;
    std::vector<std::array<std::int32_t, 3>> m_triangles;
};

// Whether r was set (has an area).
bool IsSet(const SRect& r);

} // namespace figure

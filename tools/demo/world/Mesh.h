#pragma once

#include "math/Vector3.h"

#include <cstdint>
#include <string>
#include <vector>

// Triangle meshes built from simple solids, for the OBJ files of the demo world.
// Every triangle is wound counter-clockwise seen from outside, the side the
// engine draws (it culls back faces), and the builder refuses any triangle whose
// winding disagrees with its normals.
namespace demo {

struct SVertex
{
    CVector3 position;
    CVector3 normal;
    float u = 0.0f, v = 0.0f; // OBJ texture coordinates: v = 0 is the picture's bottom row
};

// One mesh part (an OBJ group): what a model definition names as a subgroup.
struct SMeshPart
{
    std::string name;
    std::string material; // the MTL material it is drawn with
    std::vector<SVertex> vertices;
    std::vector<std::uint32_t> indices; // three per triangle
};

// A rectangle of a texture in OBJ texture coordinates (v up).
struct SUvRect
{
    float u0 = 0.0f, v0 = 0.0f, u1 = 1.0f, v1 = 1.0f;

    // The point at fractions (s, t) across the rectangle.
    float U(float s) const { return u0 + (u1 - u0) * s; }
    float V(float t) const { return v0 + (v1 - v0) * t; }
};

// A place to build a solid at: an origin and three unit axes, right-handed.
struct SFrame
{
    CVector3 origin;
    CVector3 x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};

    CVector3 Point(const CVector3& local) const { return origin + x * local.x + y * local.y + z * local.z; }
    CVector3 Direction(const CVector3& local) const { return x * local.x + y * local.y + z * local.z; }

    // Axes as the world's, at origin.
    static SFrame At(const CVector3& origin);
    // At origin with its y axis along the unit vector axis (for cylinders and cones).
    static SFrame Along(const CVector3& origin, const CVector3& axis);
};

// Faces of a box, for leaving some out where another solid covers them.
enum EBoxFace : unsigned
{
    FACE_POS_X = 1u << 0,
    FACE_NEG_X = 1u << 1,
    FACE_POS_Y = 1u << 2,
    FACE_NEG_Y = 1u << 3,
    FACE_POS_Z = 1u << 4,
    FACE_NEG_Z = 1u << 5,
    FACE_ALL = 63u,
};

// Adds solids to one mesh part.
class CMeshBuilder
{
public:
    explicit CMeshBuilder(SMeshPart& part) : m_part(part) {}

    // Adds a vertex; its index.
    std::uint32_t AddVertex(const SVertex& vertex);
    // Adds the triangle a, b, c. Throws std::logic_error when it has no area or its
    // winding faces away from its vertices' normals.
    void AddTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c);

    // A box of edge lengths size centred on the frame's origin; every face shows the whole of uv.
    void AddBox(const SFrame& frame, const CVector3& size, const SUvRect& uv, unsigned faces = FACE_ALL);
    // The same, with the texture repeating every tile world units across each face,
    // measured in world coordinates, so that boxes of any size share one scale and
    // neighbouring boxes line up.
    void AddTiledBox(const SFrame& frame, const CVector3& size, float tile, unsigned faces = FACE_ALL);
    // A closed tube along the frame's y axis from y = 0 to y = height, radius bottom
    // at its foot and top at its head (0 makes a cone point), in segments sides; the
    // side shows uv wrapped once round, each end cap (left out when capUv is null or
    // its radius is 0) the disc inscribed in capUv.
    void AddCylinder(const SFrame& frame, float bottom, float top, float height, int segments, const SUvRect& uv,
                     const SUvRect* capUv);
    // An ellipsoid of half-axes radii (along the frame's x, y, z) centred on the
    // frame's origin, rings from pole to pole and segments round; uv wrapped round it
    // (u) from its bottom to its top (v).
    void AddEllipsoid(const SFrame& frame, const CVector3& radii, int rings, int segments, const SUvRect& uv);

private:
    void AddBoxFaces(const SFrame& frame, const CVector3& size, unsigned faces, const SUvRect* uv, float tile);

    SMeshPart& m_part;
};

// Points the normals of the part's vertices from first on straight up, so that
// they get the full light whichever way they face: lamps and glowing lenses (the
// engine's light shines straight down and it has no glowing materials).
void LightFromAbove(SMeshPart& part, std::size_t first);

// Leans every normal of the part upwards, more on the side facing north-west, so
// that under the engine's one light, shining straight down, the sides of a solid
// are lit unevenly as in sunshine instead of all at the same dim level: a side
// facing north-west gets about nine tenths of a top's light, one facing
// south-east about half, the others between. Normals pointing straight up stay.
void LeanNormalsTowardsLight(SMeshPart& part);

// Replaces every vertex normal by the average of the normals of the faces around
// its position (weighted by area), for a smooth look on shapes built of flat faces.
void SmoothNormals(SMeshPart& part);

} // namespace demo

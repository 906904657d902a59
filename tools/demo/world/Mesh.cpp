/*
 * Turns boxes, tubes, cones and ellipsoids into indexed triangles, and adjusts the normals of
 * finished parts. Each solid computes its corners through an SFrame, appends them with AddVertex
 * and joins them with AddTriangle, which checks every triangle against the normals already stored
 * in its vertices. The functions that rewrite normals therefore belong after the building is done.
 * They also affect one another: SmoothNormals recomputes normals from the faces and so undoes
 * earlier relighting wherever a vertex belongs to a face with area.
 */
#include "Mesh.h"

#include <cmath>
#include <map>
#include <stdexcept>
#include <tuple>

namespace demo {

namespace {

constexpr float kTwoPi = 6.28318530717958647692f;
constexpr float kPi = 3.14159265358979323846f;

// The world's direction round a tube at angle: x at 0, turning towards -z, so that
// going round with the angle and then up is counter-clockwise seen from outside.
CVector3 Radial(const SFrame& frame, float angle)
{
    return frame.x * std::cos(angle) - frame.z * std::sin(angle);
}

// One face of a box: outward normal n and in-face axes s, t with s x t = n, all local.
struct SBoxFace
{
    unsigned flag;
    CVector3 n, s, t;
};

// With s x t = n, the corner order -s-t, +s-t, +s+t, -s+t runs counter-clockwise seen from
// outside. On the four side faces t is +y, so textures stand upright there.
constexpr SBoxFace kBoxFaces[] = {
    {FACE_POS_X, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {FACE_NEG_X, {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    {FACE_POS_Y, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {FACE_NEG_Y, {0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
    {FACE_POS_Z, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {FACE_NEG_Z, {0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
};

// Half the box's extent along one of its signed axes: size (4, 2, 6) and axis (0, 0, -1) give 3.
// The absolute values keep the result positive, or the negative faces would land on the opposite
// side.
float HalfAlong(const CVector3& axis, const CVector3& size)
{
    return 0.5f * (std::abs(axis.x) * size.x + std::abs(axis.y) * size.y + std::abs(axis.z) * size.z);
}

} // namespace

SFrame SFrame::At(const CVector3& origin)
{
    SFrame frame;
    frame.origin = origin;
    return frame;
}

SFrame SFrame::Along(const CVector3& origin, const CVector3& axis)
{
    SFrame frame;
    frame.origin = origin;
    frame.y = axis.Normalized();
    // The helper must not be nearly parallel to the axis, or the cross product below shrinks
    // towards zero and has no usable direction. For the axis +x the result is x = (0, 0, -1) and z
    // = (0, -1, 0), so a tube's angle 0 points to -z and a quarter turn to +y.
    const CVector3 helper = std::abs(frame.y.y) < 0.9f ? CVector3(0, 1, 0) : CVector3(1, 0, 0);
    frame.x = helper.Cross(frame.y).Normalized();
    frame.z = frame.x.Cross(frame.y);
    return frame;
}

std::uint32_t CMeshBuilder::AddVertex(const SVertex& vertex)
{
    // Equal vertices are not merged, so faces that meet at an edge can keep their own normals and
    // texture coordinates.
    m_part.vertices.push_back(vertex);
    return std::uint32_t(m_part.vertices.size() - 1);
}

void CMeshBuilder::AddTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c)
{
    // The checked access throws std::out_of_range for an index that has no vertex yet.
    const SVertex& va = m_part.vertices.at(a);
    const SVertex& vb = m_part.vertices.at(b);
    const SVertex& vc = m_part.vertices.at(c);
    // The length of this vector is twice the triangle's area. Both tests below are written as a
    // negated "greater than" so that NaN coordinates fail them too.
    const CVector3 facing = (vb.position - va.position).Cross(vc.position - va.position);
    if (!(facing.Length() > 1e-9f))
        throw std::logic_error("a triangle without area in " + m_part.name);
    if (!(facing.Dot(va.normal + vb.normal + vc.normal) > 0.0f))
        throw std::logic_error("a triangle wound against its normals in " + m_part.name);
    m_part.indices.insert(m_part.indices.end(), {a, b, c});
}

// A non-null uv stretches that rectangle over each face; with a null uv the coordinates come from
// world positions divided by tile, which must then not be zero.
void CMeshBuilder::AddBoxFaces(const SFrame& frame, const CVector3& size, unsigned faces, const SUvRect* uv, float tile)
{
    for (const SBoxFace& face : kBoxFaces) {
        if ((faces & face.flag) == 0)
            continue;
        const CVector3 centre = face.n * HalfAlong(face.n, size);
        const CVector3 s = face.s * HalfAlong(face.s, size);
        const CVector3 t = face.t * HalfAlong(face.t, size);
        const CVector3 corners[4] = {frame.Point(centre - s - t), frame.Point(centre + s - t),
                                     frame.Point(centre + s + t), frame.Point(centre - s + t)};
        const CVector3 normal = frame.Direction(face.n);
        SVertex vertices[4];
        for (int i = 0; i < 4; ++i) {
            vertices[i].position = corners[i];
            vertices[i].normal = normal;
            if (uv != nullptr) {
                vertices[i].u = (i == 1 || i == 2) ? uv->u1 : uv->u0;
                vertices[i].v = (i >= 2) ? uv->v1 : uv->v0;
            } else {
                // Measured from the world's origin, not from the box: with tile 4, a corner at 10
                // along s gets u = 2.5, and so does the touching corner of the next box.
                vertices[i].u = corners[i].Dot(frame.Direction(face.s)) / tile;
                vertices[i].v = corners[i].Dot(frame.Direction(face.t)) / tile;
            }
        }
        std::uint32_t index[4];
        for (int i = 0; i < 4; ++i)
            index[i] = AddVertex(vertices[i]);
        AddTriangle(index[0], index[1], index[2]);
        AddTriangle(index[0], index[2], index[3]);
    }
}

void CMeshBuilder::AddBox(const SFrame& frame, const CVector3& size, const SUvRect& uv, unsigned faces)
{
    AddBoxFaces(frame, size, faces, &uv, 0.0f);
}

void CMeshBuilder::AddTiledBox(const SFrame& frame, const CVector3& size, float tile, unsigned faces)
{
    AddBoxFaces(frame, size, faces, nullptr, tile);
}

void CMeshBuilder::AddCylinder(const SFrame& frame, float bottom, float top, float height, int segments,
                               const SUvRect& uv, const SUvRect* capUv)
{
    const CVector3 up = frame.y;
    // Perpendicular to the slanted side: a radius shrinking from 0.08 to 0 over a height of 0.25
    // gives 0.25 outwards and 0.08 up before normalising. Equal radii give a purely radial normal.
    auto sideNormal = [&](float angle) { return (Radial(frame, angle) * height + up * (bottom - top)).Normalized(); };
    auto ring = [&](float radius, float y, float angle) { return frame.origin + up * y + Radial(frame, angle) * radius; };

    // Each segment has its own vertices, so the last one can end at s = 1 instead of sharing the
    // first one's s = 0, which would squeeze the whole texture backwards into one segment.
    for (int i = 0; i < segments; ++i) {
        const float a0 = kTwoPi * i / segments, a1 = kTwoPi * (i + 1) / segments, mid = 0.5f * (a0 + a1);
        const float s0 = float(i) / segments, s1 = float(i + 1) / segments;
        // At a cone point one of the two triangles of a side would have no area and AddTriangle
        // would throw, so a single triangle is made. Its tip vertex takes the normal halfway
        // between the segment's edges.
        if (top == 0.0f) {
            const std::uint32_t b0 = AddVertex({ring(bottom, 0, a0), sideNormal(a0), uv.U(s0), uv.v0});
            const std::uint32_t b1 = AddVertex({ring(bottom, 0, a1), sideNormal(a1), uv.U(s1), uv.v0});
            const std::uint32_t tip = AddVertex({ring(0, height, mid), sideNormal(mid), uv.U(0.5f * (s0 + s1)), uv.v1});
            AddTriangle(b0, b1, tip);
        } else if (bottom == 0.0f) {
            const std::uint32_t tip = AddVertex({ring(0, 0, mid), sideNormal(mid), uv.U(0.5f * (s0 + s1)), uv.v0});
            const std::uint32_t t0 = AddVertex({ring(top, height, a0), sideNormal(a0), uv.U(s0), uv.v1});
            const std::uint32_t t1 = AddVertex({ring(top, height, a1), sideNormal(a1), uv.U(s1), uv.v1});
            AddTriangle(tip, t1, t0);
        } else {
            const std::uint32_t b0 = AddVertex({ring(bottom, 0, a0), sideNormal(a0), uv.U(s0), uv.v0});
            const std::uint32_t b1 = AddVertex({ring(bottom, 0, a1), sideNormal(a1), uv.U(s1), uv.v0});
            const std::uint32_t t1 = AddVertex({ring(top, height, a1), sideNormal(a1), uv.U(s1), uv.v1});
            const std::uint32_t t0 = AddVertex({ring(top, height, a0), sideNormal(a0), uv.U(s0), uv.v1});
            AddTriangle(b0, b1, t1);
            AddTriangle(b0, t1, t0);
        }
    }
    if (capUv == nullptr)
        return;
    for (const bool head : {false, true}) {
        const float radius = head ? top : bottom;
        if (radius == 0.0f)
            continue;
        const float y = head ? height : 0.0f;
        const CVector3 normal = head ? up : up * -1.0f;
        const std::uint32_t centre = AddVertex({frame.origin + up * y, normal, capUv->U(0.5f), capUv->V(0.5f)});
        for (int i = 0; i < segments; ++i) {
            const float a0 = kTwoPi * i / segments, a1 = kTwoPi * (i + 1) / segments;
            auto rim = [&](float a) {
                return AddVertex({ring(radius, y, a), normal, capUv->U(0.5f + 0.5f * std::cos(a)),
                                  capUv->V(0.5f + 0.5f * std::sin(a))});
            };
            // The angle runs counter-clockwise seen from the head; the foot is seen from the other
            // end, so its triangles swap the two rim vertices.
            const std::uint32_t r0 = rim(a0), r1 = rim(a1);
            if (head)
                AddTriangle(centre, r0, r1);
            else
                AddTriangle(centre, r1, r0);
        }
    }
}

void CMeshBuilder::AddEllipsoid(const SFrame& frame, const CVector3& radii, int rings, int segments,
                                const SUvRect& uv)
{
    auto vertex = [&](int ring, float angle, float s) {
        // Ring 0 is the bottom pole and ring number rings the top one; with 12 rings, ring 3 lies
        // at -45 degrees.
        const float latitude = -0.5f * kPi + kPi * ring / rings;
        const CVector3 local(radii.x * std::cos(latitude) * std::cos(angle), radii.y * std::sin(latitude),
                             -radii.z * std::cos(latitude) * std::sin(angle));
        // Dividing by the squared half-axes gives the true surface normal; the direction from the
        // centre would be right only for a sphere. No half-axis may be zero.
        const CVector3 normal(local.x / (radii.x * radii.x), local.y / (radii.y * radii.y),
                              local.z / (radii.z * radii.z));
        return AddVertex({frame.Point(local), frame.Direction(normal.Normalized()), uv.U(s), uv.V(float(ring) / rings)});
    };
    for (int j = 0; j < rings; ++j) {
        for (int i = 0; i < segments; ++i) {
            const float a0 = kTwoPi * i / segments, a1 = kTwoPi * (i + 1) / segments, mid = 0.5f * (a0 + a1);
            const float s0 = float(i) / segments, s1 = float(i + 1) / segments, sm = 0.5f * (s0 + s1);
            // The first and last bands are fans of single triangles, since a quad would collapse
            // at the pole. At least two rings are needed for both fans to exist.
            if (j == 0) {
                AddTriangle(vertex(0, mid, sm), vertex(1, a1, s1), vertex(1, a0, s0));
            } else if (j == rings - 1) {
                AddTriangle(vertex(j, a0, s0), vertex(j, a1, s1), vertex(rings, mid, sm));
            } else {
                const std::uint32_t b0 = vertex(j, a0, s0), b1 = vertex(j, a1, s1);
                const std::uint32_t t1 = vertex(j + 1, a1, s1), t0 = vertex(j + 1, a0, s0);
                AddTriangle(b0, b1, t1);
                AddTriangle(b0, t1, t0);
            }
        }
    }
}

// Call this after the part's triangles are in place: AddTriangle would reject a downward-facing
// triangle whose normals already point up.
void LightFromAbove(SMeshPart& part, std::size_t first)
{
    for (std::size_t i = first; i < part.vertices.size(); ++i)
        part.vertices[i].normal = CVector3(0, 1, 0);
}

void LeanNormalsTowardsLight(SMeshPart& part)
{
    const CVector3 northWest = CVector3(-0.6f, 0.0f, -0.8f);
    for (SVertex& vertex : part.vertices) {
        CVector3 n = vertex.normal;
        // A wall facing north-west gets y = 0.45, about 0.41 after normalising, and one facing
        // south-east 0.05. A normal pointing straight down becomes -0.75 and normalises back to
        // straight down. Repeated calls lean the walls further.
        n.y += 0.25f + 0.2f * (n.x * northWest.x + n.z * northWest.z);
        vertex.normal = n.Normalized();
    }
}

void SmoothNormals(SMeshPart& part)
{
    // Positions are matched by exact coordinates, so corners that differ by a rounding error stay
    // separate, while touching solids with equal corners are smoothed together.
    std::map<std::tuple<float, float, float>, CVector3> sums;
    auto key = [](const CVector3& p) { return std::make_tuple(p.x, p.y, p.z); };
    for (std::size_t i = 0; i + 2 < part.indices.size(); i += 3) {
        const CVector3& a = part.vertices[part.indices[i]].position;
        const CVector3& b = part.vertices[part.indices[i + 1]].position;
        const CVector3& c = part.vertices[part.indices[i + 2]].position;
        // Left unnormalised on purpose: its length is twice the face's area, which provides the
        // weighting in the sum.
        const CVector3 facing = (b - a).Cross(c - a);
        for (const CVector3* p : {&a, &b, &c})
            sums[key(*p)] += facing;
    }
    for (SVertex& vertex : part.vertices) {
        const auto found = sums.find(key(vertex.position));
        // A vertex that no triangle uses, or whose face normals cancel out, keeps the normal it
        // had.
        if (found != sums.end() && found->second.Length() > 0.0f)
            vertex.normal = found->second.Normalized();
    }
}

} // namespace demo

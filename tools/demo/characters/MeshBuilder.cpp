/*
 * Turns tapered, optionally bevelled blocks into vertices and triangles that pile up in one
 * builder. AddBlock outlines a block's bottom and top cross-sections, joins them corner by corner
 * with one quad per side, then closes the ends with caps. Each quad and cap gets vertices of its
 * own, so normals and texture coordinates can differ across a shared edge.
 */
#include "MeshBuilder.h"

#include <algorithm>
#include <cmath>

namespace figure {

namespace {

// The corners of a cross-section, in order around it, starting at the front (+x) face.
std::vector<SVec3> Outline(float cx, float cz, float hx, float hz, float bevel, float y)
{
    // The cut is at most 95% of the smaller half size, so the cuts at the two ends of a face never
    // meet. Half sizes 0.2 and 0.1 with bevel 0.5 give c = 0.05.
    const float c = std::clamp(bevel, 0.0f, 0.95f) * std::min(hx, hz);
    if (c <= 0.0f)
        return {{cx + hx, y, cz - hz}, {cx + hx, y, cz + hz}, {cx - hx, y, cz + hz}, {cx - hx, y, cz - hz}};
    return {{cx + hx, y, cz - hz + c}, {cx + hx, y, cz + hz - c}, {cx + hx - c, y, cz + hz}, {cx - hx + c, y, cz + hz},
            {cx - hx, y, cz + hz - c}, {cx - hx, y, cz - hz + c}, {cx - hx + c, y, cz - hz}, {cx + hx - c, y, cz - hz}};
}

// The outward normal of the side from corner a to corner b, both levels given.
SVec3 SideNormal(const SVec3& a0, const SVec3& b0, const SVec3& a1, const SVec3& centre)
{
    SVec3 n = Normalized(Cross(b0 - a0, a1 - a0), {1, 0, 0});
    const SVec3 mid = (a0 + b0) * 0.5f;
    // Height is left out: a tapered side is judged only by whether it faces away from the block's
    // vertical axis.
    const SVec3 out = {mid.x - centre.x, 0, mid.z - centre.z};
    return Dot(n, out) < 0 ? n * -1.0f : n;
}

float Lerp(float a, float b, float t)
{
    return a + (b - a) * t;
}

} // namespace

bool IsSet(const SRect& r)
{
    return r.u1 != r.u0 && r.v1 != r.v0;
}

std::int32_t CMeshBuilder::Add(int bone, const STransform& place, const SVec3& p, const SVec3& n, float u, float v)
{
    SMeshVertex vertex;
    vertex.bone = bone;
    vertex.position = place.Apply(p);
    vertex.normal = Normalized(place.Turn(n));
    vertex.uv = {u, v};
    m_vertices.push_back(vertex);
    return std::int32_t(m_vertices.size() - 1);
}

void CMeshBuilder::AddBlock(int bone, const STransform& place, const SBlock& block)
{
    const std::vector<SVec3> low =
        Outline(block.centreX, block.centreZ, block.halfX0, block.halfZ0, block.bevel, block.bottom);
    const std::vector<SVec3> high =
        Outline(block.centreX, block.centreZ, block.halfX1, block.halfZ1, block.bevel, block.top);
    // Sides join low[i] to high[i], so both rings need the same corner count; a bevelled block
    // therefore needs half sizes above zero at both ends.
    const std::size_t n = low.size();
    const SVec3 centre = {block.centreX, 0, block.centreZ};
    // The emitted triangle must face the way its normal does; this decides the winding.
    auto triangle = [&](std::int32_t a, std::int32_t b, std::int32_t c, const SVec3& facing) {
        // The corners are read back from m_vertices, so they must have been added before this is
        // called.
        const SVec3 pa = m_vertices[std::size_t(a)].position, pb = m_vertices[std::size_t(b)].position,
                    pc = m_vertices[std::size_t(c)].position;
        if (Dot(Cross(pb - pa, pc - pa), place.Turn(facing)) >= 0)
            m_triangles.push_back({a, b, c});
        else
            m_triangles.push_back({a, c, b});
    };

    std::vector<SVec3> faceNormals(n);
    for (std::size_t i = 0; i < n; ++i)
        faceNormals[i] = SideNormal(low[i], low[(i + 1) % n], high[i], centre);

    const bool bevelled = n == 8;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        // With bevelled edges the main faces are every other side, starting at the front.
        const bool chamfer = bevelled && i % 2 == 1;
        // With eight corners, sides 0, 2, 4 and 6 are the main faces 0 to 3, so side 4 is face 2,
        // the -x one, just as side 2 is in a plain box.
        const std::size_t face = bevelled ? i / 2 : i;
        SRect rect = block.sides;
        if (!chamfer && face == 0 && IsSet(block.front))
            rect = block.front;
        if (!chamfer && face == 2 && IsSet(block.back))
            rect = block.back;
        SVec3 ni = faceNormals[i], nj = faceNormals[i];
        if (block.smooth) {
            // Each corner takes the mean direction of the two sides meeting there, so neighbouring
            // quads agree and the edge between them is shaded away.
            ni = Normalized(faceNormals[(i + n - 1) % n] + faceNormals[i]);
            nj = Normalized(faceNormals[i] + faceNormals[j]);
        }
        // A chamfer shows a sliver of the rect's edge, so the colour runs on around the corner.
        const float uStart = chamfer ? Lerp(rect.u0, rect.u1, 0.04f) : rect.u1;
        // For u0 = 0.2 and u1 = 0.7 a chamfer covers only 0.22 down to 0.2, a main face 0.7 down
        // to 0.2.
        const float uEnd = rect.u0;
        const std::int32_t a = Add(bone, place, low[i], ni, uStart, rect.v1);
        const std::int32_t b = Add(bone, place, low[j], nj, uEnd, rect.v1);
        const std::int32_t c = Add(bone, place, high[j], nj, uEnd, rect.v0);
        const std::int32_t d = Add(bone, place, high[i], ni, uStart, rect.v0);
        triangle(a, b, c, faceNormals[i]);
        triangle(a, c, d, faceNormals[i]);
    }

    const SRect caps = IsSet(block.caps) ? block.caps : block.sides;
    auto cap = [&](const std::vector<SVec3>& ring, float hx, float hz, const SVec3& normal) {
        std::vector<std::int32_t> index;
        for (const SVec3& p : ring) {
            // z runs along u and x against v: the front edge lands on v0, the back edge on v1.
            const float u = Lerp(caps.u0, caps.u1, ((p.z - block.centreZ) / hz + 1) / 2);
            const float v = Lerp(caps.v0, caps.v1, 1 - ((p.x - block.centreX) / hx + 1) / 2);
            index.push_back(Add(bone, place, p, normal, u, v));
        }
        // A fan from corner 0 is enough because the outline is convex; eight corners give six
        // triangles.
        for (std::size_t k = 1; k + 1 < index.size(); ++k)
            triangle(index[0], index[k], index[k + 1], normal);
    };
    if (block.bottomCap)
        cap(low, block.halfX0, block.halfZ0, {0, -1, 0});
    if (block.topCap)
        cap(high, block.halfX1, block.halfZ1, {0, 1, 0});
}

} // namespace figure

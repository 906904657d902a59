#include "PropModels.h"

#include "Noise.h"
#include "Surfaces.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace demo {

namespace {

// A face of the crate: a frame of boards round the edge, planks across and a diagonal brace.
SColour CrateFace(double u, double v)
{
    const double border = std::min(std::min(u, 1.0 - u), std::min(v, 1.0 - v));
    constexpr double kFrame = 0.13;
    if (border < kFrame) {
        // Frame boards run along their edge: horizontal at the top and bottom, upright at the sides.
        const bool upright = std::min(u, 1.0 - u) < std::min(v, 1.0 - v);
        const double along = upright ? v : u, across = (upright ? std::min(u, 1.0 - u) : std::min(v, 1.0 - v)) / kFrame;
        SColour board = Planks(along, across, 1, upright ? 7 : 5).Scaled(0.86);
        // Nails near the frame's corners.
        const double cu = std::min(u, 1.0 - u), cv = std::min(v, 1.0 - v);
        const double nail = std::hypot(cu - 0.065, cv - 0.065);
        board = Mix(board, Rgb(0x3c3a38), SmoothStep(0.022, 0.012, nail));
        return board.Scaled(0.9 + 0.1 * SmoothStep(kFrame, kFrame - 0.03, border));
    }
    // The brace runs from the bottom-left corner to the top-right one.
    const double toBrace = std::abs(u + v - 1.0) / std::sqrt(2.0);
    if (toBrace < 0.075) {
        const double along = (u - v + 1.0) * 0.5;
        return Planks(along, (toBrace + 0.075) / 0.15, 1, 11).Scaled(0.93);
    }
    const SColour inner = Planks(u, (v - kFrame) / (1.0 - 2 * kFrame), 4, 3);
    // The brace and the frame throw a little shadow on the planks.
    return inner.Scaled(0.82 + 0.18 * SmoothStep(0.075, 0.11, toBrace) * SmoothStep(kFrame, kFrame + 0.04, border));
}

// A lumpy ball: the unit sphere pushed in and out by noise, the same on every run.
CVector3 LumpyPoint(const CVector3& direction)
{
    const double k = 1.6;
    const double lumps = (ValueNoise(direction.x * k + 3.1, direction.y * k, 71) +
                          ValueNoise(direction.y * k + 7.3, direction.z * k, 73) +
                          ValueNoise(direction.z * k + 1.7, direction.x * k, 79)) / 3.0;
    const double chips = Fractal(direction.x * 4.0 + direction.z * 2.0, direction.y * 4.0 - direction.z, 2, 83);
    return direction * float(1.0 + 0.35 * lumps + 0.06 * chips);
}

// An icosahedron split twice: 320 triangles of nearly equal size over the unit sphere.
std::vector<std::array<CVector3, 3>> Icosphere()
{
    const float t = (1.0f + std::sqrt(5.0f)) / 2.0f;
    const CVector3 corners[12] = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
                                  {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
    const int faces[20][3] = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
                              {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
                              {3, 8, 9},  {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
    std::vector<std::array<CVector3, 3>> triangles;
    for (const auto& f : faces)
        triangles.push_back({corners[f[0]].Normalized(), corners[f[1]].Normalized(), corners[f[2]].Normalized()});
    for (int split = 0; split < 2; ++split) {
        std::vector<std::array<CVector3, 3>> finer;
        for (const auto& [a, b, c] : triangles) {
            const CVector3 ab = (a + b).Normalized(), bc = (b + c).Normalized(), ca = (c + a).Normalized();
            finer.push_back({a, ab, ca});
            finer.push_back({ab, b, bc});
            finer.push_back({ca, bc, c});
            finer.push_back({ab, bc, ca});
        }
        triangles = finer;
    }
    return triangles;
}

} // namespace

SModelAsset MakeCrate()
{
    SModelAsset asset("crate", "props", "A wooden crate: a prop for CreateDooDad, a 1-unit cube centred on its origin.");
    asset.definition.geoms.push_back({SGeomDefinition::BOX, "box", "crate", {1, 1, 1}});
    CMeshBuilder(asset.AddPart("crate")).AddBox(SFrame::At({0, 0, 0}), {1, 1, 1}, SUvRect{});
    asset.texture = CImage(128, 128);
    asset.texture.Paint(CrateFace);
    return asset;
}

SModelAsset MakeRock()
{
    SModelAsset asset("rock", "props",
                      "A boulder: a prop for CreateDooDad, its origin at ground level; it collides with its own triangles.");
    asset.definition.geoms.push_back({SGeomDefinition::MESH, "stone", "rock", {}});
    SMeshPart& part = asset.AddPart("rock");
    CMeshBuilder builder(part);
    constexpr float kFoot = -0.35f;
    const CVector3 scale(1.5f, 1.05f, 1.2f);
    auto place = [&](const CVector3& direction) {
        const CVector3 p = LumpyPoint(direction);
        return CVector3(p.x * scale.x, std::max(p.y * scale.y + 0.45f, kFoot), p.z * scale.z);
    };
    constexpr float kTile = 1.6f; // world units per repeat of the texture
    for (const auto& [a, b, c] : Icosphere()) {
        const CVector3 corners[3] = {place(a), place(b), place(c)};
        const CVector3 facing = (corners[1] - corners[0]).Cross(corners[2] - corners[0]);
        // Each face takes the texture from the side it faces most, so no face is stretched.
        const CVector3 n(std::abs(facing.x), std::abs(facing.y), std::abs(facing.z));
        std::uint32_t index[3];
        for (int i = 0; i < 3; ++i) {
            const CVector3& p = corners[i];
            float u = p.x, v = p.y;
            if (n.x >= n.y && n.x >= n.z)
                u = p.z;
            else if (n.y >= n.z)
                v = p.z;
            // Outward as on the ball, until the normals are smoothed: the builder checks the winding against it.
            index[i] = builder.AddVertex({p, (a + b + c).Normalized(), u / kTile, v / kTile});
        }
        builder.AddTriangle(index[0], index[1], index[2]);
    }
    SmoothNormals(part);

    asset.texture = CImage(128, 128);
    asset.texture.Paint([](double u, double v) { return Granite(u, v, 211); });
    return asset;
}

SModelAsset MakeGate()
{
    SModelAsset asset("gate", "props",
                      "A stone gate: a prop for CreateDooDad, its origin at ground level in the middle of the passage, "
                      "which runs along z. Each post and the lintel collide with their own triangles.");
    asset.definition.geoms = {{SGeomDefinition::MESH, "left_post", "left_post", {}},
                              {SGeomDefinition::MESH, "lintel", "lintel", {}},
                              {SGeomDefinition::MESH, "right_post", "right_post", {}}};

    constexpr float kTile = 2.0f; // a repeat holds four courses of two blocks
    for (const float side : {-1.0f, 1.0f}) {
        CMeshBuilder builder(asset.AddPart(side < 0 ? "left_post" : "right_post"));
        const float x = 2.5f * side;
        builder.AddTiledBox(SFrame::At({x, -0.1f, 0}), {1.4f, 1.4f, 1.4f}, kTile);                 // footing
        builder.AddTiledBox(SFrame::At({x, 2.6f, 0}), {1.0f, 4.0f, 1.0f}, kTile, FACE_ALL & ~FACE_NEG_Y); // shaft
        builder.AddTiledBox(SFrame::At({x, 4.8f, 0}), {1.3f, 0.4f, 1.3f}, kTile, FACE_ALL & ~FACE_NEG_Y); // capital
    }
    CMeshBuilder builder(asset.AddPart("lintel"));
    builder.AddTiledBox(SFrame::At({0, 5.5f, 0}), {7.2f, 1.0f, 1.2f}, kTile);                          // beam
    builder.AddTiledBox(SFrame::At({0, 6.15f, 0}), {7.6f, 0.3f, 1.5f}, kTile, FACE_ALL & ~FACE_NEG_Y); // cornice
    builder.AddTiledBox(SFrame::At({0, 6.6f, 0}), {1.2f, 0.6f, 1.0f}, kTile, FACE_ALL & ~FACE_NEG_Y);  // crown stone

    asset.texture = CImage(128, 128);
    asset.texture.Paint([](double u, double v) { return Masonry(u, v, 4, 2, 223); });
    return asset;
}

} // namespace demo

#include "Launcher.h"

#include "MeshBuilder.h"
#include "Skeleton.h"

#include <cmath>

namespace figure {

namespace {

constexpr int kSize = 128;
constexpr float kTubeHeight = 0.12f; // the tube's axis above the grip

// The parts of the launcher's skin.
enum EPaint
{
    kTube,
    kBand,
    kMetal,
    kDark,
    kRubber,
    kLens,
    kPaintCount
};

constexpr SPixelRect kRegions[kPaintCount] = {
    {0, 0, 128, 64},  // kTube: olive, a yellow warning stripe and stencilled marks
    {0, 64, 64, 16},  // kBand
    {0, 80, 64, 48},  // kMetal
    {64, 64, 32, 32}, // kDark
    {96, 64, 32, 32}, // kRubber
    {64, 96, 64, 32}, // kLens
};

SRect Uv(EPaint paint)
{
    return PixelsToUv(kRegions[paint], kSize, kSize);
}

SColour Rgb(int r, int g, int b)
{
    return {float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f};
}

// A piece of the tube from x0 to x1 (along the barrel), radii r0 and r1 at its ends.
SBlock Ring(float x0, float x1, float r0, float r1, EPaint sides, EPaint caps)
{
    SBlock block;
    block.bottom = x0;
    block.top = x1;
    block.halfX0 = block.halfZ0 = r0;
    block.halfX1 = block.halfZ1 = r1;
    // Cut this far, the eight sides are all as long: a round tube.
    block.bevel = 2.0f - std::sqrt(2.0f);
    block.smooth = true;
    block.sides = Uv(sides);
    block.caps = Uv(caps);
    return block;
}

// A frame at (x, y, z) whose y runs along the barrel, for the round pieces.
STransform Barrel(float x, float y, float z)
{
    return Translation({x, y, z}) * RotationZ(-1.5707963f);
}

SBlock Bar(float bottom, float top, float cx, float cz, float hx, float hz, EPaint sides)
{
    SBlock block;
    block.bottom = bottom;
    block.top = top;
    block.centreX = cx;
    block.centreZ = cz;
    block.halfX0 = block.halfX1 = hx;
    block.halfZ0 = block.halfZ1 = hz;
    block.bevel = 0.3f;
    block.smooth = true;
    block.sides = block.caps = Uv(sides);
    return block;
}

} // namespace

md3::SModel BuildLauncher(const std::string& skin)
{
    CMeshBuilder mesh;
    const STransform alongBarrel = Barrel(0, kTubeHeight, 0);
    mesh.AddBlock(0, alongBarrel, Ring(-0.5f, 0.48f, 0.07f, 0.07f, kTube, kDark));
    mesh.AddBlock(0, alongBarrel, Ring(0.46f, 0.6f, 0.084f, 0.086f, kBand, kDark));
    mesh.AddBlock(0, alongBarrel, Ring(-0.6f, -0.47f, 0.092f, 0.078f, kBand, kDark));
    mesh.AddBlock(0, alongBarrel, Ring(0.02f, 0.06f, 0.076f, 0.076f, kBand, kBand));
    mesh.AddBlock(0, alongBarrel, Ring(0.26f, 0.3f, 0.076f, 0.076f, kBand, kBand));

    const STransform here;
    mesh.AddBlock(0, RotationZ(0.25f), Bar(-0.11f, 0.07f, 0, 0, 0.026f, 0.022f, kRubber));
    mesh.AddBlock(0, here, Bar(-0.08f, 0.07f, rig::kForeGrip.x, 0, 0.022f, 0.02f, kRubber));
    mesh.AddBlock(0, here, Bar(0.15f, 0.23f, 0.12f, -0.055f, 0.07f, 0.018f, kMetal));
    mesh.AddBlock(0, Barrel(0.05f, 0.2f, -0.055f), Ring(-0.015f, 0.0f, 0.022f, 0.022f, kMetal, kLens));

    md3::SSurface surface;
    surface.name = "launcher";
    surface.shaders.push_back(skin);
    surface.triangles = mesh.GetTriangles();
    std::vector<md3::SVertex> frame;
    for (const SMeshVertex& v : mesh.GetVertices()) {
        surface.texCoords.push_back(v.uv);
        frame.push_back(md3::VertexFromWorld(v.position, v.normal));
    }
    surface.frames.push_back(std::move(frame));

    md3::SModel model;
    model.name = "launcher";
    model.frameCount = 1;
    model.surfaces.push_back(std::move(surface));
    return model;
}

CCanvas PaintLauncher()
{
    const SColour olive = Rgb(92, 100, 58), metal = Rgb(70, 72, 76), yellow = Rgb(230, 190, 40);
    CCanvas canvas(kSize, kSize, metal);
    canvas.Fill(kRegions[kTube], [&](float u, float v, int x, int y) {
        // v runs along the barrel from the muzzle (v = 0) to the rear (v = 1).
        SColour c = olive * (0.88f + 0.2f * Blotch(x, y, 6, 51) + 0.06f * (Grain(x, y, 52) - 0.5f));
        if (v > 0.12f && v < 0.17f)
            c = ((x + y) / 4) % 2 == 0 ? yellow : Rgb(30, 30, 30);
        if (v > 0.55f && v < 0.62f && u > 0.2f && u < 0.8f && (x / 3) % 3 != 2)
            c = c * 0.55f;
        return c;
    });
    canvas.Fill(kRegions[kBand], [&](float, float v, int x, int y) {
        return Rgb(48, 50, 44) * (0.9f + 0.2f * Grain(x, y, 53) + 0.2f * (v < 0.3f ? 1.0f : 0.0f));
    });
    canvas.Fill(kRegions[kMetal], [&](float, float v, int x, int y) {
        return metal * (1.05f - 0.2f * v + 0.1f * (Grain(x, y, 54) - 0.5f));
    });
    canvas.Fill(kRegions[kDark], [&](float u, float v, int, int) {
        // The muzzle end: a dark bore inside a rim.
        const float d = std::sqrt((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f));
        return d < 0.36f ? Rgb(12, 12, 12) : Rgb(56, 58, 52);
    });
    canvas.Fill(kRegions[kRubber], [&](float, float, int x, int y) {
        return Rgb(34, 34, 32) * (0.85f + 0.3f * Grain(x, y, 55) + (y % 4 == 0 ? 0.2f : 0.0f));
    });
    canvas.Fill(kRegions[kLens], [&](float u, float v, int, int) {
        const float d = std::sqrt((u - 0.5f) * (u - 0.5f) * 4 + (v - 0.5f) * (v - 0.5f));
        return d < 0.3f ? Rgb(60, 150, 200) * (1.2f - d) : Rgb(30, 30, 30);
    });
    return canvas;
}

} // namespace figure

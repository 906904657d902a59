/*
 * Builds the mesh, texture and body data of two flying models. Each function paints its atlas
 * first, because the rectangles Paint returns are the texture coordinates the solids take. It then
 * stacks simple solids into a single mesh part, lamps last, so that one start index is enough to
 * relight them. The robot's asset also gets a body definition, while the rocket's gets none.
 */
#include "FlyingModels.h"

#include "Atlas.h"
#include "Surfaces.h"

namespace demo {

namespace {

// A cylinder built along this axis has its foot at the given origin and its head farther towards
// +x, so its bottom radius is the rear one.
constexpr CVector3 kForward(1, 0, 0);

} // namespace

SModelAsset MakeRobot()
{
    SModelAsset asset("robot", "robot",
                      "The hovering robot CreateRobot makes: one sphere body centred on its origin, facing +x.");
    SBodyDefinition hull{SBodyDefinition::SPHERE, "hull", 500.0f, {1, 0, 0}, true, {0, 0, 0}, {}};
    hull.geoms.push_back({SGeomDefinition::SPHERE, "shell", "robot", {1, 0, 0}});
    asset.definition.bodies.push_back(hull);

    CAtlas atlas(256, 4);
    const SUvRect plating = atlas.Paint(0, 0, 2, 2, PaintMetal(Rgb(0xb9c8d8), 4, 301));
    const SUvRect dark = atlas.Paint(2, 0, 1, 1, PaintMetal(Rgb(0x4a525c), 2, 303));
    const SUvRect eye = atlas.Paint(3, 0, 1, 1, PaintGlow(Rgb(0xff5a3c), Rgb(0x8a0c08)));
    const SUvRect jet = atlas.Paint(2, 1, 1, 1, PaintGlow(Rgb(0xfff2b0), Rgb(0xf07a18)));
    const SUvRect stripes = atlas.Paint(3, 1, 1, 1, [](double u, double v) { return Hazard(u, v, 3); });
    // The result is dropped because no solid shows this area; it fills rows 2 and 3, the cells the
    // other calls leave free.
    atlas.Paint(0, 2, 4, 2, PaintMetal(Rgb(0x4a525c), 4, 305));

    SMeshPart& part = asset.AddPart("robot");
    CMeshBuilder builder(part);
    builder.AddEllipsoid(SFrame::At({0, 0, 0}), {0.85f, 0.75f, 0.85f}, 12, 20, plating);
    builder.AddCylinder(SFrame::At({0, -0.1f, 0}), 0.92f, 0.92f, 0.2f, 20, dark, &dark); // equator band
    builder.AddCylinder(SFrame::Along({0.55f, 0.12f, 0}, kForward), 0.3f, 0.27f, 0.38f, 16, dark, &dark); // eye socket
    builder.AddCylinder(SFrame::At({0, 0.68f, 0}), 0.03f, 0.02f, 0.55f, 6, dark, &dark); // antenna
    builder.AddCylinder(SFrame::At({0, -0.98f, 0}), 0.16f, 0.34f, 0.3f, 12, dark, &dark); // bomb bay
    for (const float side : {-1.0f, 1.0f}) {
        // Spans 0.68 to 1.04 along z, so its ends are buried in the body (radius 0.85) and in the
        // pod, whose near side is at about 0.82.
        builder.AddBox(SFrame::At({0, 0, 0.86f * side}), {0.32f, 0.12f, 0.36f}, dark); // strut
        builder.AddCylinder(SFrame::Along({-0.55f, 0, 1.02f * side}, kForward), 0.21f, 0.19f, 1.0f, 12, stripes, &dark);
    }
    // The lamps: the eye's lens, the jets at the back of the pods and the antenna's tip.
    const std::size_t lamps = part.vertices.size();
    builder.AddCylinder(SFrame::Along({0.93f, 0.12f, 0}, kForward), 0.24f, 0.24f, 0.02f, 16, eye, &eye);
    for (const float side : {-1.0f, 1.0f})
        builder.AddCylinder(SFrame::Along({-0.57f, 0, 1.02f * side}, kForward), 0.15f, 0.15f, 0.02f, 12, jet, &jet);
    builder.AddEllipsoid(SFrame::At({0, 1.25f, 0}), {0.07f, 0.07f, 0.07f}, 6, 8, eye);
    LightFromAbove(part, lamps);

    asset.texture = atlas.Image();
    return asset;
}

SModelAsset MakeRocket()
{
    SModelAsset asset("rocket", "rocket",
                      "A rocket pointing along +x, for rockets and bombs: the projectile makes its own sphere body, "
                      "so only the mesh is named.");

    CAtlas atlas(64, 2);
    const SUvRect body = atlas.Paint(0, 0, 1, 1, [](double u, double v) {
        const SColour paint = MetalPanels(u, v, Rgb(0xeeeeea), 1, 401);
        return (v > 0.55 && v < 0.72) ? Rgb(0xc8281e) : paint; // a red band round the body
    });
    const SUvRect nose = atlas.Paint(1, 0, 1, 1, PaintMetal(Rgb(0xd83a26), 1, 403));
    const SUvRect fins = atlas.Paint(0, 1, 1, 1, PaintMetal(Rgb(0x6a7078), 1, 405));
    const SUvRect flame = atlas.Paint(1, 1, 1, 1, PaintGlow(Rgb(0xfff6c0), Rgb(0xff8a20)));

    SMeshPart& part = asset.AddPart("rocket");
    CMeshBuilder builder(part);
    builder.AddCylinder(SFrame::Along({-0.35f, 0, 0}, kForward), 0.08f, 0.08f, 0.6f, 12, body, &fins);
    // The zero top radius makes a cone with its tip at x = 0.5. Its base needs no cap because it
    // sits on the body's front cap at x = 0.25.
    builder.AddCylinder(SFrame::Along({0.25f, 0, 0}, kForward), 0.08f, 0.0f, 0.25f, 12, nose, nullptr);
    builder.AddCylinder(SFrame::Along({-0.43f, 0, 0}, kForward), 0.055f, 0.07f, 0.08f, 10, fins, &fins); // nozzle
    // Four fins round the tail.
    builder.AddBox(SFrame::At({-0.27f, 0.15f, 0}), {0.16f, 0.14f, 0.012f}, fins);
    builder.AddBox(SFrame::At({-0.27f, -0.15f, 0}), {0.16f, 0.14f, 0.012f}, fins);
    // Each fin spans 0.08 to 0.22 from the axis. The body's 12 sides put corners on the y and z
    // axes, so a fin's inner edge meets the hull at its full radius of 0.08.
    builder.AddBox(SFrame::At({-0.27f, 0, 0.15f}), {0.16f, 0.012f, 0.14f}, fins);
    builder.AddBox(SFrame::At({-0.27f, 0, -0.15f}), {0.16f, 0.012f, 0.14f}, fins);
    // Taken before the flame is added; a solid added after this point is relit with it.
    const std::size_t lamps = part.vertices.size();
    builder.AddCylinder(SFrame::Along({-0.45f, 0, 0}, kForward), 0.045f, 0.045f, 0.015f, 10, flame, &flame);
    LightFromAbove(part, lamps);

    asset.texture = atlas.Image();
    return asset;
}

} // namespace demo

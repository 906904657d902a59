/*
 * Builds three jointed or single-body machines, each as bodies and hinges for the physics, mesh
 * parts for drawing and one painted texture. Bodies and hinges are placed in model coordinates
 * with the ground at y = 0, while each mesh part is built round its own body's centre, so the same
 * point has different numbers in the two halves of a function. The names tie the halves together:
 * a geometry names the part it draws, and a hinge names its two bodies. The atlas is painted
 * before the mesh, because the builders need the rectangles it returns.
 */
#include "ContraptionModels.h"

#include "Atlas.h"
#include "Surfaces.h"

namespace demo {

namespace {

constexpr CVector3 kSideways(0, 0, 1);

// Where the walker's parts are, in the model's coordinates. It is built low and wide
// so that driving its hips hard does not throw it over: the torso hangs below the
// hips' axis, so it rights itself, the feet are long and the stops keep the legs
// within 0.3 radians of the torso.
constexpr float kTorsoHeight = 0.75f; // the torso's centre
// This is 0.25 above the torso's centre, which is what makes the torso hang; bringing the two
// heights together would lose its righting pull.
constexpr float kHipHeight = 1.0f;    // the hips' axis
constexpr float kLegHeight = 1.15f;   // a leg's box, from the sole to a little above the hip
constexpr float kFootLength = 1.2f;
// The leg is 0.25 thick, so its inner face is at 0.5, while the torso's side is at 0.45: a gap of
// 0.05 keeps the boxes apart.
constexpr float kLegSide = 0.625f;    // each leg's centre from the middle, along z
constexpr float kHipStop = 0.3f;
constexpr CVector3 kTorsoSize(1.0f, 0.8f, 0.9f);
constexpr CVector3 kLegSize(kFootLength, kLegHeight, 0.25f);

} // namespace

SModelAsset MakeWalker()
{
    SModelAsset asset(
        "walker", "walker",
        "A two-legged walker for CreateNPC, facing +x: the torso (the root, 0.75 above the soles) hangs between the "
        "legs from the hinges left_hip and right_hip (axis z, 1 above the soles, stops at -0.3 and 0.3). Drive the "
        "hips as motors in turn to make it waddle. SetForward would turn the torso alone and wrench the hips: leave it "
        "facing +x.");
    SBodyDefinition torso{SBodyDefinition::BOX, "torso", 40.0f, kTorsoSize, true, {0, kTorsoHeight, 0}, {}};
    // The second name must match the AddPart call below, since it picks the mesh part that this
    // body draws.
    torso.geoms.push_back({SGeomDefinition::BOX, "torso", "torso", kTorsoSize});
    asset.definition.bodies.push_back(torso);
    // The model faces +x with y up, so -z is its left and +z its right.
    for (const float side : {-1.0f, 1.0f}) {
        const std::string leg = side < 0 ? "left_leg" : "right_leg";
        SBodyDefinition body{SBodyDefinition::BOX, leg, 8.0f, kLegSize, false, {0, 0.5f * kLegHeight, kLegSide * side}, {}};
        body.geoms.push_back({SGeomDefinition::BOX, leg, leg, kLegSize});
        asset.definition.bodies.push_back(body);
        // The anchor is in model coordinates: 1 above the soles, in the middle of the leg's
        // thickness.
        asset.definition.hinges.push_back({side < 0 ? "left_hip" : "right_hip", "torso", leg,
                                           {0, kHipHeight, kLegSide * side}, kSideways, -kHipStop, kHipStop, {}});
    }

    // A cell is 256 / 4 = 64 pixels wide, so a 2 x 2 block is 128 pixels square.
    CAtlas atlas(256, 4);
    const SUvRect paint = atlas.Paint(0, 0, 2, 2, PaintMetal(Rgb(0xeea23c), 2, 501));
    const SUvRect dark = atlas.Paint(2, 0, 1, 1, PaintMetal(Rgb(0x555b63), 2, 503));
    const SUvRect visor = atlas.Paint(3, 0, 1, 1, PaintGlow(Rgb(0xc8fbff), Rgb(0x2aa8d0)));
    const SUvRect rubber = atlas.Paint(2, 1, 1, 1, PaintMetal(Rgb(0x34363a), 4, 505));
    const SUvRect stripes = atlas.Paint(3, 1, 1, 1, [](double u, double v) { return Hazard(u, v, 2); });
    atlas.Paint(0, 2, 4, 2, PaintMetal(Rgb(0x555b63), 4, 507));

    // The torso, round its centre.
    SMeshPart& body = asset.AddPart("torso");
    CMeshBuilder torsoBuilder(body);
    // The hip's height seen from the torso's centre: 1.0 - 0.75 = 0.25.
    const float hip = kHipHeight - kTorsoHeight;
    torsoBuilder.AddBox(SFrame::At({0, 0, 0}), kTorsoSize, paint);
    torsoBuilder.AddEllipsoid(SFrame::At({-0.05f, 0.4f, 0}), {0.32f, 0.22f, 0.32f}, 8, 14, dark); // sensor dome
    torsoBuilder.AddBox(SFrame::At({-0.56f, 0.0f, 0}), {0.12f, 0.5f, 0.6f}, stripes);            // power pack
    for (const float side : {-1.0f, 1.0f}) // hip hubs between the torso and the legs
        torsoBuilder.AddCylinder(SFrame::Along({0, hip, 0.44f * side}, kSideways * side), 0.17f, 0.15f, 0.06f, 12,
                                 dark, &dark);
    // Marks where the visor's vertices begin, for LightFromAbove. The visor must therefore stay
    // the last piece added, and the count must be taken just before it.
    const std::size_t torsoLamps = body.vertices.size();
    torsoBuilder.AddBox(SFrame::At({0.51f, 0.15f, 0}), {0.03f, 0.18f, 0.66f}, visor);
    LightFromAbove(body, torsoLamps);

    // Each leg, round its centre: an A-frame from the hip down to a long foot.
    for (const float side : {-1.0f, 1.0f}) {
        CMeshBuilder builder(asset.AddPart(side < 0 ? "left_leg" : "right_leg"));
        const float bottom = -0.5f * kLegHeight;
        // The hinge's height seen from the leg's centre: 1.0 - 0.575 = 0.425. It has to follow the
        // hinge above, or the drawn hub would not sit on the real axis.
        const CVector3 hipPoint(0, kHipHeight + bottom, 0);
        builder.AddBox(SFrame::At({0, bottom + 0.1f, 0}), {kFootLength, 0.2f, 0.25f}, rubber);
        // Each strut runs from the top of the foot to the hip. The box is centred on the midpoint,
        // turned along the strut and made as high as the strut is long: 0.42 across and 0.8 up
        // give about 0.90.
        for (const float end : {-1.0f, 1.0f}) {
            const CVector3 foot(0.42f * end, bottom + 0.2f, 0);
            const CVector3 strut = hipPoint - foot;
            builder.AddBox(SFrame::Along((hipPoint + foot) * 0.5f, strut.Normalized()), {0.12f, strut.Length(), 0.16f},
                           paint);
        }
        // At this height the struts' centre lines are about 0.29 from the middle, so the brace,
        // reaching 0.25 each way, ends inside their thickness.
        builder.AddBox(SFrame::At({0, bottom + 0.45f, 0}), {0.5f, 0.1f, 0.12f}, stripes); // brace
        builder.AddCylinder(SFrame::Along({0, hipPoint.y, -0.125f}, kSideways), 0.18f, 0.18f, 0.25f, 14, dark, &dark);
    }

    // The atlas is local to this function, so its picture is handed to the asset once every cell
    // has been painted.
    asset.texture = atlas.Image();
    return asset;
}

SModelAsset MakeCart()
{
    SModelAsset asset("cart", "cart",
                      "A mine cart for CreateNPC, to be joined to the world with a slider: one box body holding the "
                      "whole mesh, centred 0.5 above the ground.");
    const CVector3 size(2.0f, 1.0f, 1.2f);
    SBodyDefinition cart{SBodyDefinition::BOX, "cart", 40.0f, size, true, {0, 0.5f, 0}, {}};
    // Here the geometry and its mesh part have different names: "frame" is the geometry, "cart"
    // the part added below.
    cart.geoms.push_back({SGeomDefinition::BOX, "frame", "cart", size});
    asset.definition.bodies.push_back(cart);

    CAtlas atlas(256, 4);
    const SUvRect paint = atlas.Paint(0, 0, 2, 2, PaintMetal(Rgb(0xc8503c), 1, 601));
    const SUvRect dark = atlas.Paint(2, 0, 1, 1, PaintMetal(Rgb(0x4c4a48), 2, 603));
    const SUvRect wheel = atlas.Paint(3, 0, 1, 1, [](double u, double v) { return WheelFace(u, v, Rgb(0x9aa0a8)); });
    const SUvRect tyre = atlas.Paint(2, 1, 1, 1, PaintMetal(Rgb(0x2e2e30), 6, 605));
    const SUvRect inside = atlas.Paint(3, 1, 1, 1, PaintMetal(Rgb(0x8a4434), 1, 607));
    atlas.Paint(0, 2, 4, 2, PaintMetal(Rgb(0x4c4a48), 4, 609));

    CMeshBuilder builder(asset.AddPart("cart"));
    // The tub: end walls across the whole width, side walls between them, a floor inside.
    for (const float end : {-1.0f, 1.0f})
        builder.AddBox(SFrame::At({0.86f * end, 0.2f, 0}), {0.08f, 0.6f, 1.1f}, paint);
    // The end walls' inner faces are at 0.86 - 0.04 = 0.82, so a length of 1.64 just fills the
    // space between them. The faces at both ends touch those walls and can't be seen, so they are
    // left out.
    for (const float side : {-1.0f, 1.0f})
        builder.AddBox(SFrame::At({0, 0.2f, 0.51f * side}), {1.64f, 0.6f, 0.08f}, paint,
                       FACE_ALL & ~(FACE_POS_X | FACE_NEG_X));
    // The floor is 0.94 wide, filling the space between the side walls' inner faces at 0.47. Its
    // edges are hidden against the walls, so only top and bottom are drawn.
    builder.AddBox(SFrame::At({0, -0.06f, 0}), {1.64f, 0.08f, 0.94f}, inside,
                   FACE_POS_Y | FACE_NEG_Y);
    builder.AddBox(SFrame::At({0, -0.16f, 0}), {1.5f, 0.12f, 0.7f}, dark); // chassis
    for (const float end : {-1.0f, 1.0f}) {
        // The axle runs from z = -0.5 to 0.5, so both ends are buried in the wheels, which start
        // at 0.48.
        builder.AddCylinder(SFrame::Along({0.6f * end, -0.25f, -0.5f}, kSideways), 0.04f, 0.04f, 1.0f, 8, dark, &dark);
        for (const float side : {-1.0f, 1.0f}) {
            // Wheels just inside the body's box, their faces outwards.
            const CVector3 centre(0.6f * end, -0.25f, 0.48f * side);
            // The axis is flipped with the side, so that the wheels mirror each other. They span
            // 0.48 to 0.59, inside the box's 0.6, and with their centre at -0.25 and radius 0.25
            // they touch the box's bottom at -0.5.
            builder.AddCylinder(SFrame::Along(centre, kSideways * side), 0.25f, 0.25f, 0.11f, 16, tyre, &wheel);
        }
    }
    // Bumpers at both ends, for the look of a thing that gets pushed about.
    for (const float end : {-1.0f, 1.0f})
        builder.AddBox(SFrame::At({0.95f * end, -0.16f, 0}), {0.1f, 0.14f, 0.9f}, dark);

    asset.texture = atlas.Image();
    return asset;
}

SModelAsset MakeRadar()
{
    SModelAsset asset("radar", "radar",
                      "A radar mast for CreateNPC: the mast (box body, the root, 2 above the ground) carries a dish "
                      "on the hinge-2 \"mount\" (axis 1 vertical: pan; axis 2 along z: tilt).");
    const CVector3 mastSize(1.6f, 4.0f, 1.6f), dishSize(0.3f, 1.6f, 1.6f);
    // The mast's box ends at 4.0 and the dish's begins at 5.0 - 0.8 = 4.2, so the two are clear of
    // each other at rest, with the mount between them.
    constexpr float kMastCentre = 2.0f, kMount = 4.3f, kDishCentre = 5.0f;
    SBodyDefinition mast{SBodyDefinition::BOX, "mast", 300.0f, mastSize, true, {0, kMastCentre, 0}, {}};
    mast.geoms.push_back({SGeomDefinition::BOX, "mast", "mast", mastSize});
    SBodyDefinition dish{SBodyDefinition::BOX, "dish", 4.0f, dishSize, false, {0, kDishCentre, 0}, {}};
    dish.geoms.push_back({SGeomDefinition::BOX, "dish", "dish", dishSize});
    asset.definition.bodies.push_back(mast);
    asset.definition.bodies.push_back(dish);
    // The two empty members stand where the walker's hips give their stops; the last one, which
    // the hips leave empty, is the second axis, for tilting.
    SHingeDefinition mount{"mount", "mast", "dish", {0, kMount, 0}, {0, 1, 0}, {}, {}, kSideways};
    asset.definition.hinges.push_back(mount);

    CAtlas atlas(256, 4);
    const SUvRect steel = atlas.Paint(0, 0, 2, 2, PaintMetal(Rgb(0x9aa3ab), 2, 701));
    const SUvRect dark = atlas.Paint(2, 0, 1, 1, PaintMetal(Rgb(0x44484e), 2, 703));
    const SUvRect white = atlas.Paint(3, 0, 1, 1, PaintMetal(Rgb(0xe8ecef), 1, 705));
    const SUvRect lamp = atlas.Paint(2, 1, 1, 1, PaintGlow(Rgb(0xfff0c0), Rgb(0xe04020)));
    const SUvRect stripes = atlas.Paint(3, 1, 1, 1, [](double u, double v) { return Hazard(u, v, 2); });
    atlas.Paint(0, 2, 4, 2, PaintMetal(Rgb(0x44484e), 4, 707));

    // The mast round its centre: four legs leaning in, cross braces, a foot plate and a deck.
    CMeshBuilder mastBuilder(asset.AddPart("mast"));
    const float bottom = -kMastCentre, top = mastSize.y - kMastCentre;
    mastBuilder.AddBox(SFrame::At({0, bottom + 0.1f, 0}), {1.6f, 0.2f, 1.6f}, stripes);
    for (const float sx : {-1.0f, 1.0f})
        for (const float sz : {-1.0f, 1.0f}) {
            // The legs start on top of the foot plate, 0.2 up, and end at the underside of the
            // deck, 0.15 below the top, leaning in from 0.7 to 0.3.
            const CVector3 foot(0.7f * sx, bottom + 0.2f, 0.7f * sz), head(0.3f * sx, top - 0.15f, 0.3f * sz);
            const CVector3 leg = head - foot;
            mastBuilder.AddBox(SFrame::Along((foot + head) * 0.5f, leg.Normalized()), {0.12f, leg.Length(), 0.12f},
                               steel);
        }
    for (const float height : {0.9f, 1.9f, 2.9f}) {
        // Narrows with the legs, which come in by 0.4 over their rise of 4 - 0.35 = 3.65. At
        // height 1.9 half is about 0.49, near enough to the legs' centre lines at 0.51 for the
        // braces to end inside them.
        const float y = bottom + height, half = 0.7f - 0.4f * height / (mastSize.y - 0.35f);
        mastBuilder.AddBox(SFrame::At({0, y, half}), {2 * half, 0.08f, 0.08f}, dark);
        mastBuilder.AddBox(SFrame::At({0, y, -half}), {2 * half, 0.08f, 0.08f}, dark);
        mastBuilder.AddBox(SFrame::At({half, y, 0}), {0.08f, 0.08f, 2 * half}, dark);
        mastBuilder.AddBox(SFrame::At({-half, y, 0}), {0.08f, 0.08f, 2 * half}, dark);
    }
    mastBuilder.AddBox(SFrame::At({0, top - 0.075f, 0}), {0.9f, 0.15f, 0.9f}, steel);
    // A post from the deck up to the mount, 4.3 - 4.0 = 0.3 high.
    mastBuilder.AddCylinder(SFrame::At({0, top, 0}), 0.18f, 0.14f, kMount - mastSize.y, 10, dark, &dark);

    // The dish round its centre, facing +x: a shallow bowl, its rim, a feed on struts and a warning lamp.
    SMeshPart& dishPart = asset.AddPart("dish");
    CMeshBuilder dishBuilder(dishPart);
    // The mount seen from the dish's centre, 0.7 below it. The neck starts there and belongs to
    // the dish part, so it turns and tilts with the dish.
    const float down = kMount - kDishCentre;
    dishBuilder.AddCylinder(SFrame::Along({-0.15f, down, 0}, {0, 1, 0}), 0.14f, 0.1f, -down - 0.4f, 10, dark, &dark);
    // The bowl opens towards +x, from radius 0.25 at x = -0.12 to 0.8 at x = 0.10; the rim starts
    // at 0.08 and so overlaps its edge.
    dishBuilder.AddCylinder(SFrame::Along({-0.12f, 0, 0}, {1, 0, 0}), 0.25f, 0.8f, 0.22f, 20, white, &dark);
    dishBuilder.AddCylinder(SFrame::Along({0.08f, 0, 0}, {1, 0, 0}), 0.8f, 0.82f, 0.05f, 20, steel, nullptr);
    for (const float side : {-1.0f, 1.0f}) {
        // The struts and the feed reach beyond the dish's box, which ends at x = 0.15, so they are
        // drawn but are no part of its collision shape.
        const CVector3 rim(0.1f, 0.55f * side, 0), feed(0.75f, 0, 0);
        const CVector3 strut = feed - rim;
        dishBuilder.AddBox(SFrame::Along((rim + feed) * 0.5f, strut.Normalized()), {0.05f, strut.Length(), 0.05f},
                           dark);
    }
    dishBuilder.AddCylinder(SFrame::Along({0.7f, 0, 0}, {1, 0, 0}), 0.09f, 0.06f, 0.2f, 10, dark, &dark);
    // As with the walker's visor, the lamp has to be the last piece, because this count marks its
    // first vertex.
    const std::size_t lamps = dishPart.vertices.size();
    dishBuilder.AddEllipsoid(SFrame::At({-0.2f, 0.75f, 0}), {0.08f, 0.08f, 0.08f}, 6, 10, lamp);
    LightFromAbove(dishPart, lamps);
    asset.texture = atlas.Image();
    return asset;
}

} // namespace demo

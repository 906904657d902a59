/*
 * Paints a figure's whole skin into one square picture, region by region, from a palette of
 * colours. PaintSkin creates the canvas and hands it to the painters for face, head, torso and
 * legs, then fills the plain swatches itself. Within a region a Fill lays the base from a function
 * of u, v and the pixel, and later Paint calls lay single colours over it through masks between 0
 * and 1, so the order of calls within a region decides what ends up on top. One table of
 * rectangles serves both the painting and the texture coordinates, which keeps the two in step.
 */
#include "Skin.h"

#include <algorithm>
#include <cmath>

namespace figure {

namespace {

// Maps 0 .. 255 to 0 .. 1, so 51 becomes 0.2; nothing is clamped here.
SColour Rgb(int r, int g, int b)
{
    return {float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f};
}

// Indexed by ERegion, so the rows must follow the enum's order; a new region without its row would
// get an empty rectangle. The rectangles don't overlap and stay within 256 by 256, so painting one
// region can't spoil another.
constexpr SPixelRect kRegions[int(ERegion::Count)] = {
    {0, 0, 64, 64},     // Face
    {0, 224, 32, 32},   // HeadSide
    {32, 224, 32, 32},  // HeadBack
    {32, 192, 32, 32},  // Neck
    {0, 64, 64, 32},    // HelmetFront
    {0, 96, 64, 32},    // HelmetSide
    {128, 192, 32, 32}, // HelmetTop
    {64, 0, 64, 64},    // ChestFront
    {128, 0, 64, 64},   // ChestBack
    {64, 64, 64, 64},   // ChestSide
    {192, 0, 64, 64},   // Backpack
    {128, 64, 64, 64},  // Abdomen
    {160, 160, 32, 32}, // ShoulderPad
    {192, 128, 32, 64}, // UpperArm
    {224, 128, 32, 64}, // Forearm
    {0, 192, 32, 32},   // Glove
    {192, 64, 64, 32},  // Belt
    {192, 96, 64, 32},  // Buckle
    {64, 192, 64, 64},  // Pelvis
    {0, 128, 64, 64},   // Thigh
    {160, 128, 32, 32}, // KneePad
    {64, 128, 64, 64},  // Shin
    {128, 128, 32, 32}, // Boot
    {128, 160, 32, 32}, // Sole
    {128, 224, 32, 32}, // Armour
    {160, 224, 32, 32}, // Suit
    {192, 224, 32, 32}, // Trousers
    {160, 192, 32, 32}, // Dark
};

// Woven cloth: soft blotches, fine grain, a little darker toward the bottom of each piece.
SColour Cloth(const SColour& c, float v, int x, int y, int seed)
{
    // Grain is centred by the - 0.5, so it lightens as well as darkens. The last factor runs from
    // 1.06 at v = 0 to 0.92 at v = 1.
    const float shade = 0.9f + 0.14f * Blotch(x, y, 5, seed) + 0.08f * (Grain(x, y, seed) - 0.5f);
    return c * (shade * (1.06f - 0.14f * v));
}

// Worn leather: larger, stronger blotches.
SColour Leather(const SColour& c, float v, int x, int y, int seed)
{
    // The blotch weight is about twice that of Cloth, with a lower base of 0.82 to make up for it.
    const float shade = 0.82f + 0.3f * Blotch(x, y, 4, seed) + 0.06f * (Grain(x, y, seed) - 0.5f);
    return c * (shade * (1.05f - 0.12f * v));
}

// A painted plate: a lit top edge, a shadowed bottom edge, and a panel line inside.
SColour Plate(const SColour& c, const SColour& trim, float u, float v, int x, int y, const SPixelRect& r)
{
    // Distances to the edges are in pixels, not in u and v, so the lines come out equally wide on
    // 32 and 64 pixel regions. On a plate 64 pixels high, v = 0.0625 is 4 pixels from the top and
    // falls on the panel line.
    const float px = std::min(u, 1 - u) * float(r.width), top = v * float(r.height), bottom = (1 - v) * float(r.height);
    SColour out = c * (0.95f + 0.08f * Blotch(x, y, 6, 7) + 0.04f * (Grain(x, y, 7) - 0.5f));
    const float edge = std::min({px, top, bottom});
    if (edge > 3.5f && edge < 5.0f)
        out = Mix(out, trim, 0.55f);
    // The top is tested first, so the upper corners take the light rather than the side shading.
    if (top < 2)
        out = out * 1.3f;
    else if (bottom < 2)
        out = out * 0.65f;
    else if (px < 2)
        out = out * 0.85f;
    return out;
}

// A mask: 1 inside, 0 outside, with centre (cu, cv) and radii ru and rv, which must not be 0. At
// 0.95 of the radius it gives (1 - 0.95) * 10 = 0.5.
float Ellipse(float u, float v, float cu, float cv, float ru, float rv)
{
    const float du = (u - cu) / ru, dv = (v - cv) / rv;
    // A soft edge one tenth of the radius wide keeps the shape smooth when scaled down.
    return std::clamp((1 - std::sqrt(du * du + dv * dv)) * 10, 0.0f, 1.0f);
}

// A hard-edged mask, with from included and to left out, so bands that share a limit don't
// overlap. Multiplying a band in u by one in v gives a rectangle, and a band over fabs(u - c)
// gives a shape mirrored about c.
float Band(float t, float from, float to)
{
    return t >= from && t < to ? 1.0f : 0.0f;
}

void PaintFace(CCanvas& canvas, const SPalette& p)
{
    const SPixelRect r = RegionPixels(ERegion::Face);
    canvas.Fill(r, [&](float u, float v, int x, int y) {
        // Above the brows the helmet covers the face; hair shows at its edges.
        if (v < 0.42f)
            return Cloth(p.hair, v, x, y, 11);
        SColour skin = p.skin * (1.04f - 0.12f * v + 0.05f * (Blotch(x, y, 3, 12) - 0.5f));
        const float side = std::min(u, 1 - u);
        // The factor is 0.88 at the very edge and reaches 0.88 + 0.08 * 1.5 = 1 where the shading
        // ends, so no step shows there.
        if (side < 0.08f)
            skin = skin * (0.88f + side * 1.5f);
        if (v > 0.93f)
            skin = skin * 0.88f;
        return skin;
    });
    // The layers go down in the order of the Paint calls: white, then iris, then pupil, and the
    // lid after them because it must cover the upper rim of the white and the iris, which start at
    // v = 0.525.
    for (float eye : {0.27f, 0.73f}) {
        // Both eyes look a little inward, toward whoever stands in front.
        const float look = eye + (eye < 0.5f ? 0.01f : -0.01f);
        auto brow = [=](float u, float v) { return Band(v, 0.465f, 0.5f) * Band(std::fabs(u - eye), 0, 0.1f); };
        auto white = [=](float u, float v) { return Ellipse(u, v, eye, 0.56f, 0.085f, 0.035f); };
        auto iris = [=](float u, float v) { return Ellipse(u, v, look, 0.56f, 0.04f, 0.035f); };
        auto pupil = [=](float u, float v) { return Ellipse(u, v, look, 0.56f, 0.018f, 0.02f); };
        auto lid = [=](float u, float v) { return Band(v, 0.52f, 0.535f) * Band(std::fabs(u - eye), 0, 0.09f); };
        // The 0.18 caps the mask, so the cheek is only a faint tint over the skin.
        auto cheek = [=](float u, float v) { return 0.18f * Ellipse(u, v, eye, 0.74f, 0.09f, 0.05f); };
        canvas.Paint(r, p.hair * 0.7f, brow);
        canvas.Paint(r, Rgb(240, 238, 232), white);
        canvas.Paint(r, p.iris, iris);
        canvas.Paint(r, Rgb(15, 12, 10), pupil);
        canvas.Paint(r, p.hair * 0.5f, lid);
        canvas.Paint(r, p.lips * 0.9f, cheek);
    }
    // The nose stands out of the face; its shadow runs down the middle.
    canvas.Paint(r, p.skin * 0.7f, [](float u, float v) {
        // Taking the distance from the middle gives two strips, u from 0.42 to 0.45 and from 0.55
        // to 0.58, one on each side of the nose.
        return 0.35f * Band(v, 0.6f, 0.76f) * Band(std::fabs(u - 0.5f), 0.05f, 0.08f);
    });
    canvas.Paint(r, p.lips, [](float u, float v) { return Ellipse(u, v, 0.5f, 0.84f, 0.13f, 0.028f); });
    // The dark line between the lips is a little narrower than the lips' ellipse (0.12 against
    // 0.13), so it stays inside them.
    canvas.Paint(r, p.lips * 0.45f,
                 [](float u, float v) { return Band(v, 0.835f, 0.85f) * Band(std::fabs(u - 0.5f), 0, 0.12f); });
    // Painted last because it has to hide the brows and eyes beneath it. The glass is inset by
    // 0.03 on every side of the trim, which leaves the trim showing as a frame.
    if (p.visor) {
        canvas.Paint(r, p.helmetTrim, [](float u, float v) { return Band(v, 0.44f, 0.68f) * Band(u, 0.04f, 0.96f); });
        canvas.Paint(r, p.visorGlass, [](float u, float v) { return Band(v, 0.47f, 0.65f) * Band(u, 0.07f, 0.93f); });
        // The added 0.2 keeps the glint visible even on very dark glass, where scaling alone would
        // change little.
        canvas.Paint(r, p.visorGlass * 1.8f + SColour{0.2f, 0.2f, 0.2f},
                     [](float u, float v) { return 0.7f * Band(v, 0.5f, 0.52f) * Band(u, 0.15f, 0.6f); });
    }
}

void PaintHead(CCanvas& canvas, const SPalette& p)
{
    canvas.Fill(RegionPixels(ERegion::HeadSide), [&](float, float v, int x, int y) {
        // The hairline sits at the same v as on the face, so the two agree although this region
        // has half the pixels.
        return v < 0.42f ? Cloth(p.hair, v, x, y, 13) : p.skin * (1.0f - 0.15f * v);
    });
    // The ear is two ellipses about one centre; the smaller, darker one must come second to show
    // as the hollow.
    canvas.Paint(RegionPixels(ERegion::HeadSide), p.skin * 0.8f,
                 [](float u, float v) { return Ellipse(u, v, 0.45f, 0.62f, 0.16f, 0.2f); });
    canvas.Paint(RegionPixels(ERegion::HeadSide), p.skin * 0.6f,
                 [](float u, float v) { return Ellipse(u, v, 0.45f, 0.62f, 0.07f, 0.1f); });
    canvas.Fill(RegionPixels(ERegion::HeadBack),
                [&](float, float v, int x, int y) { return v < 0.8f ? Cloth(p.hair, v, x, y, 14) : p.skin * 0.85f; });
    canvas.Fill(RegionPixels(ERegion::Neck), [&](float, float v, int, int) { return p.skin * (0.95f - 0.2f * v); });

    canvas.Fill(RegionPixels(ERegion::HelmetFront), [&](float u, float v, int x, int y) {
        SColour c = Plate(p.helmet, p.helmetTrim, u, v, x, y, RegionPixels(ERegion::HelmetFront));
        // The rim replaces the plate colour outright, bottom shadow included. HelmetSide starts
        // its rim at the same 0.72, so the band can run on round the helmet.
        if (v > 0.72f)
            c = p.helmetTrim * (1.0f - 0.3f * (v - 0.72f));
        // A raised ridge down the middle, stopping where the rim begins; HelmetTop has a brighter
        // strip about the same centre line.
        if (std::fabs(u - 0.5f) < 0.05f && v < 0.72f)
            c = c * 1.2f;
        return c;
    });
    canvas.Fill(RegionPixels(ERegion::HelmetSide), [&](float u, float v, int x, int y) {
        SColour c = Plate(p.helmet, p.helmetTrim, u, v, x, y, RegionPixels(ERegion::HelmetSide));
        if (v > 0.72f)
            c = p.helmetTrim;
        else if (v > 0.35f && v < 0.5f)
            c = Mix(c, p.helmetTrim, 0.8f);
        return c;
    });
    canvas.Fill(RegionPixels(ERegion::HelmetTop), [&](float u, float v, int x, int y) {
        SColour c = p.helmet * (1.05f + 0.06f * (Grain(x, y, 15) - 0.5f));
        if (std::fabs(u - 0.5f) < 0.08f)
            c = c * 1.15f;
        (void)v;
        return c;
    });
}

void PaintTorso(CCanvas& canvas, const SPalette& p)
{
    const SPixelRect front = RegionPixels(ERegion::ChestFront);
    canvas.Fill(front, [&](float u, float v, int x, int y) {
        // The cloth strip is 0.09 * 64 = 5.76 pixels high, enough to cover the plate's lit top
        // edge and the upper run of its panel line; the side and bottom lines remain.
        if (v < 0.09f)
            return Cloth(p.suit, v, x, y, 21);
        return Plate(p.armour, p.armourTrim, u, v, x, y, front);
    });
    // A chevron across the chest.
    canvas.Paint(front, p.emblem, [](float u, float v) {
        // The vertical distance from a bent line that lies at v = 0.3 in the middle and at 0.465
        // where the arms end, so the point is at the top. The mask is full up to about 0.048 from
        // that line and fades to 0 at 0.065.
        const float d = std::fabs((v - 0.3f) - 0.55f * std::fabs(u - 0.5f));
        return Band(v, 0.2f, 0.62f) * Band(std::fabs(u - 0.5f), 0, 0.3f) * std::clamp((0.065f - d) * 60, 0.0f, 1.0f);
    });
    canvas.Fill(RegionPixels(ERegion::ChestBack), [&](float u, float v, int x, int y) {
        return Plate(p.armour, p.armourTrim, u, v, x, y, RegionPixels(ERegion::ChestBack));
    });
    canvas.Fill(RegionPixels(ERegion::ChestSide), [&](float u, float v, int x, int y) {
        SColour c = Cloth(p.suit, v, x, y, 22);
        // A leather strap down the middle of the side, over the cloth.
        if (std::fabs(u - 0.5f) < 0.14f)
            c = Leather(p.belt, v, x, y, 23);
        return c;
    });
    const SPixelRect pack = RegionPixels(ERegion::Backpack);
    canvas.Fill(pack, [&](float u, float v, int x, int y) {
        SColour c = Leather(p.backpack, v, x, y, 24);
        // The seam straddles the lid's lower edge at 0.3: its upper half is also lightened by the
        // next step, to 0.6 * 1.1 = 0.66, while the lower half stays at 0.6.
        if (v > 0.28f && v < 0.32f)
            c = c * 0.6f;
        if (v < 0.3f)
            c = c * 1.1f;
        // The sum of the two bands works as an "or". This comes after the seam and the lid so that
        // the straps run over both.
        if (Band(std::fabs(u - 0.25f), 0, 0.06f) + Band(std::fabs(u - 0.75f), 0, 0.06f) > 0 && v < 0.55f)
            c = Leather(p.belt, v, x, y, 25);
        return c;
    });
    // Each buckle is wider than its strap (0.08 against 0.06) and ends at 0.5, so a little strap
    // hangs out below it.
    for (float strap : {0.25f, 0.75f})
        canvas.Paint(pack, p.buckle,
                     [=](float u, float v) { return Band(std::fabs(u - strap), 0, 0.08f) * Band(v, 0.42f, 0.5f); });
    canvas.Fill(RegionPixels(ERegion::Abdomen), [&](float, float v, int x, int y) {
        SColour c = Cloth(p.suit, v, x, y, 26);
        // One dark row in every eight, which makes eight folds over the region's 64 pixels.
        if ((y % 8) < 1)
            c = c * 0.75f;
        return c;
    });
    canvas.Fill(RegionPixels(ERegion::ShoulderPad), [&](float u, float v, int x, int y) {
        return Plate(p.armour, p.armourTrim, u, v, x, y, RegionPixels(ERegion::ShoulderPad));
    });
    canvas.Fill(RegionPixels(ERegion::UpperArm),
                [&](float, float v, int x, int y) { return Cloth(p.suit, v, x, y, 27); });
    // From the top: sleeve, a dark cuff about 5 pixels high, then the glove's leather.
    canvas.Fill(RegionPixels(ERegion::Forearm), [&](float, float v, int x, int y) {
        if (v < 0.4f)
            return Cloth(p.suit, v, x, y, 28);
        if (v < 0.48f)
            return p.gloves * 0.7f;
        return Leather(p.gloves, v, x, y, 29);
    });
    canvas.Fill(RegionPixels(ERegion::Glove),
                [&](float, float v, int x, int y) { return Leather(p.gloves, v, x, y, 30); });
}

void PaintLegs(CCanvas& canvas, const SPalette& p)
{
    canvas.Fill(RegionPixels(ERegion::Belt), [&](float u, float v, int x, int y) {
        SColour c = Leather(p.belt, v, x, y, 31);
        // Stitching along both edges: the integer division groups the columns in threes, so three
        // bright pixels alternate with three plain ones.
        if ((v < 0.16f || v > 0.84f) && (x / 3) % 2 == 0)
            c = c * 1.35f;
        (void)u;
        return c;
    });
    canvas.Fill(RegionPixels(ERegion::Buckle),
                [&](float, float v, int x, int y) { return Leather(p.belt, v, x, y, 32); });
    // A metal plate over the leather, then a dark centre half as wide, which leaves the metal as a
    // frame.
    canvas.Paint(RegionPixels(ERegion::Buckle), p.buckle,
                 [](float u, float v) { return Band(std::fabs(u - 0.5f), 0, 0.14f) * Band(v, 0.12f, 0.88f); });
    canvas.Paint(RegionPixels(ERegion::Buckle), p.belt * 0.5f,
                 [](float u, float v) { return Band(std::fabs(u - 0.5f), 0, 0.07f) * Band(v, 0.3f, 0.7f); });
    // Halving v stops the downward darkening at 0.99 instead of 0.92.
    canvas.Fill(RegionPixels(ERegion::Pelvis),
                [&](float, float v, int x, int y) { return Cloth(p.trousers, v * 0.5f, x, y, 33); });
    canvas.Fill(RegionPixels(ERegion::Thigh), [&](float u, float v, int x, int y) {
        SColour c = Cloth(p.trousers, v, x, y, 34);
        // A pocket on each face.
        if (Band(v, 0.25f, 0.55f) * Band(std::fabs(u - 0.5f), 0.2f, 0.24f) > 0 ||
            Band(v, 0.25f, 0.28f) * Band(std::fabs(u - 0.5f), 0, 0.24f) > 0)
            c = c * 0.78f;
        return c;
    });
    canvas.Fill(RegionPixels(ERegion::KneePad), [&](float u, float v, int x, int y) {
        // The palette has no trim for the pads, so the panel line is a darker shade of the pad
        // itself.
        return Plate(p.pads, p.pads * 0.6f, u, v, x, y, RegionPixels(ERegion::KneePad));
    });
    canvas.Fill(RegionPixels(ERegion::Shin), [&](float, float v, int x, int y) {
        // The offset starts the cloth well into its shading, at 0.976 rather than 1.06, so the
        // lower leg is darker than the top of the thigh.
        if (v < 0.42f)
            return Cloth(p.trousers, 0.6f + v, x, y, 35);
        if (v < 0.5f)
            return Leather(p.boots, v, x, y, 36) * 0.75f;
        return Leather(p.boots, v, x, y, 37);
    });
    canvas.Fill(RegionPixels(ERegion::Boot), [&](float, float v, int x, int y) {
        // The edge of the sole is flat and close to the 0.3 base of the Sole region, so side and
        // underside look like one piece.
        return v > 0.78f ? p.boots * 0.35f : Leather(p.boots, v, x, y, 38);
    });
    canvas.Fill(RegionPixels(ERegion::Sole),
                [&](float, float, int x, int y) { return p.boots * (0.3f + 0.05f * Grain(x, y, 39)); });
}

} // namespace

// Leaves visor false and visorGlass unset, which is fine because PaintFace reads the glass only
// when there is a visor.
SPalette HeroColours()
{
    SPalette p;
    p.skin = Rgb(226, 178, 140);
    p.hair = Rgb(92, 62, 38);
    p.iris = Rgb(60, 110, 160);
    p.lips = Rgb(170, 95, 85);
    p.helmet = Rgb(54, 104, 205);
    p.helmetTrim = Rgb(30, 52, 118);
    p.armour = Rgb(48, 98, 200);
    p.armourTrim = Rgb(30, 60, 130);
    p.emblem = Rgb(250, 205, 60);
    p.suit = Rgb(58, 66, 92);
    p.trousers = Rgb(70, 78, 100);
    p.boots = Rgb(96, 66, 42);
    p.gloves = Rgb(64, 50, 40);
    p.belt = Rgb(84, 60, 38);
    p.buckle = Rgb(222, 200, 120);
    p.pads = Rgb(170, 176, 186);
    p.backpack = Rgb(86, 96, 70);
    return p;
}

// Turning on the visor needs visorGlass set as well, since PaintFace then uses both.
SPalette GuardColours()
{
    SPalette p;
    p.skin = Rgb(196, 144, 108);
    p.hair = Rgb(30, 26, 24);
    p.iris = Rgb(90, 70, 40);
    p.lips = Rgb(150, 86, 76);
    p.helmet = Rgb(120, 122, 88);
    p.helmetTrim = Rgb(40, 40, 36);
    p.armour = Rgb(190, 52, 40);
    p.armourTrim = Rgb(110, 28, 22);
    p.emblem = Rgb(30, 30, 30);
    p.suit = Rgb(82, 86, 58);
    p.trousers = Rgb(104, 106, 72);
    p.boots = Rgb(44, 40, 36);
    p.gloves = Rgb(40, 38, 34);
    p.belt = Rgb(50, 46, 38);
    p.buckle = Rgb(170, 170, 160);
    p.pads = Rgb(80, 82, 64);
    p.backpack = Rgb(96, 92, 64);
    p.visor = true;
    p.visorGlass = Rgb(150, 40, 20);
    return p;
}

// Region must be a real one: Count would read past the end of the table.
SPixelRect RegionPixels(ERegion region)
{
    return kRegions[int(region)];
}

SRect RegionUv(ERegion region)
{
    return PixelsToUv(kRegions[int(region)], kSkinSize, kSkinSize);
}

CCanvas PaintSkin(const SPalette& p)
{
    // Two patches near the lower right corner belong to no region, and no painter touches them.
    CCanvas canvas(kSkinSize, kSkinSize, p.suit);
    PaintFace(canvas, p);
    PaintHead(canvas, p);
    PaintTorso(canvas, p);
    PaintLegs(canvas, p);
    canvas.Fill(RegionPixels(ERegion::Armour),
                [&](float, float, int x, int y) { return p.armour * (1.0f + 0.05f * (Grain(x, y, 40) - 0.5f)); });
    canvas.Fill(RegionPixels(ERegion::Suit), [&](float, float v, int x, int y) { return Cloth(p.suit, v, x, y, 41); });
    canvas.Fill(RegionPixels(ERegion::Trousers),
                [&](float, float v, int x, int y) { return Cloth(p.trousers, v, x, y, 42); });
    // Takes nothing from the palette, so this swatch is the same for every character.
    canvas.Fill(RegionPixels(ERegion::Dark), [&](float, float, int x, int y) {
        return SColour{0.1f, 0.1f, 0.1f} * (0.9f + 0.2f * Grain(x, y, 43));
    });
    return canvas;
}

} // namespace figure

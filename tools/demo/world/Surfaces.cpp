/*
 * Computes the colour of a painted surface at one point, with u and v meant to run from 0 to 1
 * across the picture. The functions keep no state, so pixels can be painted in any order. Wood,
 * stone and metal start from a base tone, layer noise over it and darken it at gaps, joints or
 * seams; offsets to the seed keep the noise layers of one surface apart. PaintMetal and PaintGlow
 * bind the extra arguments, leaving a function of u and v alone.
 */
#include "Surfaces.h"

#include "Noise.h"

#include <algorithm>
#include <cmath>

namespace demo {

namespace {

// How close x is to a seam at a multiple of 1 / count: 1 on it, falling to 0 at width away.
double NearLine(double x, int count, double width)
{
    // With count 4, x = 0.26 gives cell 1.04, which is 0.04 cells or 0.01 in x from the seam at
    // 0.25.
    const double cell = x * count;
    const double distance = std::abs(cell - std::round(cell)) / count;
    return SmoothStep(width, 0.0, distance);
}

} // namespace

SColour Planks(double u, double v, int planks, std::uint32_t seed)
{
    const double row = v * planks;
    // The limit keeps v = 1 on the last plank: of 4 planks it gets number 3, with across = 1.
    const int plank = std::min(int(row), planks - 1);
    const double across = row - plank; // 0..1 over the plank's height
    // Each plank its own tone and grain offset.
    const double tone = LatticeValue(plank, 0, seed);
    const double grain = Fractal(u * 3.0 + tone * 17.0, across * 0.7 + plank * 5.3, 4, seed + 1);
    // Bands across u, about 36 / 6.28 = 5.7 of them over the width, bent by the grain and shifted
    // by the plank's tone.
    const double rings = 0.5 + 0.5 * std::sin((u * 2.0 + grain * 1.4 + tone) * 18.0);
    SColour wood = Mix(Rgb(0xe2b373), Rgb(0xcb965a), 0.45 * rings + 0.35 * tone);
    wood = wood.Scaled(0.92 + 0.1 * grain);
    // A knot now and then.
    const double knotU = LatticeValue(plank, 1, seed), knotAt = std::hypot((u - knotU) * 3.0, across - 0.5);
    // Only planks with a tone above 0.55 show their knot. It is solid within 0.05 and gone by
    // 0.18; as u counts threefold, that reaches 0.06 in u but 0.18 of the plank's height.
    wood = Mix(wood, Rgb(0x7a4f2a), 0.8 * SmoothStep(0.18, 0.05, knotAt) * (tone > 0.55 ? 1.0 : 0.0));
    // Rounded plank edges, dark in the gaps between them.
    const double edge = std::min(across, 1.0 - across);
    wood = wood.Scaled(0.8 + 0.2 * SmoothStep(0.0, 0.12, edge));
    return Mix(Rgb(0x3a2818), wood, SmoothStep(0.015, 0.045, edge));
}

SColour Granite(double u, double v, std::uint32_t seed)
{
    // The period equals the factor on u and v, so the noise at 0 and at 1 matches and the texture
    // repeats without a seam.
    const double broad = Fractal(u * 4.0, v * 4.0, 5, seed, 4);
    const double fine = Fractal(u * 16.0, v * 16.0, 3, seed + 1, 16);
    SColour stone = Mix(Rgb(0x9b958c), Rgb(0x7b766f), 0.5 + 0.6 * broad);
    stone = stone.Scaled(0.9 + 0.15 * fine);
    // Grains: dark and light flecks.
    const double fleck = LatticeValue(int(u * 128.0) % 128, int(v * 128.0) % 128, seed + 2);
    if (fleck > 0.93)
        stone = stone.Scaled(0.75);
    else if (fleck < 0.05)
        stone = stone.Scaled(1.15);
    // Patches of lichen.
    const double lichen = SmoothStep(0.35, 0.55, Fractal(u * 3.0, v * 3.0, 4, seed + 3, 3));
    return Mix(stone, Rgb(0x8f9a4e), 0.55 * lichen);
}

SColour Masonry(double u, double v, int courses, int blocksPerCourse, std::uint32_t seed)
{
    const double row = v * courses;
    const int course = int(row);
    // Odd courses are shifted by half a block, so upright joints do not line up from one course to
    // the next.
    const double shifted = u * blocksPerCourse + (course % 2 == 0 ? 0.0 : 0.5);
    const int block = int(std::floor(shifted));
    const double inRow = row - course, inBlock = shifted - block;
    // Mortar joints are thin against the block's size: distances in units of the area.
    const double toJoint = std::min(std::min(inRow, 1.0 - inRow) / courses,
                                    std::min(inBlock, 1.0 - inBlock) / blocksPerCourse);
    // A block cut by the picture's side keeps one tone on both halves: with 2 blocks in an odd
    // course, u = 0.9 gives block 2, which wraps to 0, the block at u = 0.1.
    const int wrapped = ((block % blocksPerCourse) + blocksPerCourse) % blocksPerCourse;
    const double tone = LatticeValue(wrapped, course % courses, seed);
    const double texture = Fractal(u * 8.0, v * 8.0, 4, seed + 1, 8);
    SColour stone = Mix(Rgb(0xd8ceb6), Rgb(0xbaae96), 0.6 * tone + 0.3 * (0.5 + 0.5 * texture));
    stone = stone.Scaled(0.92 + 0.12 * Fractal(u * 24.0, v * 24.0, 2, seed + 2, 24));
    // Worn block edges darken towards the joint.
    stone = stone.Scaled(0.86 + 0.14 * SmoothStep(0.0, 0.03, toJoint));
    // Pure mortar up to 0.006 from the joint's middle and pure stone from 0.012, with a soft edge
    // between.
    return Mix(Rgb(0x6f685e), stone, SmoothStep(0.006, 0.012, toJoint));
}

SColour MetalPanels(double u, double v, const SColour& paint, int panels, std::uint32_t seed)
{
    const double wear = Fractal(u * 6.0, v * 6.0, 4, seed, 6);
    SColour metal = paint.Scaled(0.94 + 0.1 * wear);
    // The larger of the two, not their sum, so crossings of seams are no darker than the seams.
    const double seam = std::max(NearLine(u, panels, 0.012), NearLine(v, panels, 0.012));
    metal = Mix(metal, metal.Scaled(0.45), seam);
    // Rivets a little inside each seam, eight along each side of a panel.
    const double pu = u * panels - std::floor(u * panels), pv = v * panels - std::floor(v * panels);
    const double toSide = std::min(pu, 1.0 - pu), toEnd = std::min(pv, 1.0 - pv);
    const double inside = std::min(toSide, toEnd);
    // Position along the nearest side: beside an upright seam that is pv, otherwise pu.
    const double along = toSide < toEnd ? pv : pu;
    // Offset from the middle of the current eighth, in eighths: along = 0.1 gives 0.8 - 0 - 0.5 =
    // 0.3.
    const double spacing = along * 8.0 - std::floor(along * 8.0) - 0.5;
    // Dividing by 8 returns to panel units, which keeps the rivets round. The 0.3 above becomes
    // 0.0375, just outside the 0.035 where a rivet ends.
    const double rivet = SmoothStep(0.035, 0.02, std::hypot(inside - 0.06, spacing / 8.0));
    metal = Mix(metal, metal.Scaled(1.3), rivet);
    // Scratches and grime.
    const double scratch = SmoothStep(0.55, 0.75, Fractal(u * 40.0, v * 3.0, 3, seed + 1, 3));
    metal = Mix(metal, Rgb(0xe0e4e8), 0.25 * scratch);
    return metal.Scaled(0.9 + 0.1 * SmoothStep(-0.6, 0.2, Fractal(u * 3.0, v * 3.0, 3, seed + 2, 3)));
}

SColour Glow(double u, double v, const SColour& centre, const SColour& edge)
{
    // 0 in the middle and 1 halfway along each side; the corners reach 1.41, where SmoothStep
    // holds the edge colour.
    const double r = std::hypot(u - 0.5, v - 0.5) * 2.0;
    SColour light = Mix(centre, edge, SmoothStep(0.0, 1.0, r));
    const double highlight = SmoothStep(0.22, 0.0, std::hypot(u - 0.36, v - 0.33));
    return Mix(light, Rgb(0xffffff), 0.8 * highlight);
}

SColour Hazard(double u, double v, int stripes)
{
    // Constant along lines of equal u + v, hence diagonal. A whole number of stripes makes the
    // pattern repeat at the picture's edges.
    const double band = (u + v) * stripes;
    const bool yellow = std::fmod(band, 1.0) < 0.5;
    return yellow ? Rgb(0xf2c230) : Rgb(0x262626);
}

std::function<SColour(double u, double v)> PaintMetal(const SColour& paint, int panels, std::uint32_t seed)
{
    // Captures by value: the returned function outlives this call and must not hold on to the
    // caller's paint.
    return [=](double u, double v) { return MetalPanels(u, v, paint, panels, seed); };
}

std::function<SColour(double u, double v)> PaintGlow(const SColour& centre, const SColour& edge)
{
    return [=](double u, double v) { return Glow(u, v, centre, edge); };
}

SColour WheelFace(double u, double v, const SColour& paint)
{
    const double x = u - 0.5, y = v - 0.5;
    const double r = std::hypot(x, y) * 2.0;
    const double angle = std::atan2(y, x);
    const SColour rubber = Rgb(0x2b2b2d);
    if (r > 0.8)
        return rubber.Scaled(0.9 + 0.2 * SmoothStep(0.8, 1.0, r));
    const SColour metal = paint.Scaled(0.9);
    // The sine of three times the angle crosses 0 every 60 degrees. A fixed limit on it spans a
    // fixed angle, about 3.5 degrees to each side, so spokes widen outwards.
    const double spoke = std::abs(std::sin(angle * 3.0)); // six spokes
    const bool hub = r < 0.28, rim = r > 0.68;
    if (hub || rim || spoke < 0.18)
        return metal.Scaled(hub ? 1.1 : 1.0);
    return Mix(Rgb(0x1e1e20), metal, 0.15); // the dark gaps between the spokes
}

} // namespace demo

#include "TerrainTexture.h"

#include "HeightField.h"
#include "Noise.h"

#include <cmath>

namespace demo {

namespace {

// The light the relief is shaded by: from the north-west, fairly high.
constexpr double kSunX = -0.50, kSunY = 0.75, kSunZ = -0.45;

struct SGround
{
    double height;
    double slope;
    double shade; // relief shading, about 1 on level ground
};

// Where the ground is bare: rock on steep slopes and high up.
double RockWeight(const SGround& g, double n)
{
    return std::max(SmoothStep(0.40, 0.70, g.slope + 0.08 * n), SmoothStep(150.0, 185.0, g.height + 12.0 * n));
}

SColour GroundColour(const SGround& g, double x, double z)
{
    const double broad = Fractal(x / 16.0, z / 16.0, 4, 101); // patches a hundred metres or so wide
    const double middle = Fractal(x / 3.0, z / 3.0, 3, 111);  // some tens of metres
    const double fine = Fractal(x * 1.3, z * 1.3, 3, 103);    // a few metres

    // The ground is mostly seen at a glancing angle, where the engine's mip-maps blur
    // away anything finer than tens of metres: the variety has to be that large.
    const SColour lush = Mix(Rgb(0x4f7f2c), Rgb(0x42722a), 0.5 + 0.5 * fine);
    const SColour dry = Mix(Rgb(0x7a8c40), Rgb(0x8a9448), 0.5 + 0.5 * fine);
    SColour colour = Mix(lush, dry, 0.85 * SmoothStep(-0.3, 0.5, broad));
    colour = colour.Scaled(0.9 + 0.16 * middle + 0.06 * fine);
    colour = Mix(colour, Rgb(0x3a5c22), 0.45 * SmoothStep(0.25, 0.6, Fractal(x / 1.2, z / 1.2, 3, 127)));
    // Bare earth shows through where the grass thins.
    colour = Mix(colour, Rgb(0x7d6646), 0.4 * SmoothStep(0.35, 0.7, Fractal(x / 4.0, z / 4.0, 3, 107)));

    const SColour sand = Mix(Rgb(0xc9b27a), Rgb(0xdcca98), 0.5 + 0.5 * fine);
    colour = Mix(colour, sand, SmoothStep(21.0, 17.0, g.height + 2.0 * broad));

    // Rock in layers, as weathered strata show on a cliff.
    const double strata = 0.5 + 0.5 * std::sin(g.height * 0.35 + 1.5 * broad);
    const SColour rock = Mix(Mix(Rgb(0x8b837a), Rgb(0x69625b), strata), Rgb(0x9a938a), 0.4 + 0.4 * fine);
    colour = Mix(colour, rock, RockWeight(g, broad));

    const double snow = SmoothStep(215.0, 228.0, g.height + 10.0 * broad) * SmoothStep(1.1, 0.8, g.slope);
    colour = Mix(colour, Rgb(0xeef0f3), snow);

    // The arena: grass trodden to earth in the middle, inside a ring of flagstones.
    const double fromArena = std::hypot(x - kArenaX, z - kArenaZ) + 0.3 * fine;
    const double trodden = SmoothStep(kArenaFlatRadius - 3.5, kArenaFlatRadius - 5.5, fromArena);
    const double patches = SmoothStep(-0.35, 0.35, Fractal(x / 1.3, z / 1.3, 3, 113));
    const SColour earth = Mix(Rgb(0xa38a63), Rgb(0x8c7452), 0.5 + 0.5 * fine);
    colour = Mix(colour, earth, trodden * (0.3 + 0.6 * patches));
    const double ring = SmoothStep(0.3, 0.12, std::abs(fromArena - (kArenaFlatRadius - 0.8)));
    const SColour flags = Mix(Rgb(0xb4aa98), Rgb(0x8e857a), LatticeValue(int(x * 2.5), int(z * 2.5), 117));
    colour = Mix(colour, flags, ring);

    const double speckle = 1.0 + 0.06 * fine + 0.07 * (LatticeValue(int(x * 40.0), int(z * 40.0), 109) - 0.5);
    return colour.Scaled(g.shade * speckle);
}

} // namespace

CImage PaintTerrainTexture(int side)
{
    // Heights at every texel's centre, with a border of one texel for the slopes.
    const int n = side + 2;
    const double step = double(kMapSide) / side; // pixels between texel centres
    auto coordinate = [&](int i) { return (i - 1 + 0.5) * step; };
    std::vector<double> heights(std::size_t(n) * n);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            heights[std::size_t(i) + std::size_t(j) * n] = GroundHeight(coordinate(i), coordinate(j));
    auto height = [&](int i, int j) { return heights[std::size_t(i) + std::size_t(j) * n]; };

    const double sunLength = std::sqrt(kSunX * kSunX + kSunY * kSunY + kSunZ * kSunZ);
    CImage image(side, side);
    for (int ty = 0; ty < side; ++ty) {
        for (int tx = 0; tx < side; ++tx) {
            const int i = tx + 1, j = ty + 1;
            const double gx = (height(i + 1, j) - height(i - 1, j)) / (2.0 * step * kCellSize);
            const double gz = (height(i, j + 1) - height(i, j - 1)) / (2.0 * step * kCellSize);
            const double normalLength = std::sqrt(gx * gx + 1.0 + gz * gz);
            const double lit = (-gx * kSunX + kSunY - gz * kSunZ) / (normalLength * sunLength);
            const SGround ground{height(i, j), std::hypot(gx, gz), 0.62 + 0.5 * std::max(0.0, lit)};
            image.At(tx, ty) = GroundColour(ground, coordinate(i), coordinate(j));
        }
    }
    return image;
}

} // namespace demo

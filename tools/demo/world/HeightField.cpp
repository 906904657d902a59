#include "HeightField.h"

#include "Noise.h"

#include <algorithm>
#include <cmath>

namespace demo {

namespace {

struct SPoint
{
    double x, z;
};

// The valley's course in pixels, first and last points beyond the map so that it
// runs off the edges; a Catmull-Rom curve passes through every point.
constexpr SPoint kValleyCourse[] = {{-20, 96}, {-8, 94}, {35, 84}, {74, 73}, {108, 60}, {145, 66},
                                    {170, 98}, {174, 140}, {182, 186}, {220, 222}, {268, 236}, {282, 240}};

// The course sampled finely enough to be treated as straight pieces.
const std::vector<SPoint>& ValleyPath()
{
    static const std::vector<SPoint> path = [] {
        std::vector<SPoint> points;
        constexpr int kSteps = 16;
        const int count = int(std::size(kValleyCourse));
        for (int i = 1; i + 2 < count; ++i) {
            const SPoint& p0 = kValleyCourse[i - 1];
            const SPoint& p1 = kValleyCourse[i];
            const SPoint& p2 = kValleyCourse[i + 1];
            const SPoint& p3 = kValleyCourse[i + 2];
            for (int s = 0; s < kSteps; ++s) {
                const double t = double(s) / kSteps, t2 = t * t, t3 = t2 * t;
                auto blend = [&](double a, double b, double c, double d) {
                    return 0.5 * (2 * b + (-a + c) * t + (2 * a - 5 * b + 4 * c - d) * t2 + (-a + 3 * b - 3 * c + d) * t3);
                };
                points.push_back({blend(p0.x, p1.x, p2.x, p3.x), blend(p0.z, p1.z, p2.z, p3.z)});
            }
        }
        points.push_back(kValleyCourse[count - 2]);
        return points;
    }();
    return path;
}

// The distance from the valley's course, or kFar for anything farther: the valley
// shapes nothing beyond its banks, and most of the map is skipped at once.
constexpr double kFar = 30.0;

double DistanceToValley(double x, double z)
{
    const std::vector<SPoint>& path = ValleyPath();
    double best = kFar * kFar;
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        const SPoint& a = path[i];
        const SPoint& b = path[i + 1];
        const double outX = std::max({std::min(a.x, b.x) - x, x - std::max(a.x, b.x), 0.0});
        const double outZ = std::max({std::min(a.z, b.z) - z, z - std::max(a.z, b.z), 0.0});
        if (outX * outX + outZ * outZ >= best)
            continue;
        const double dx = b.x - a.x, dz = b.z - a.z;
        const double t = std::clamp(((x - a.x) * dx + (z - a.z) * dz) / (dx * dx + dz * dz), 0.0, 1.0);
        const double ex = a.x + dx * t - x, ez = a.z + dz * t - z;
        best = std::min(best, ex * ex + ez * ez);
    }
    return std::sqrt(best);
}

// A round hill of the given height, falling to nothing at radius pixels from its top.
double Hill(double x, double z, double cx, double cz, double radius, double height)
{
    const double d = std::hypot(x - cx, z - cz) / radius;
    if (d >= 1.0)
        return 0.0;
    const double c = std::cos(d * 1.5707963267948966);
    return height * c * c;
}

double RollingGround(double x, double z)
{
    double h = 46.0 + 20.0 * Fractal(x / 64.0, z / 64.0, 4, 11) + 6.0 * Fractal(x / 21.0, z / 21.0, 3, 23);
    // A crag east of the valley, and a rocky knoll inside its bend.
    h += Hill(x, z, 206, 126, 27, 1.0) * (70.0 + 45.0 * WarpedRidges(x / 16.0, z / 16.0, 37));
    h += Hill(x, z, 152, 160, 11, 1.0) * (24.0 + 14.0 * WarpedRidges(x / 8.0, z / 8.0, 31));
    h += Hill(x, z, 66, 188, 30, 42);  // a round hill in the south-west
    h += Hill(x, z, 128, 40, 26, 34);  // and one in the north
    return h;
}

// Mountains in a ring round the edges of the map: broad massifs with ridges on their flanks.
double Mountains(double x, double z)
{
    const double fromCentre = std::hypot(x - 128.0, z - 128.0);
    const double rim = SmoothStep(94.0, 124.0, fromCentre + 8.0 * ValueNoise(x / 17.0, z / 17.0, 41));
    const double massif = 0.5 + 0.5 * Fractal(x / 38.0, z / 38.0, 5, 47);
    return rim * (40.0 + 170.0 * std::pow(massif, 1.6) + 35.0 * WarpedRidges(x / 30.0, z / 30.0, 43));
}

} // namespace

double GroundHeight(double x, double z)
{
    double h = RollingGround(x, z) + Mountains(x, z);

    const double floor = kValleyFloor + 1.5 * ValueNoise(x / 9.0, z / 9.0, 53);
    const double fromValley = DistanceToValley(x, z) + 2.0 * ValueNoise(x / 7.0, z / 7.0, 59);
    h = Mix(floor, h, SmoothStep(2.0, 12.0, fromValley));

    const double fromArena = std::hypot(x - kArenaX, z - kArenaZ);
    h = Mix(kArenaHeight, h, SmoothStep(kArenaFlatRadius, kArenaBlendRadius, fromArena));
    return std::clamp(h, 1.0, 254.0);
}

double GroundSlope(double x, double z)
{
    constexpr double e = 0.25;
    const double dx = (GroundHeight(x + e, z) - GroundHeight(x - e, z)) / (2 * e * kCellSize);
    const double dz = (GroundHeight(x, z + e) - GroundHeight(x, z - e)) / (2 * e * kCellSize);
    return std::hypot(dx, dz);
}

std::vector<std::uint8_t> HeightMapLevels()
{
    std::vector<std::uint8_t> levels(std::size_t(kMapSide) * kMapSide);
    for (int z = 0; z < kMapSide; ++z)
        for (int x = 0; x < kMapSide; ++x)
            levels[std::size_t(x) + std::size_t(z) * kMapSide] = std::uint8_t(std::lround(GroundHeight(x, z)));
    return levels;
}

} // namespace demo

#include "Sprites.h"

#include "Noise.h"

#include <algorithm>
#include <cmath>

namespace demo {

CImage PaintSmoke()
{
    CImage image(64, 64);
    image.Paint([](double u, double v) {
        const double x = u - 0.5, y = v - 0.5;
        const double angle = std::atan2(y, x);
        // The outline bulges in and out, so a crowd of puffs does not look like discs.
        const double bulge = 0.06 * ValueNoise(std::cos(angle) * 2.0 + 5.0, std::sin(angle) * 2.0 + 5.0, 701);
        const double r = std::hypot(x, y) / (0.44 + bulge);
        const double body = std::pow(SmoothStep(1.0, 0.15, r), 1.4);
        const double billows = 0.75 + 0.25 * Fractal(u * 5.0, v * 5.0, 4, 703);
        // Lighter on top, as if lit from above.
        const double shade = 0.8 + 0.2 * SmoothStep(0.7, 0.2, v) + 0.08 * Fractal(u * 9.0, v * 9.0, 2, 707);
        const double grey = std::clamp(shade, 0.0, 1.0);
        return SColour{grey, grey, grey * 1.02, std::clamp(body * billows, 0.0, 1.0)};
    });
    return image;
}

CImage PaintCrosshair()
{
    CImage image(16, 16);
    // Pixel centres lie at (0.5 + i) / 16; the cross is centred between pixels 7 and 8.
    image.Paint([](double u, double v) {
        const double x = std::abs(u * 16.0 - 8.0), y = std::abs(v * 16.0 - 8.0); // pixels from the centre
        auto arm = [](double along, double across) { return along > 2.0 && along < 7.0 && across < 1.0; };
        auto edge = [](double along, double across) { return along > 1.0 && along < 8.0 && across < 2.0; };
        if (arm(x, y) || arm(y, x))
            return SColour{1.0, 1.0, 1.0, 1.0};
        if (edge(x, y) || edge(y, x))
            return SColour{0.05, 0.05, 0.05, 0.7};
        return SColour{1.0, 1.0, 1.0, 0.0};
    });
    return image;
}

} // namespace demo

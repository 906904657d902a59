#include "Image.h"

#include "support/ImageWriter.h"

#include <algorithm>
#include <cmath>

namespace demo {

namespace {

std::uint32_t Byte(double channel)
{
    return std::uint32_t(std::lround(std::clamp(channel, 0.0, 1.0) * 255.0));
}

} // namespace

SColour Rgb(std::uint32_t rgb)
{
    return {double((rgb >> 16) & 0xff) / 255.0, double((rgb >> 8) & 0xff) / 255.0, double(rgb & 0xff) / 255.0, 1.0};
}

SColour Mix(const SColour& from, const SColour& to, double t)
{
    return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
            from.a + (to.a - from.a) * t};
}

CImage::CImage(int width, int height)
    : m_width(width), m_height(height), m_pixels(std::size_t(width) * std::size_t(height))
{
}

void CImage::Paint(int x0, int y0, int w, int h, const std::function<SColour(double u, double v)>& paint)
{
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            At(x0 + x, y0 + y) = paint((x + 0.5) / w, (y + 0.5) / h);
}

std::string TgaBytes(const CImage& image, bool withAlpha)
{
    // The writer stores each value little-endian: 0xAARRGGBB lands as the B, G, R, A a TGA holds.
    return test::RawTgaBytes(image.Width(), image.Height(), withAlpha ? 32 : 24, [&](int x, int y) {
        const SColour& c = image.At(x, y);
        return Byte(c.a) << 24 | Byte(c.r) << 16 | Byte(c.g) << 8 | Byte(c.b);
    });
}

std::string GreyTgaBytes(int side, const std::vector<std::uint8_t>& levels)
{
    // An 8-bit picture with a grey palette: the first byte of each pixel is its level.
    return test::RawTgaBytes(side, side, 8, [&](int x, int y) { return levels[std::size_t(x) + std::size_t(y) * side]; });
}

} // namespace demo

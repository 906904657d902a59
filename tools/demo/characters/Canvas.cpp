/*
 * Provides colour arithmetic, repeatable noise and a pixel grid that painting callbacks fill
 * region by region. Colours stay as unclamped floats while they are mixed and become bytes only
 * when a pixel is read through At, which is also how the TGA output gets its pixels. PixelsToUv
 * ties the painted regions to the coordinates that meshes use.
 */
#include "Canvas.h"

#include "support/ImageWriter.h"

#include <algorithm>
#include <cmath>

namespace figure {

namespace {

// Clamps first, so colours brightened past 1 saturate instead of spilling into the neighbouring
// channel; 0.5 becomes 128.
std::uint32_t Byte(float channel)
{
    return std::uint32_t(std::lround(std::clamp(channel, 0.0f, 1.0f) * 255.0f));
}

} // namespace

SColour operator*(const SColour& c, float s)
{
    return {c.r * s, c.g * s, c.b * s};
}

SColour operator+(const SColour& a, const SColour& b)
{
    return {a.r + b.r, a.g + b.g, a.b + b.b};
}

SColour Mix(const SColour& a, const SColour& b, float t)
{
    return a * (1 - t) + b * t;
}

float Grain(int x, int y, int seed)
{
    // An integer hash: the same value on every machine and every run.
    std::uint32_t h = std::uint32_t(x) * 374761393u + std::uint32_t(y) * 668265263u + std::uint32_t(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    // Only 24 bits are kept because a float holds them exactly, so even the largest value stays
    // below 1.
    return float(h & 0xffffff) / float(0x1000000);
}

// Blends the grain of the four surrounding cell corners. With size 6, x = 9 lies in cell 1 at fx =
// 0.5. Coordinates must not be negative, because division and remainder round toward zero, and
// size must be above 0.
float Blotch(int x, int y, int size, int seed)
{
    const int cx = x / size, cy = y / size;
    const float fx = float(x % size) / float(size), fy = float(y % size) / float(size);
    // This easing is flat at both ends of a cell, so no creases show where cells meet.
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float top = Grain(cx, cy, seed) + (Grain(cx + 1, cy, seed) - Grain(cx, cy, seed)) * sx;
    const float bottom = Grain(cx, cy + 1, seed) + (Grain(cx + 1, cy + 1, seed) - Grain(cx, cy + 1, seed)) * sx;
    return top + (bottom - top) * sy;
}

CCanvas::CCanvas(int width, int height, const SColour& fill)
    : m_width(width), m_height(height), m_pixels(std::size_t(width) * std::size_t(height), fill)
{
}

std::uint32_t CCanvas::At(int x, int y) const
{
    const SColour& c = m_pixels[std::size_t(y) * std::size_t(m_width) + std::size_t(x)];
    return Byte(c.r) << 16 | Byte(c.g) << 8 | Byte(c.b);
}

void CCanvas::Fill(const SPixelRect& rect, const std::function<SColour(float u, float v, int x, int y)>& paint)
{
    for (int y = std::max(rect.y, 0); y < std::min(rect.y + rect.height, m_height); ++y)
        for (int x = std::max(rect.x, 0); x < std::min(rect.x + rect.width, m_width); ++x) {
            // Measured at the pixel's centre and from the unclipped rect: a rect 4 pixels wide
            // gives 0.125, 0.375, 0.625 and 0.875, and a part cut off by the canvas edge does not
            // shift the pattern.
            const float u = (float(x - rect.x) + 0.5f) / float(rect.width);
            const float v = (float(y - rect.y) + 0.5f) / float(rect.height);
            m_pixels[std::size_t(y) * std::size_t(m_width) + std::size_t(x)] = paint(u, v, x, y);
        }
}

void CCanvas::Paint(const SPixelRect& rect, const SColour& colour, const std::function<float(float u, float v)>& cover)
{
    for (int y = std::max(rect.y, 0); y < std::min(rect.y + rect.height, m_height); ++y)
        for (int x = std::max(rect.x, 0); x < std::min(rect.x + rect.width, m_width); ++x) {
            const float u = (float(x - rect.x) + 0.5f) / float(rect.width);
            const float v = (float(y - rect.y) + 0.5f) / float(rect.height);
            const float amount = std::clamp(cover(u, v), 0.0f, 1.0f);
            if (amount <= 0)
                continue;
            SColour& pixel = m_pixels[std::size_t(y) * std::size_t(m_width) + std::size_t(x)];
            pixel = Mix(pixel, colour, amount);
        }
}

// In a 128-pixel picture, a region at x = 64 that is 32 wide spans 65/128 to 95/128. Regions must
// be more than 2 pixels wide and high, or nothing remains between the edges.
SRect PixelsToUv(const SPixelRect& rect, int width, int height)
{
    const float w = float(width), h = float(height);
    return {(float(rect.x) + 1) / w, (float(rect.y) + 1) / h, (float(rect.x + rect.width) - 1) / w,
            (float(rect.y + rect.height) - 1) / h};
}

std::string CCanvas::TgaBytes() const
{
    return test::TgaBytes(m_width, m_height, [this](int x, int y) { return At(x, y); });
}

} // namespace figure

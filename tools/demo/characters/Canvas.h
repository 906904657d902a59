#pragma once

#include "MeshBuilder.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Pictures painted by code for the demo figures' skins: a grid of pixels, and the regions
// of it that meshes map their faces onto.
namespace figure {

struct SColour
{
    float r = 0, g = 0, b = 0; // 0 .. 1
};

SColour operator*(const SColour& c, float s);
SColour operator+(const SColour& a, const SColour& b);
SColour Mix(const SColour& a, const SColour& b, float t);

// A deterministic value in [0, 1) for a pixel and a seed: the grain of cloth and paint.
float Grain(int x, int y, int seed);
// Grain smoothed over cells of size pixels, for blotches larger than a pixel.
float Blotch(int x, int y, int size, int seed);

// A region of the canvas in pixels.
struct SPixelRect
{
    int x = 0, y = 0, width = 0, height = 0;
};

// The texture coordinates of a region of a width x height picture, pulled in by a pixel at
// every edge so that sampling never bleeds into the next region.
SRect PixelsToUv(const SPixelRect& rect, int width, int height);

class CCanvas
{
public:
    // width x height pixels of colour fill.
    CCanvas(int width, int height, const SColour& fill);

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    // The pixel's colour as 0xRRGGBB.
    std::uint32_t At(int x, int y) const;

    // Paints every pixel of rect with paint(u, v, x, y): u and v run from 0 at the rect's
    // left and top edge to 1 at its right and bottom edge; x and y are canvas pixels.
    void Fill(const SPixelRect& rect, const std::function<SColour(float u, float v, int x, int y)>& paint);
    // Blends colour over the pixels of rect where cover(u, v) is above 0 (1 covers fully).
    void Paint(const SPixelRect& rect, const SColour& colour, const std::function<float(float u, float v)>& cover);

    // The canvas as an uncompressed TGA file, top row first.
    std::string TgaBytes() const;

private:
    int m_width, m_height;
    std::vector<SColour> m_pixels;
};

} // namespace figure

#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Pictures painted by code and written as TGA files, the format every texture of
// the demo world uses.
namespace demo {

// A colour with straight (not premultiplied) alpha, each channel 0..1.
struct SColour
{
    double r = 0.0, g = 0.0, b = 0.0, a = 1.0;

    // The colour with r, g and b multiplied by s (alpha kept).
    SColour Scaled(double s) const { return {r * s, g * s, b * s, a}; }
};

// 0xRRGGBB as an opaque colour.
SColour Rgb(std::uint32_t rgb);
// from + (to - from) * t, alpha included.
SColour Mix(const SColour& from, const SColour& to, double t);

// A width x height picture, row 0 at the top.
class CImage
{
public:
    CImage(int width, int height);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // The pixel (x, y); both must lie inside the picture.
    SColour& At(int x, int y) { return m_pixels[std::size_t(y) * std::size_t(m_width) + std::size_t(x)]; }
    const SColour& At(int x, int y) const { return m_pixels[std::size_t(y) * std::size_t(m_width) + std::size_t(x)]; }

    // Paints the rectangle of w x h pixels whose top-left pixel is (x0, y0) with
    // paint(u, v), u and v running from 0 to 1 over the rectangle (pixel centres).
    void Paint(int x0, int y0, int w, int h, const std::function<SColour(double u, double v)>& paint);
    // Paints the whole picture the same way.
    void Paint(const std::function<SColour(double u, double v)>& paint) { Paint(0, 0, m_width, m_height, paint); }

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<SColour> m_pixels;
};

// The bytes of an uncompressed TGA of image, top row first: 32 bits a pixel with
// alpha, or 24 bits without (alpha dropped).
std::string TgaBytes(const CImage& image, bool withAlpha);

// The bytes of an 8-bit grey TGA of side x side pixels whose pixel (x, y) is
// levels[x + y * side], top row first.
std::string GreyTgaBytes(int side, const std::vector<std::uint8_t>& levels);

} // namespace demo

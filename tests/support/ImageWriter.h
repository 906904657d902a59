#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace test {

// The colour 0xRRGGBB of pixel (x, y), counted from the top-left corner.
using PixelFunction = std::function<std::uint32_t(int x, int y)>;

// Write a width x height picture in one of the formats the engine reads, making parent folders.
// Each returns false when the file cannot be written.
bool WriteBmpImage(const std::string& path, int width, int height, const PixelFunction& colour);
bool WritePngImage(const std::string& path, int width, int height, const PixelFunction& colour);
bool WriteJpegImage(const std::string& path, int width, int height, const PixelFunction& colour);
// The bytes of an uncompressed 32-bit TGA stored top row first.
std::string TgaBytes(int width, int height, const PixelFunction& colour);
bool WriteTgaImage(const std::string& path, int width, int height, const PixelFunction& colour);
// The bytes of an uncompressed TGA, top row first, whose pixels store value(x, y) as it is:
// with 8 bits per pixel an index into a grey palette, with 16 or 32 bits the little-endian value.
std::string RawTgaBytes(int width, int height, int bitsPerPixel, const PixelFunction& value);

} // namespace test

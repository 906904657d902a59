#pragma once

// Images as the bytes of their files, for seeds that carry an image inside a larger input.
// BMP, PNG and JPEG come from the test support's writers; the kinds of file they do not write
// (grey and run-length TGA, grey PNG) are written here.

#include "support/ImageWriter.h"

#include <cstdint>
#include <functional>
#include <string>

namespace seeds {

// The grey level of pixel (x, y), counted from the top-left corner.
using GreyFunction = std::function<std::uint8_t(int x, int y)>;

// The file that writer (one of test::WriteBmpImage, WritePngImage, WriteJpegImage) writes for
// a width x height picture. Writes and removes a file in the working directory.
std::string WrittenImage(bool (*writer)(const std::string&, int, int, const test::PixelFunction&), int width,
                         int height, const test::PixelFunction& colour);

// An uncompressed grey TGA (8 bits a pixel, no palette), top row first.
std::string GreyTgaBytes(int width, int height, const GreyFunction& grey);
// A run-length TGA of 32-bit pixels, top row first, each row one run of colour 0xRRGGBB
// (width at most 128, the longest run a packet holds).
std::string RunLengthTgaBytes(int width, int height, std::uint32_t colour);
// A grey PNG (8 bits a pixel).
std::string GreyPngBytes(int width, int height, const GreyFunction& grey);

} // namespace seeds

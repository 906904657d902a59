#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Writes uncompressed TGA images, the format every image reader of the engine takes: for the
// games the engine writes itself (velmar --new) and for test fixtures.

// The bytes of an uncompressed TGA, top row first, whose pixels store value(x, y) as it is: with
// 8 bits per pixel an index into a grey palette (a height map), with 24 bits 0xRRGGBB, with 32
// bits 0xAARRGGBB, with 16 bits the little-endian value. A new string.
std::string MakeTgaBytes(int width, int height, int bitsPerPixel, const std::function<std::uint32_t(int x, int y)>& value);

#pragma once

#include <cstdint>
#include <string>

// Writes an 8-bit RGBA picture (top row first, width * height * 4 bytes) as a PNG file;
// 0, or -1 with the reason in error.
int WritePng(const std::string& path, unsigned width, unsigned height, const std::uint8_t* rgba, std::string& error);

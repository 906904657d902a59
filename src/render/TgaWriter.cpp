/*
 * Builds a TGA image in memory: an 18-byte header, a grey palette for 8-bit images, then the
 * pixels obtained from a callback row by row.
 */
#include "render/TgaWriter.h"

std::string MakeTgaBytes(int width, int height, int bitsPerPixel, const std::function<std::uint32_t(int x, int y)>& value)
{
    const bool palette = bitsPerPixel == 8;
    std::string bytes(18, '\0');
    bytes[1] = palette ? 1 : 0;
    bytes[2] = palette ? 1 : 2; // colour-mapped or true colour, uncompressed
    if (palette) {
        bytes[6] = 1; // 256 entries
        bytes[7] = 24;
    }
    // Sizes are stored low byte first: a width of 300 becomes 0x2c, 0x01.
    bytes[12] = char(width & 0xff);
    bytes[13] = char(width >> 8);
    bytes[14] = char(height & 0xff);
    bytes[15] = char(height >> 8);
    bytes[16] = char(bitsPerPixel);
    bytes[17] = char(0x20 | (bitsPerPixel == 32 ? 8 : bitsPerPixel == 16 ? 1 : 0)); // top row first
    if (palette)
        for (int i = 0; i < 256; ++i)
            bytes.append(3, char(i));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t v = value(x, y);
            // Low byte first as well, so 0xRRGGBB is written as blue, green, red.
            for (int b = 0; b < bitsPerPixel / 8; ++b)
                bytes += char((v >> (8 * b)) & 0xff);
        }
    return bytes;
}

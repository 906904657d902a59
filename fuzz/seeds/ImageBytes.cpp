/*
 * Lays out small TGA and PNG files in memory and fetches the bytes of images that a writer puts on
 * disk. Each builder joins a header and its pixel rows, top row first; the PNG one deflates the
 * rows with zlib and wraps them in chunks that carry a CRC. A failed writer or compressor, or a
 * run too wide for one packet, ends in an exception.
 */
#include "ImageBytes.h"

#include "support/TempDir.h"

#include <zlib.h>

#include <cstdio>
#include <stdexcept>

namespace seeds {

namespace {

std::string BigEndian32(std::uint32_t value)
{
    return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

// The 18-byte header of a TGA of the given type and pixel size, top row first.
std::string TgaHeader(int type, int width, int height, int bitsPerPixel, int alphaBits)
{
    std::string header(18, '\0');
    header[2] = char(type);
    header[12] = char(width & 0xff);
    header[13] = char(width >> 8);
    header[14] = char(height & 0xff);
    header[15] = char(height >> 8);
    header[16] = char(bitsPerPixel);
    header[17] = char(0x20 | alphaBits);
    // Bit 0x20 marks the top row as the first; the low bits give the alpha bits of a pixel, so 8
    // of them make 0x28.
    return header;
}

// A PNG chunk: length, type, data and the CRC of type and data.
std::string PngChunk(const std::string& type, const std::string& data)
{
    const std::string typed = type + data;
    const auto crc = crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size()));
    return BigEndian32(std::uint32_t(data.size())) + typed + BigEndian32(std::uint32_t(crc));
}

} // namespace

std::string WrittenImage(bool (*writer)(const std::string&, int, int, const test::PixelFunction&), int width,
                         int height, const test::PixelFunction& colour)
{
    // The name is relative, so the file lands in the working directory, and it is the same on each
    // call: two calls at once in one folder would overwrite each other.
    const std::string path = "written-image";
    if (!writer(path, width, height, colour))
        throw std::runtime_error("an image writer failed");
    std::string bytes = test::ReadFile(path);
    std::remove(path.c_str());
    return bytes;
}

std::string GreyTgaBytes(int width, int height, const GreyFunction& grey)
{
    std::string bytes = TgaHeader(3, width, height, 8, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bytes += char(grey(x, y));
    return bytes;
}

std::string RunLengthTgaBytes(int width, int height, std::uint32_t colour)
{
    if (width < 1 || width > 128)
        throw std::invalid_argument("a row of one run is 1 to 128 pixels wide");
    std::string bytes = TgaHeader(10, width, height, 32, 8);
    for (int y = 0; y < height; ++y) {
        // A width of 4 gives 0x83: the top bit marks a run and the low seven bits hold the count
        // less one, hence the limit of 128.
        bytes += char(0x80 | (width - 1)); // a run packet: one pixel, repeated
        // The bytes go blue, green, red, alpha, so 0xRRGGBB is written from its lowest byte up.
        bytes += {char(colour), char(colour >> 8), char(colour >> 16), char(0xff)};
    }
    return bytes;
}

std::string GreyPngBytes(int width, int height, const GreyFunction& grey)
{
    std::string header = BigEndian32(std::uint32_t(width)) + BigEndian32(std::uint32_t(height));
    header += {8, 0, 0, 0, 0}; // 8 bits of grey, deflate, no filter, not interlaced
    std::string rows;
    for (int y = 0; y < height; ++y) {
        rows += char(0); // the row is not filtered
        for (int x = 0; x < width; ++x)
            rows += char(grey(x, y));
    }
    std::string packed(compressBound(uLong(rows.size())), '\0');
    // On entry this is the room in packed, on return the bytes used; the resize below cuts off the
    // rest.
    uLongf packedSize = uLongf(packed.size());
    if (compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(rows.data()),
                 uLong(rows.size())) != Z_OK)
        throw std::runtime_error("zlib could not compress a PNG's rows");
    packed.resize(packedSize);
    return std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header) + PngChunk("IDAT", packed) +
           PngChunk("IEND", "");
}

} // namespace seeds

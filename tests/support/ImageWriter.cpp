/*
 * Turns a function of pixel coordinates into BMP, PNG, JPEG or TGA images for tests. The PNG and
 * JPEG writers expand it into bytes through Pixels, the BMP writer fills an SDL surface row by
 * row, and the TGA functions pass it on to MakeTgaBytes. The file writers call MakeParent before
 * the target is opened, since opening a file does not create its folder.
 */
#include "support/ImageWriter.h"

#include "PngWriter.h"
#include "render/TgaWriter.h"
#include "support/TempDir.h"

#include <SDL.h>
#include <jpeglib.h>

#include <cstdio>
#include <filesystem>
#include <vector>

namespace test {

namespace {

void MakeParent(const std::string& path)
{
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty())
        std::filesystem::create_directories(parent);
}

// Bytes per pixel in order r, g, b (and 255 alpha when four are asked for), top row first.
std::vector<std::uint8_t> Pixels(int width, int height, const PixelFunction& colour, int channels)
{
    std::vector<std::uint8_t> bytes;
    // Widening the first factor makes the whole product std::size_t, so a large picture does not
    // overflow int.
    bytes.reserve(std::size_t(width) * height * channels);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t c = colour(x, y);
            // A colour of 0x302010 gives the bytes 0x30, 0x20, 0x10; the casts drop whatever lies
            // above bit 23.
            bytes.push_back(std::uint8_t(c >> 16));
            bytes.push_back(std::uint8_t(c >> 8));
            bytes.push_back(std::uint8_t(c));
            if (channels == 4)
                bytes.push_back(255);
        }
    return bytes;
}

} // namespace

bool WriteBmpImage(const std::string& path, int width, int height, const PixelFunction& colour)
{
    // With these masks a pixel word is 0xRRGGBB, the layout PixelFunction returns, so colours need
    // no conversion.
    SDL_Surface* surface = SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, 32, 0x00ff0000, 0x0000ff00, 0x000000ff, 0);
    if (surface == nullptr)
        return false;
    SDL_LockSurface(surface);
    for (int y = 0; y < height; ++y) {
        // The pitch counts bytes and may exceed width * 4, so the row offset is added before the
        // cast to 32-bit words.
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(surface->pixels) + y * surface->pitch);
        for (int x = 0; x < width; ++x)
            row[x] = colour(x, y) & 0xffffff;
    }
    SDL_UnlockSurface(surface);
    MakeParent(path);
    const bool written = SDL_SaveBMP(surface, path.c_str()) == 0;
    SDL_FreeSurface(surface);
    return written;
}

bool WritePngImage(const std::string& path, int width, int height, const PixelFunction& colour)
{
    MakeParent(path);
    std::string error;
    // The temporary from Pixels lives until WritePng returns, which keeps data() valid.
    return WritePng(path, unsigned(width), unsigned(height), Pixels(width, height, colour, 4).data(), error) == 0;
}

bool WriteJpegImage(const std::string& path, int width, int height, const PixelFunction& colour)
{
    MakeParent(path);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Picks its settings from in_color_space, so the input fields must be set first and the
    // quality changed afterwards.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<std::uint8_t> bytes = Pixels(width, height, colour, 3);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = &bytes[std::size_t(info.next_scanline) * std::size_t(width) * 3];
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return std::fclose(file) == 0;
}

std::string TgaBytes(int width, int height, const PixelFunction& colour)
{
    // 0x302010 becomes 0xff302010, an opaque pixel; RawTgaBytes leaves that byte to its caller.
    return MakeTgaBytes(width, height, 32, [&](int x, int y) { return colour(x, y) | 0xff000000u; });
}

std::string RawTgaBytes(int width, int height, int bitsPerPixel, const PixelFunction& value)
{
    return MakeTgaBytes(width, height, bitsPerPixel, value);
}

bool WriteTgaImage(const std::string& path, int width, int height, const PixelFunction& colour)
{
    MakeParent(path);
    WriteFile(path, TgaBytes(width, height, colour));
    return true;
}

} // namespace test

/*
 * Checks the arguments, opens the target file, hands libpng one pointer per picture row, and lets
 * it encode the whole picture in one go. Errors come back through the return value and the error
 * text, which is left untouched on success.
 */
#include "PngWriter.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <vector>

int WritePng(const std::string& path, unsigned width, unsigned height, const std::uint8_t* rgba, std::string& error)
{
    if (width == 0 || height == 0 || rgba == nullptr) {
        error = "empty picture";
        return -1;
    }
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!file) {
        error = "cannot create " + path;
        return -1;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // info is null when either creation call failed, so this one test covers both.
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        error = "out of memory";
        return -1;
    }
    // Each row takes width * 4 bytes: at width 100, row 2 starts at byte 800. The pointers refer
    // into rgba, so no pixels are copied.
    std::vector<png_bytep> rows(height);
    for (unsigned y = 0; y < height; ++y)
        rows[y] = const_cast<png_bytep>(rgba + std::size_t(y) * width * 4);
    // libpng reports failures by long-jumping back here; only plain data lives in this frame.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        error = "cannot write " + path;
        return -1;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // stdio may still hold the last bytes, so a full disk can first show up at this flush.
    if (std::fflush(file.get()) != 0) {
        error = "cannot write " + path;
        return -1;
    }
    return 0;
}

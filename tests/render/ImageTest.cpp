// Images are checked before they are decoded: a header that declares more
// pixels than the engine takes, or than its data can hold, is refused with the
// reason, before the decoder sets aside room for them.

#include "support/ImageWriter.h"
#include "support/LoadingFixture.h"

#include "render/Image.h"

#include <SDL.h>

namespace {

std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (int v : values)
        bytes += char(v);
    return bytes;
}

std::string Little16(unsigned v)
{
    return Bytes({int(v & 0xff), int(v >> 8 & 0xff)});
}

std::string Little32(unsigned v)
{
    return Little16(v & 0xffff) + Little16(v >> 16);
}

// A BMP's file header (pixels at offset) and info header of infoSize bytes: 12 is the OS/2 kind
// with 16-bit sizes, any other the 40-byte Windows layout, padded with zeros to infoSize.
std::string BmpHeaders(unsigned infoSize, int width, int height, unsigned bits, unsigned compression, unsigned offset)
{
    std::string info = Little32(infoSize);
    if (infoSize == 12)
        info += Little16(unsigned(width)) + Little16(unsigned(height)) + Little16(1) + Little16(bits);
    else
        info += Little32(unsigned(width)) + Little32(unsigned(height)) + Little16(1) + Little16(bits) +
                Little32(compression) + std::string(20, '\0');
    if (info.size() < infoSize)
        info.resize(infoSize, '\0');
    return "BM" + Little32(0) + Little32(0) + Little32(offset) + info;
}

// A TGA header: type, width, height, bits per pixel, top row first.
std::string TgaHeader(int type, int width, int height, int bits)
{
    return Bytes({0, 0, type, 0, 0, 0, 0, 0, 0, 0, 0, 0, width & 0xff, width >> 8, height & 0xff, height >> 8, bits,
                  0x20});
}

class ImageTest : public ::testing::Test
{
protected:
    // Loads name after writing bytes to it; the surface's size, or the refusal's reason.
    std::string Load(const std::string& name, const std::string& bytes)
    {
        test::WriteFile(name, bytes);
        SDL_Surface* surface = LoadSurface(name);
        if (surface == nullptr)
            return std::string("refused: ") + SDL_GetError();
        const std::string size = std::to_string(surface->w) + " x " + std::to_string(surface->h);
        SDL_FreeSurface(surface);
        return size;
    }

    test::CLoadingScope m_loading;
};

TEST_F(ImageTest, DeclaredSizesBeyondTheLimitsOrTheDataAreRefusedBeforeDecoding)
{
    const std::string png = Bytes({0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                   0, 1, 0x86, 0xa0, 0, 1, 0x86, 0xa0, 8, 6, 0, 0, 0});
    const std::string bmp = BmpHeaders(40, 1000000, 2, 32, 0, 54);
    const std::string jpeg = Bytes({0xff, 0xd8, 0xff, 0xe0, 0, 4, 0, 0, 0xff, 0xc0, 0, 11, 8, 0xff, 0xff, 0xff, 0xff, 1});
    const struct
    {
        const char* name;
        std::string bytes;
        const char* answer;
    } cases[] = {
        // 23 bytes asking for 65535 x 65535 pixels of run-length data (once 16 GB set aside).
        {"rle.tga", TgaHeader(10, 65535, 65535, 32) + Bytes({0xff, 1, 2, 3, 4}),
         "refused: compressed TGA data of 5 bytes cannot hold 65535 x 65535 pixels"},
        {"wide.tga", TgaHeader(2, 16384, 1, 32) + std::string(16384 * 4, '\x40'),
         "refused: the image is 16384 x 1 pixels; images may be at most 8192 on a side"},
        {"short.tga", TgaHeader(2, 4, 4, 32) + std::string(60, 'x'), "refused: truncated TGA file (78 of 82 bytes)"},
        {"huge.png", png, "refused: the image is 100000 x 100000 pixels; images may be at most 8192 on a side"},
        {"huge.bmp", bmp, "refused: the image is 1000000 x 2 pixels; images may be at most 8192 on a side"},
        {"huge.jpg", jpeg, "refused: the image is 65535 x 65535 pixels; images may be at most 8192 on a side"},
        {"gif-inside.png", "GIF89a\x01\x00\x01\x00", "refused: not a TGA, BMP, PNG or JPEG image"},
        {"headless.png", Bytes({0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}), "refused: PNG without its IHDR header"},
        {"frameless.jpg", Bytes({0xff, 0xd8, 0xff, 0xd9}), "refused: JPEG without a frame header"},
        // What the limits let through still decodes.
        {"packed.tga", TgaHeader(10, 2, 2, 32) + Bytes({0x83, 10, 20, 30, 255}), "2 x 2"},
        {"edge.tga", TgaHeader(2, 8192, 1, 32) + std::string(8192 * 4, '\x40'), "8192 x 1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.answer, Load(c.name, c.bytes)) << c.name;

    // Each format the engine promises is still read whatever the name says.
    ASSERT_TRUE(test::WritePngImage("named.tga", 4, 2, [](int, int) { return 0x102030u; }));
    SDL_Surface* png2 = LoadSurface("named.tga");
    ASSERT_NE(nullptr, png2);
    EXPECT_EQ(4, png2->w);
    SDL_FreeSurface(png2);
}

// SDL_image's BMP decoder reads its header fields whether or not the file has them, and goes on
// with what its variables happened to hold.
TEST_F(ImageTest, ABmpIsDecodedOnlyWithEveryHeaderByteItsDecoderReads)
{
    ASSERT_TRUE(test::WriteBmpImage("written.bmp", 2, 2, [](int x, int y) { return 0x102030u * unsigned(x + y); }));
    const std::string written = test::ReadFile("written.bmp"); // a 40-byte header, 24 bits
    ASSERT_EQ(54u + 2 * 8, written.size());
    const std::string v5 = BmpHeaders(124, 2, 2, 24, 0, 138) + std::string(16, '\x40');
    const std::string os2 = BmpHeaders(12, 1, 1, 24, 0, 26) + Bytes({1, 2, 3, 0});
    // 16 bits a pixel in bit fields: three masks after the 40 bytes, then the pixels.
    const std::string fields = BmpHeaders(40, 1, 1, 16, 3, 66) + Little32(0xf800) + Little32(0x07e0) +
                               Little32(0x001f) + Bytes({0xff, 0xff, 0, 0});
    // 32 bits a pixel of plain RGB with a gap before the pixels: the decoder reads four masks.
    const std::string gap = BmpHeaders(40, 1, 1, 32, 0, 70) + std::string(16, '\xff') + Bytes({1, 2, 3, 4});
    // An info header claiming nearly 4 GB, which the decoder reads as 40 bytes.
    const std::string huge = written.substr(0, 14) + Little32(0xfffffff0u) + written.substr(18, 44);
    const struct
    {
        std::string bytes;
        const char* answer;
    } cases[] = {
        {written.substr(0, 2), "refused: truncated BMP header (2 of at least 26 bytes)"},
        {written.substr(0, 18), "refused: truncated BMP header (18 of at least 26 bytes)"},
        {written.substr(0, 30), "refused: truncated BMP header (30 of 54 bytes)"},
        {written.substr(0, 53), "refused: truncated BMP header (53 of 54 bytes)"},
        {written, "2 x 2"},
        {os2.substr(0, 25), "refused: truncated BMP header (25 of at least 26 bytes)"},
        {os2, "1 x 1"},
        {v5.substr(0, 70), "refused: truncated BMP header (70 of 138 bytes)"},
        {v5, "2 x 2"},
        {huge, "refused: truncated BMP header (62 of 4294967294 bytes)"},
        {fields.substr(0, 62), "refused: truncated BMP colour masks (62 of 66 bytes)"},
        {fields, "1 x 1"},
        {gap.substr(0, 62), "refused: truncated BMP colour masks (62 of 70 bytes)"},
        {gap, "1 x 1"},
        {BmpHeaders(40, 1, 1, 32, 0, 54) + Bytes({1, 2, 3, 4}), "1 x 1"}, // its masks are implied
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.answer, Load("case.bmp", c.bytes)) << c.bytes.size() << " bytes";
}

// Headers the decoder reads whole but whose pixel sizes it cannot represent: the surfaces it
// makes are refused (the fuzzing findings image/bmp-35327-bits-per-pixel and
// texture/bmp-3-bits-per-pixel-no-palette, whose own headers are cut short).
TEST_F(ImageTest, DecodedSurfacesWithUnusablePixelsAreRefused)
{
    // 35,327 bits: a 64-byte pixel size, and a 16-bit pitch that wrapped under its rows.
    EXPECT_EQ("refused: decoded image has an unusable pixel size",
              Load("wide.bmp", BmpHeaders(40, 1064, -1, 35327, 0, 54) + std::string(2560, '\0')));
    // 10,243 bits: one-byte pixels with colour masks and no palette.
    EXPECT_EQ("refused: decoded image has one-byte pixels without a palette",
              Load("masked.bmp", BmpHeaders(40, 4, 4, 10243, 0x3200, 54) + std::string(16, '\0')));
}

} // namespace

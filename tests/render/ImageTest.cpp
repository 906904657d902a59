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
    const std::string bmp = Bytes({'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0,
                                   0x40, 0x42, 0x0f, 0, 2, 0, 0, 0, 1, 0, 32, 0});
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

} // namespace

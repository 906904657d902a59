// Images as materials, fonts and height maps read them: the engine's own check for truncated
// TGA files, then SDL_image's decoders.
//
// Input: one byte choosing the file's name (and so how it is decoded: ".tga" and names without
// an extension go to the TGA decoder, the others to SDL_image's detection by content), then the
// image's bytes.
//
// Checked: a decoded surface has pixels for every row it claims; an uncompressed TGA is refused
// unless its pixels are all there.

#include "FuzzSupport.h"

#include "render/Image.h"

#include <SDL.h>

#include <string>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::Start(argc, argv, fuzz::EStart::Files);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::CByteReader reader(data, size);
    const std::string name = fuzz::WriteRestUnderChosenName(reader, {"image.tga", "image", "image.png", "image.jpg", "image.bmp"});

    SDL_Surface* surface = LoadSurface(name);
    if (surface == nullptr)
        return 0;
    FUZZ_CHECK(surface->w >= 0 && surface->h >= 0, "a surface of negative size");
    FUZZ_CHECK(surface->format != nullptr, "a surface without a pixel format");
    const std::size_t rowBytes = std::size_t(surface->w) * surface->format->BytesPerPixel;
    FUZZ_CHECK(surface->pitch >= 0 && std::size_t(surface->pitch) >= rowBytes, "rows longer than the pitch");
    if (surface->w > 0 && surface->h > 0) {
        FUZZ_CHECK(surface->pixels != nullptr, "a surface without pixels");
        SDL_LockSurface(surface);
        for (int y = 0; y < surface->h; ++y)
            fuzz::TouchAll(static_cast<const std::uint8_t*>(surface->pixels) + std::size_t(y) * surface->pitch,
                           rowBytes);
        SDL_UnlockSurface(surface);
    }
    SDL_FreeSurface(surface);
    return 0;
}

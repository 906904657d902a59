#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Image files: what the engine decodes, checked from the header before anything is decoded, and
// the decoding itself.

// The image formats the engine decodes, told apart by their first bytes (TGA has none: a file
// that is none of the others is read as TGA when its name says TGA or gives no type).
enum class EImageFormat
{
    None,
    Tga,
    Bmp,
    Png,
    Jpeg,
};

// What an image file declares about itself, read from its header before anything is decoded.
struct SImageCheck
{
    EImageFormat format = EImageFormat::None;
    long long width = 0;
    long long height = 0;
    std::string problem; // why the file must not be decoded; empty when it may be
};

// The largest side, in pixels, of an image the engine decodes. Real textures and height maps
// stay far below; it also keeps every row within the 16-bit row length of the image library.
constexpr long long kMaxImageSide = 8192;

// Checks the file's header: its format, its declared size against kMaxImageSide, that the
// pixel data it needs can be there at all (a TGA's, compressed or not), and that a BMP holds every
// header byte its decoder reads. tgaByName: the file's name says TGA or gives no type.
SImageCheck CheckImage(const std::uint8_t* bytes, std::size_t length, bool tgaByName);

struct SDL_Surface;

// Decodes an image file from the virtual file system, after CheckImage has let it through; a
// surface owned by the caller (free it with SDL_FreeSurface), or null with the reason in
// SDL_GetError. An image with a side over maxSide (at most kMaxImageSide counts) is refused before
// decoding, the reason naming what it was for (for example "height maps").
SDL_Surface* LoadSurface(const std::string& fileName, long long maxSide = kMaxImageSide, const char* what = "images");

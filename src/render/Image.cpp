#include "render/Image.h"

#include "core/Log.h"
#include "vfs/FileSystem.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::uint32_t Little16(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8;
}

std::uint32_t Little32(const std::uint8_t* p)
{
    return Little16(p) | Little16(p + 2) << 16;
}

std::uint32_t Big16(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) << 8 | std::uint32_t(p[1]);
}

std::uint32_t Big32(const std::uint8_t* p)
{
    return Big16(p) << 16 | Big16(p + 2);
}

void CheckTga(const std::uint8_t* bytes, std::size_t length, SImageCheck& check)
{
    constexpr std::size_t kHeader = 18;
    if (length < kHeader) {
        check.problem = "truncated TGA header";
        return;
    }
    check.width = Little16(bytes + 12);
    check.height = Little16(bytes + 14);
    const unsigned type = bytes[2];
    const std::size_t idLength = bytes[0];
    const std::size_t mapBytes = bytes[1] ? std::size_t(Little16(bytes + 5)) * ((bytes[7] + 7u) / 8u) : 0;
    const std::size_t pixelBytes = (bytes[16] + 7u) / 8u;
    const std::size_t before = kHeader + idLength + mapBytes;
    const std::size_t data = length > before ? length - before : 0;
    const unsigned long long pixels = (unsigned long long)(check.width) * (unsigned long long)(check.height);
    if (type == 1 || type == 2 || type == 3) {
        // The decoder reads a short file without complaint, leaving the missing pixels undefined.
        const unsigned long long needed = before + pixels * pixelBytes;
        if (length < needed)
            check.problem = "truncated TGA file (" + std::to_string(length) + " of " + std::to_string(needed) + " bytes)";
    } else if (type == 9 || type == 10 || type == 11) {
        // Run-length data cannot hold more than 128 pixels per packet of at least two bytes; the
        // decoder sets aside room for every pixel before reading one.
        const unsigned long long most = (unsigned long long)(data / 2) * 128ull;
        if (pixels > most)
            check.problem = "compressed TGA data of " + std::to_string(data) + " bytes cannot hold " +
                            std::to_string(check.width) + " x " + std::to_string(check.height) + " pixels";
    }
}

// The image library's BMP decoder reads its header fields without noticing a file that ends
// first, and goes on with whatever its variables held. So every byte it reads before the pixels
// must be there: the 14-byte file header; the info header, whose first field is its size (12
// bytes for the old OS/2 kind; any other size is read as the 40-byte Windows layout, and a longer
// one, which the palette follows, is asked for whole); and, for 15, 16 or 32 bits a pixel unless
// the header is plain RGB with the pixels right after it, three or four 4-byte colour masks read
// straight after those 12 or 40 bytes.
void CheckBmp(const std::uint8_t* bytes, std::size_t length, SImageCheck& check)
{
    constexpr unsigned long long kFileHeader = 14;
    constexpr unsigned long long kSmallest = kFileHeader + 12;
    if (length < kSmallest) {
        check.problem = "truncated BMP header (" + std::to_string(length) + " of at least " +
                        std::to_string(kSmallest) + " bytes)";
        return;
    }
    const unsigned long long infoSize = Little32(bytes + 14);
    const bool os2 = infoSize == 12;
    const unsigned long long infoRead = os2 ? 12 : 40;
    const unsigned long long headers = kFileHeader + std::max(infoRead, infoSize);
    if (length < headers) {
        check.problem = "truncated BMP header (" + std::to_string(length) + " of " + std::to_string(headers) + " bytes)";
        return;
    }
    const unsigned bits = Little16(bytes + (os2 ? 24 : 28));
    const std::uint32_t compression = os2 ? 0 : Little32(bytes + 30);
    const bool pixelsFollowHeader = Little32(bytes + 10) == kFileHeader + infoSize;
    const unsigned masks = bits == 15 || bits == 16 ? 3 : bits == 32 ? 4 : 0;
    if (masks != 0 && !(compression == 0 && pixelsFollowHeader)) {
        const unsigned long long needed = kFileHeader + infoRead + 4ull * masks;
        if (length < needed) {
            check.problem = "truncated BMP colour masks (" + std::to_string(length) + " of " + std::to_string(needed) +
                            " bytes)";
            return;
        }
    }
    if (os2) { // 16-bit sizes
        check.width = Little16(bytes + 18);
        check.height = Little16(bytes + 20);
        return;
    }
    // Heights are negative for images stored top row first.
    check.width = std::llabs((long long)(std::int32_t(Little32(bytes + 18))));
    check.height = std::llabs((long long)(std::int32_t(Little32(bytes + 22))));
}

void CheckPng(const std::uint8_t* bytes, std::size_t length, SImageCheck& check)
{
    if (length < 24 || std::memcmp(bytes + 12, "IHDR", 4) != 0) {
        check.problem = "PNG without its IHDR header";
        return;
    }
    check.width = Big32(bytes + 16);
    check.height = Big32(bytes + 20);
}

void CheckJpeg(const std::uint8_t* bytes, std::size_t length, SImageCheck& check)
{
    // The size sits in the first start-of-frame segment; segments before it carry their lengths.
    std::size_t at = 2;
    while (at + 4 <= length) {
        if (bytes[at] != 0xff) {
            check.problem = "JPEG segment without a marker";
            return;
        }
        const std::uint8_t marker = bytes[at + 1];
        if (marker == 0xff) { // fill byte
            ++at;
            continue;
        }
        const std::size_t segment = Big16(bytes + at + 2);
        const bool startOfFrame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (startOfFrame) {
            if (at + 9 > length)
                break;
            check.height = Big16(bytes + at + 5);
            check.width = Big16(bytes + at + 7);
            return;
        }
        if (segment < 2)
            break;
        at += 2 + segment;
    }
    check.problem = "JPEG without a frame header";
}

// Why an image of the size check read is too large for what it is for, or "" when it is not.
std::string SizeProblem(const SImageCheck& check, long long maxSide, const char* what)
{
    if (check.width <= maxSide && check.height <= maxSide)
        return "";
    return "the image is " + std::to_string(check.width) + " x " + std::to_string(check.height) + " pixels; " + what +
           " may be at most " + std::to_string(maxSide) + " on a side";
}

// Why a decoded surface cannot be used, or null. Everything that reads one steps through rows by
// the pitch and through pixels by their byte size, so both must fit: a decoder handed back a BMP
// that claimed 35,327 bits per pixel as a surface whose rows were longer than its pitch.
const char* SurfaceProblem(const SDL_Surface& surface)
{
    if (surface.format == nullptr || surface.format->BytesPerPixel < 1 || surface.format->BytesPerPixel > 4)
        return "decoded image has an unusable pixel size";
    // SDL's own conversions look every one-byte pixel up in the palette: a BMP claiming 3 bits per
    // pixel came back with none, and the conversion to the display's format read through null.
    if (surface.format->BytesPerPixel == 1 && surface.format->palette == nullptr)
        return "decoded image has one-byte pixels without a palette";
    if (surface.w < 0 || surface.h < 0 || surface.pitch < surface.w * surface.format->BytesPerPixel)
        return "decoded image has rows longer than its pitch";
    if (surface.w > 0 && surface.h > 0 && surface.pixels == nullptr)
        return "decoded image has no pixels";
    return nullptr;
}

} // namespace

SImageCheck CheckImage(const std::uint8_t* bytes, std::size_t length, bool tgaByName)
{
    static const std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    SImageCheck check;
    if (length >= 8 && std::memcmp(bytes, kPng, 8) == 0) {
        check.format = EImageFormat::Png;
        CheckPng(bytes, length, check);
    } else if (length >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff) {
        check.format = EImageFormat::Jpeg;
        CheckJpeg(bytes, length, check);
    } else if (length >= 2 && bytes[0] == 'B' && bytes[1] == 'M') {
        check.format = EImageFormat::Bmp;
        CheckBmp(bytes, length, check);
    } else if (tgaByName) {
        check.format = EImageFormat::Tga;
        CheckTga(bytes, length, check);
    } else {
        check.problem = "not a TGA, BMP, PNG or JPEG image";
        return check;
    }
    if (check.problem.empty())
        check.problem = SizeProblem(check, kMaxImageSide, "images");
    return check;
}

SDL_Surface* LoadSurface(const std::string& fileName, long long maxSide, const char* what)
{
    std::unique_ptr<CFile> file = CFileSystem::Get().OpenUnique(fileName);
    if (!file) {
        CLog::Get().Warning("Unable to load " + fileName);
        SDL_SetError("file not found");
        return nullptr;
    }
    std::string buffer;
    const void* bytes = file->Map();
    std::size_t length = std::size_t(std::max(file->GetLength(), 0));
    if (bytes == nullptr) {
        if (file->ReadAll(buffer) != 0) {
            SDL_SetError("cannot read %s", fileName.c_str());
            return nullptr;
        }
        bytes = buffer.data();
        length = buffer.size();
    }
    const int type = CFileSystem::GetFileType(fileName);
    const SImageCheck check = CheckImage(static_cast<const std::uint8_t*>(bytes), length,
                                         type == FILETYPE_TGA || type == FILETYPE_UNKNOWN);
    const std::string problem = check.problem.empty() ? SizeProblem(check, maxSide, what) : check.problem;
    if (!problem.empty()) {
        SDL_SetError("%s", problem.c_str());
        return nullptr;
    }
    SDL_RWops* stream = SDL_RWFromConstMem(bytes, int(length));
    if (stream == nullptr)
        return nullptr;
    // Only the formats the engine promises are decoded, each by its own decoder.
    SDL_Surface* surface = nullptr;
    switch (check.format) {
    case EImageFormat::Tga:
        surface = IMG_LoadTGA_RW(stream);
        break;
    case EImageFormat::Bmp:
        surface = IMG_LoadBMP_RW(stream);
        break;
    case EImageFormat::Png:
        surface = IMG_LoadPNG_RW(stream);
        break;
    case EImageFormat::Jpeg:
        surface = IMG_LoadJPG_RW(stream);
        break;
    case EImageFormat::None:
        break;
    }
    SDL_FreeRW(stream);
    if (surface != nullptr) {
        if (const char* problem = SurfaceProblem(*surface)) {
            SDL_FreeSurface(surface);
            SDL_SetError("%s", problem);
            return nullptr;
        }
    }
    return surface;
}

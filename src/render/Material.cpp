#include "render/Material.h"

#include "core/Log.h"
#include "render/Image.h"
#include "render/Renderer.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <SDL.h>

#include <cstring>
#include <memory>
#include <string>
#include <stdexcept>
#include <vector>

CMaterial::CMaterial()
{
    m_name = "EMPTY MATERIAL";
}

CMaterial::CMaterial(const std::string& fileName)
{
    if (Load(fileName) != 0) {
        CLog::Get().Error("Could create material " + fileName);
        throw std::runtime_error("Couldn't create!");
    }
}

CMaterial::~CMaterial()
{
    if (m_textureId != 0 && CRenderer::Get().HasWindow()) {
        const GLuint id = m_textureId;
        glDeleteTextures(1, &id);
    }
    m_textureId = 0;
}

namespace {

// The GL pixel format of a surface GL can read as it is (8-bit red, green and blue in either byte
// order, and a fourth byte only when it is the alpha); false for palettes, 16-bit pixels, colour
// keys, an unused fourth byte, or a machine that stores pixels big end first.
bool UploadLayout(const SDL_Surface* surface, GLenum* pixelFormat)
{
    const SDL_PixelFormat* f = surface->format;
    if (SDL_BYTEORDER != SDL_LIL_ENDIAN || (surface->flags & SDL_SRCCOLORKEY) != 0 || f->Gmask != 0x0000ff00u)
        return false;
    const bool redFirst = f->Rmask == 0x000000ffu && f->Bmask == 0x00ff0000u;
    const bool blueFirst = f->Rmask == 0x00ff0000u && f->Bmask == 0x000000ffu;
    if (!redFirst && !blueFirst)
        return false;
    if (f->BytesPerPixel == 3 && f->Amask == 0)
        *pixelFormat = redFirst ? GL_RGB : GL_BGR;
    else if (f->BytesPerPixel == 4 && f->Amask == 0xff000000u)
        *pixelFormat = redFirst ? GL_RGBA : GL_BGRA;
    else
        return false;
    return true;
}

} // namespace

int CMaterial::Load(const std::string& fileName)
{
    SDL_Surface* surface = LoadSurface(fileName);
    if (surface == nullptr) {
        CLog::Get().Warning("Unable to create SDL_Surface* from " + fileName + ": " + SDL_GetError());
        return -1;
    }
    const int result = CreateTexture(surface);
    SDL_FreeSurface(surface);
    return result == 0 ? 0 : -1;
}

int CMaterial::CreateTexture(SDL_Surface* surface)
{
    if (surface == nullptr)
        return -1;
    // Odd sizes above 1 are refused; the mip-map builder rescales every other size itself.
    if ((surface->w > 1 && surface->w % 2 != 0) || (surface->h > 1 && surface->h % 2 != 0))
        return -1;
    if (surface->w <= 0 || surface->h <= 0)
        return -1;
    if (!CRenderer::Get().HasWindow()) {
        CLog::Get().Warning("Unable to create texture: no video mode has been set");
        return -1;
    }
    // The mip-map builder scales what it is given to fit the GL's limit on its own, and some
    // GL libraries fail there; a texture the GL cannot hold at its size is refused instead.
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    if (largest > 0 && (surface->w > largest || surface->h > largest)) {
        CLog::Get().Warning("Unable to create texture: " + std::to_string(surface->w) + " x " +
                            std::to_string(surface->h) + " pixels is more than this GL's largest texture side of " +
                            std::to_string(largest));
        return -1;
    }

    // Without the per-surface alpha flag the conversion copies the alpha channel as it is.
    SDL_SetAlpha(surface, 0, 0);
    GLenum pixelFormat = 0;
    SDL_Surface* converted = nullptr;
    // A surface already holding 8-bit channels in an order GL reads is handed over as it is: the
    // display-format conversion would only copy it (for the terrain's texture, a tenth of the
    // game's start) into the same values, with an opaque alpha GL adds to three channels itself.
    if (!UploadLayout(surface, &pixelFormat)) {
        converted = SDL_DisplayFormatAlpha(surface);
        if (converted == nullptr || !UploadLayout(converted, &pixelFormat)) {
            if (converted != nullptr)
                SDL_FreeSurface(converted);
            return -1;
        }
    }
    SDL_Surface* used = converted != nullptr ? converted : surface;
    auto freeConverted = [&] {
        if (converted != nullptr)
            SDL_FreeSurface(converted);
    };
    const int bytesPerPixel = used->format->BytesPerPixel;
    const GLint internalFormat = GL_RGBA;

    if (m_textureId != 0) {
        const GLuint old = m_textureId;
        glDeleteTextures(1, &old);
        m_textureId = 0;
    }
    GLuint id = 0;
    glGenTextures(1, &id);
    m_textureId = id;
    glBindTexture(GL_TEXTURE_2D, id);

    // The builder reads tightly packed rows; SDL may pad each row to its pitch, and only then are
    // the rows repacked (a large texture's copy costs as much as its upload).
    const std::size_t rowBytes = std::size_t(used->w) * bytesPerPixel;
    std::unique_ptr<unsigned char[]> repacked;
    SDL_LockSurface(used);
    const unsigned char* pixels = static_cast<const unsigned char*>(used->pixels);
    if (std::size_t(used->pitch) != rowBytes) {
        repacked = std::make_unique_for_overwrite<unsigned char[]>(rowBytes * used->h);
        for (int y = 0; y < used->h; ++y)
            std::memcpy(&repacked[y * rowBytes], pixels + std::size_t(y) * used->pitch, rowBytes);
        pixels = repacked.get();
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gluBuild2DMipmaps(GL_TEXTURE_2D, internalFormat, used->w, used->h, pixelFormat, GL_UNSIGNED_BYTE, pixels);
    SDL_UnlockSurface(used);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);

    m_width = used->w;
    m_height = used->h;
    freeConverted();
    return 0;
}

void CMaterial::Bind() const
{
    glBindTexture(GL_TEXTURE_2D, m_textureId);
}

void BindMaterial(const CMaterial* material)
{
    // Texture object 0 has no image: with it bound, fixed-function drawing is untextured.
    glBindTexture(GL_TEXTURE_2D, material != nullptr ? material->GetTextureId() : 0);
}

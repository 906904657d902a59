#include "render/Material.h"

#include "core/Log.h"
#include "render/Renderer.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <SDL.h>

#include <cstring>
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

int CMaterial::Load(const std::string& fileName)
{
    SDL_Surface* surface = CRenderer::Get().LoadSurface(fileName);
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
    SDL_Surface* converted = SDL_DisplayFormatAlpha(surface);
    SDL_Surface* used = converted != nullptr ? converted : surface;
    auto freeConverted = [&] {
        if (converted != nullptr)
            SDL_FreeSurface(converted);
    };

    const int bytesPerPixel = used->format->BytesPerPixel;
    // Red in the lowest byte means the bytes are in R, G, B order; otherwise B, G, R.
    const bool redFirst = used->format->Rmask == 0x000000ffu;
    GLint internalFormat;
    GLenum pixelFormat;
    if (bytesPerPixel == 3) {
        internalFormat = GL_RGB;
        pixelFormat = redFirst ? GL_RGB : GL_BGR;
    } else if (bytesPerPixel == 4) {
        internalFormat = GL_RGBA;
        pixelFormat = redFirst ? GL_RGBA : GL_BGRA;
    } else {
        freeConverted();
        return -1;
    }

    if (m_textureId != 0) {
        const GLuint old = m_textureId;
        glDeleteTextures(1, &old);
        m_textureId = 0;
    }
    GLuint id = 0;
    glGenTextures(1, &id);
    m_textureId = id;
    glBindTexture(GL_TEXTURE_2D, id);

    // Rows are repacked tightly: SDL pads each row to its pitch.
    const std::size_t rowBytes = std::size_t(used->w) * bytesPerPixel;
    std::vector<unsigned char> pixels(rowBytes * used->h);
    SDL_LockSurface(used);
    for (int y = 0; y < used->h; ++y)
        std::memcpy(&pixels[y * rowBytes], static_cast<const unsigned char*>(used->pixels) + std::size_t(y) * used->pitch,
                    rowBytes);
    SDL_UnlockSurface(used);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gluBuild2DMipmaps(GL_TEXTURE_2D, internalFormat, used->w, used->h, pixelFormat, GL_UNSIGNED_BYTE, pixels.data());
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

#pragma once

#include "render/Resource.h"

#include <cstdint>
#include <string>

struct SDL_Surface;

// A texture made from an image file, mip-mapped, with v = 0 at the image's top row.
class CMaterial : public CResource
{
public:
    const char* GetKindName() const override { return "material"; }
    // An empty material named "EMPTY MATERIAL", without texture.
    CMaterial();
    // Loads fileName; throws std::runtime_error("Couldn't create!") after logging when it cannot.
    explicit CMaterial(const std::string& fileName);
    // Deletes the texture.
    ~CMaterial() override;

    // Decodes fileName and makes it this material's texture; 0, or -1 (logged as a warning).
    int Load(const std::string& fileName) override;
    // Uploads surface (still the caller's) as this material's texture; 0, or -1 when the size or
    // pixel format cannot be used or no GL window is open.
    int CreateTexture(SDL_Surface* surface);
    // Binds the texture (none when there is none).
    void Bind() const;

    std::uint32_t GetTextureId() const { return m_textureId; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }

protected:
    std::uint32_t m_textureId = 0;
    int m_width = 0;
    int m_height = 0;
};

// Binds material's texture, or no texture for a null material (one whose file could not be
// loaded): what is drawn next is then untextured, never drawn with the texture bound last.
void BindMaterial(const CMaterial* material);


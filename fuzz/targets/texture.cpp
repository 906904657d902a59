// Images made into textures, as materials, fonts' glyph sheets and the terrain use them: the
// engine's checks, SDL_image's decoders, the conversion to the display's format and the upload
// with mip-maps into a real GL window (this target needs an X display).
//
// Input: one byte choosing the file's name (and so how it is decoded, as for the image
// target), then the image's bytes.
//
// Checked: a texture is made only from an image of even sides (or 1) within the GL's largest
// side, and it can be drawn.

#include "FuzzSupport.h"

#include "render/Material.h"
#include "render/Renderer.h"

#include <GL/gl.h>

#include <string>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::Start(argc, argv, fuzz::EStart::Window);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::CByteReader reader(data, size);
    const std::string name = fuzz::WriteRestUnderChosenName(reader, {"texture.tga", "texture", "texture.png", "texture.jpg", "texture.bmp"});

    CMaterial material;
    if (material.Load(name) != 0)
        return 0;
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    const int w = material.GetWidth(), h = material.GetHeight();
    FUZZ_CHECK(material.GetTextureId() != 0, "a texture was reported made without a name");
    FUZZ_CHECK(w > 0 && h > 0 && w <= largest && h <= largest, "a texture of a size the GL cannot hold");
    FUZZ_CHECK((w == 1 || w % 2 == 0) && (h == 1 || h % 2 == 0), "a texture of an odd size");
    FUZZ_CHECK(CRenderer::Get().DrawTexturedQuad(0, 0, &material, nullptr) == 0, "the texture could not be drawn");
    glFinish();
    return 0;
}

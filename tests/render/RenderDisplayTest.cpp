// Drawing checked by drawing: a real OpenGL window under the X server, pixels read back.

#include "support/VideoTest.h"

#include "game/Object.h"
#include "render/CameraView.h"
#include "render/Environment.h"
#include "render/Font.h"
#include "render/GUI.h"
#include "render/Material.h"
#include "render/MaterialManager.h"
#include "render/Renderer.h"

#include "app/Engine.h"

#include <GL/gl.h>
#include <SDL.h>

#include <algorithm>

namespace {

using test::CCameraHolder;

using test::ColourText;
using test::Near;
using test::kSkyB;
using test::kSkyG;
using test::kSkyR;

class RenderDisplayTest : public test::CVideoTest
{
protected:
    // Null means either that loading failed or that the resource is not a CMaterial. The tests
    // write images under data/ but ask for them without that folder.
    CMaterial* Load(const std::string& name)
    {
        return dynamic_cast<CMaterial*>(CMaterialManager::Get().LoadMaterial(name));
    }

    // A camera at the origin looking along +X, applied.
    CCameraView* LookAlongX()
    {
        CCameraView* camera = m_holder.AttachCamera();
        camera->position = CVector3(0, 0, 0);
        camera->forward = CVector3(1, 0, 0);
        camera->up = CVector3(0, 1, 0);
        // Setting the fields is not enough: a test that turns the camera afterwards has to call
        // Apply again. With this view, world +Z lies to the right, the cross product of forward
        // and up.
        camera->Apply();
        return camera;
    }

    // The number of pixels in the rectangle [x0, x1) x [y0, y1) that are not sky.
    static int CountInk(const SImage& image, unsigned x0, unsigned y0, unsigned x1, unsigned y1)
    {
        // The upper bounds are exclusive, so (0, 20, 40, 36) covers 40 x 16 = 640 pixels. A pixel
        // within 6 of the sky colour still counts as sky, and the caller keeps the rectangle
        // inside the image.
        int count = 0;
        for (unsigned y = y0; y < y1; ++y)
            for (unsigned x = x0; x < x1; ++x)
                if (!Near(image.At(x, y), kSkyR, kSkyG, kSkyB, 6))
                    ++count;
        return count;
    }

    CCameraHolder m_holder;
};

TEST_F(RenderDisplayTest, TheClearColourIsThePaleSkyWhereNothingIsDrawn)
{
    OpenWindow();
    ClearFrame();
    const SImage frame = ReadFrame();
    // The size has to be right before the corners are read, because their coordinates come from
    // kWidth and kHeight.
    ASSERT_EQ(kWidth, frame.width);
    ASSERT_EQ(kHeight, frame.height);
    for (const auto& [x, y] : {std::pair{0u, 0u}, {kWidth - 1, kHeight - 1}, {kWidth / 2, kHeight / 2}})
        EXPECT_TRUE(Near(frame.At(x, y), kSkyR, kSkyG, kSkyB)) << ColourText(frame.At(x, y));
}

TEST_F(RenderDisplayTest, VideoModeAlwaysAsksForDepthAndDoubleBuffering)
{
    // This test opens its window through the script instead of OpenWindow. The answer goes into a
    // script global, so a script error and a refused mode fail on separate lines.
    ASSERT_EQ("", Run("refused = SetVideoMode(160, 120, 24)"));
    ASSERT_EQ("", Run("assert(refused == false)"));
    // Starting from zero makes both checks fail if a query writes nothing. The queries have to
    // come after the mode is set, since they report on the current GL context.
    int depth = 0, doubleBuffer = 0;
    SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depth);
    SDL_GL_GetAttribute(SDL_GL_DOUBLEBUFFER, &doubleBuffer);
    EXPECT_GE(depth, 16);
    EXPECT_EQ(1, doubleBuffer);
    EXPECT_EQ(160u, CRenderer::Get().GetScreenWidth());
    EXPECT_FLOAT_EQ(120.0f, CRenderer::Get().GetViewportHeight());
    EXPECT_FLOAT_EQ(0.5f, CRenderer::Get().GetNearPlane());

    // A refused mode answers true and keeps the size the window has.
    ASSERT_EQ("", Run("assert(SetVideoMode(100000, 100, 32) == true)"));
    ASSERT_EQ("", Run("assert(SetVideoMode(-5, 100, 32) == true)"));
    EXPECT_EQ(160u, CRenderer::Get().GetScreenWidth());
    // Too few arguments raise a script error, unlike an impossible size, which is merely answered
    // with true.
    EXPECT_NE("", Run("SetVideoMode(1, 2)"));
}

TEST_F(RenderDisplayTest, ATexturedQuadShowsTheImagesTopRowAtItsTop)
{
    OpenWindow();
    // Top half red, bottom half blue, and one green column on the left.
    EXPECT_TRUE(test::WriteBmpImage("data/quad.bmp", 16, 16, [](int x, int y) -> std::uint32_t {
        if (x < 2)
            return 0x00ff00;
        return y < 8 ? 0xff0000 : 0x0000ff;
    }));
    CMaterial* material = Load("quad.bmp");
    ASSERT_NE(nullptr, material);
    EXPECT_EQ(16, material->GetWidth());

    ClearFrame();
    // The 16 x 16 image covers x 100 to 115 and y 50 to 65. The samples below therefore hit image
    // row 1 (red), row 14 (blue) and column 0 (green), then one pixel to the left of the quad and
    // the first row beneath it.
    ASSERT_EQ(0, CRenderer::Get().DrawTexturedQuad(100, 50, material, nullptr));
    EXPECT_EQ(-1, CRenderer::Get().DrawTexturedQuad(0, 0, nullptr, nullptr));
    const SImage frame = ReadFrame();
    EXPECT_TRUE(Near(frame.At(108, 51), 255, 0, 0)) << ColourText(frame.At(108, 51));
    EXPECT_TRUE(Near(frame.At(108, 64), 0, 0, 255)) << ColourText(frame.At(108, 64));
    EXPECT_TRUE(Near(frame.At(100, 58), 0, 255, 0)) << ColourText(frame.At(100, 58));
    EXPECT_TRUE(Near(frame.At(99, 58), kSkyR, kSkyG, kSkyB)) << "the quad starts at x = 100";
    EXPECT_TRUE(Near(frame.At(108, 66), kSkyR, kSkyG, kSkyB)) << "the quad is 16 pixels high";

    // A rectangle picks part of the texture: the lower half, stretched to the quad's half height.
    ClearFrame();
    // The origin is (0, 0.5) and the size 1 x 0.5, so the quad shrinks to 16 x 8 pixels and ends
    // at y = 57. Row 51, red in the full quad, now shows blue, and row 59 is sky again.
    const CTexRect lower{0.0f, 0.5f, 1.0f, 0.5f};
    CRenderer::Get().DrawTexturedQuad(100, 50, material, &lower);
    const SImage part = ReadFrame();
    EXPECT_TRUE(Near(part.At(108, 51), 0, 0, 255)) << ColourText(part.At(108, 51));
    EXPECT_TRUE(Near(part.At(108, 59), kSkyR, kSkyG, kSkyB)) << ColourText(part.At(108, 59));
}

TEST_F(RenderDisplayTest, EveryImageFormatLandsTopRowUp)
{
    OpenWindow();
    // Top half red, bottom half blue.
    const test::PixelFunction halves = [](int, int y) -> std::uint32_t { return y < 8 ? 0xff0000 : 0x0000ff; };
    const struct
    {
        const char* name;
        // The writers share one signature, so a plain function pointer lets a single loop cover
        // each format.
        bool (*write)(const std::string&, int, int, const test::PixelFunction&);
        int tolerance; // JPEG is lossy
    } formats[] = {{"halves.tga", test::WriteTgaImage, 3},
                   {"halves.bmp", test::WriteBmpImage, 3},
                   {"halves.png", test::WritePngImage, 3},
                   {"halves.jpg", test::WriteJpegImage, 24},
                   {"halves", test::WriteTgaImage, 3}}; // no extension: read as TGA
    for (const auto& f : formats) {
        SCOPED_TRACE(f.name);
        ASSERT_TRUE(f.write(std::string("data/") + f.name, 16, 16, halves));
        CMaterial* material = Load(f.name);
        ASSERT_NE(nullptr, material);
        ClearFrame();
        CRenderer::Get().DrawTexturedQuad(100, 50, material, nullptr);
        const SImage frame = ReadFrame();
        // Rows 52 and 63 are image rows 2 and 13, well away from the colour change at row 8, where
        // lossy compression or filtering could mix red and blue.
        EXPECT_TRUE(Near(frame.At(108, 52), 255, 0, 0, f.tolerance)) << ColourText(frame.At(108, 52));
        EXPECT_TRUE(Near(frame.At(108, 63), 0, 0, 255, f.tolerance)) << ColourText(frame.At(108, 63));
    }
}

TEST_F(RenderDisplayTest, AnOverlayQuadWithoutMaterialIs64PixelsSquare)
{
    OpenWindow();
    ClearFrame();
    CRenderer& renderer = CRenderer::Get();
    // Without a material the quad shows whatever texture is bound: none here, so it is plain white.
    glDisable(GL_TEXTURE_2D);
    ASSERT_EQ(0, renderer.Begin2D(nullptr));
    // Begin2D does not nest: the second call is refused and leaves the first one open, so the
    // single End2D below closes the overlay and another End2D fails.
    EXPECT_EQ(-1, renderer.Begin2D(nullptr));
    renderer.DrawQuad2D(10, 20, nullptr);
    ASSERT_EQ(0, renderer.End2D());
    EXPECT_EQ(-1, renderer.End2D());
    const SImage frame = ReadFrame();
    EXPECT_TRUE(Near(frame.At(10, 20), 255, 255, 255)) << ColourText(frame.At(10, 20));
    // 64 pixels from (10, 20) end at (73, 83), so this is the last covered pixel and (74, 84) is
    // the first one outside.
    EXPECT_TRUE(Near(frame.At(73, 83), 255, 255, 255)) << ColourText(frame.At(73, 83));
    EXPECT_TRUE(Near(frame.At(74, 84), kSkyR, kSkyG, kSkyB)) << ColourText(frame.At(74, 84));
    EXPECT_TRUE(Near(frame.At(9, 19), kSkyR, kSkyG, kSkyB)) << ColourText(frame.At(9, 19));
}

TEST_F(RenderDisplayTest, TheFrameRateLabelIsDrawnBelowRow20AndStaysFilledInWireframe)
{
    OpenWindow();
    SImage frame;
    // The renderer gets only the address and fills the image while the next frame runs, so the
    // image must live until RunFrame returns.
    CRenderer::Get().CaptureNextFrame(&frame);
    ASSERT_EQ(0, velmar::RunFrame());
    // The width shows that the capture took place; the counts below would otherwise read pixels
    // that do not exist.
    ASSERT_EQ(kWidth, frame.width);
    EXPECT_EQ(0, CountInk(frame, 0, 0, kWidth, 20)) << "nothing above the label";
    EXPECT_GT(CountInk(frame, 0, 20, 40, 36), 40) << "the glyphs of \"FPS: \"";
    EXPECT_EQ(0, CountInk(frame, 0, 40, kWidth, kHeight)) << "the label is one line";

    // The same text in smooth and in wireframe shading covers the same pixels.
    CFont* font = dynamic_cast<CFont*>(CMaterialManager::Get().LoadMaterial("defaultfont.ozf"));
    ASSERT_NE(nullptr, font);
    ClearFrame();
    CGUI::Get().DrawText(0, 20, "FPS: ", font);
    const SImage smooth = ReadFrame();
    ASSERT_EQ("", Run("EnableWireframe()"));
    ClearFrame();
    CGUI::Get().DrawText(0, 20, "FPS: ", font);
    const SImage wire = ReadFrame();
    // Without this check two empty frames would pass the comparison below.
    EXPECT_GT(CountInk(smooth, 0, 20, 40, 36), 40);
    // The buffers are compared exactly, without tolerance, so a single differing pixel anywhere in
    // the frame fails the test.
    EXPECT_TRUE(smooth.rgba == wire.rgba) << "wireframe changed the overlay text";
    // GL returns two values for the polygon mode, one for front and one for back faces, so the
    // array needs both places.
    GLint modes[2] = {0, 0};
    glGetIntegerv(GL_POLYGON_MODE, modes);
    EXPECT_EQ(GL_LINE, modes[0]) << "the scene goes back to lines after the overlay";
}

TEST_F(RenderDisplayTest, BillboardsBlendFarthestFirst)
{
    OpenWindow();
    EXPECT_TRUE(test::WriteBmpImage("data/red.bmp", 2, 2, [](int, int) { return 0xff0000u; }));
    EXPECT_TRUE(test::WriteBmpImage("data/green.bmp", 2, 2, [](int, int) { return 0x00ff00u; }));
    CMaterial* red = Load("red.bmp");
    CMaterial* green = Load("green.bmp");
    ASSERT_TRUE(red && green);

    ClearFrame();
    LookAlongX();
    CRenderer& renderer = CRenderer::Get();
    // Queued nearest first: only sorting puts the opaque far quad underneath.
    renderer.AddBillboard(CVector3(5, 0, 0), 1.0f, 0.5f, green);
    // At twice the distance but five times the size, this quad looks 2.5 times as wide as the
    // green one, which leaves red visible around it.
    renderer.AddBillboard(CVector3(10, 0, 0), 5.0f, 1.0f, red);
    renderer.DrawBillboards();
    // Drawing also empties the queue, so billboards have to be added again for each frame.
    EXPECT_EQ(0u, renderer.GetBillboardCount());
    const SImage frame = ReadFrame();
    const std::uint32_t centre = frame.At(kWidth / 2, kHeight / 2);
    // At packs a pixel with red in the top byte, then green, blue and alpha: 0xff0000ff gives r =
    // 255, g = 0, b = 0. The image writers take 0xRRGGBB instead.
    const int r = int(centre >> 24), g = int((centre >> 16) & 0xff), b = int((centre >> 8) & 0xff);
    EXPECT_GT(r, 20) << ColourText(centre);
    // Opaque red with green at 0.5 on top leaves equal parts of both. Comparing the two channels
    // with each other keeps the test independent of overall brightness, and the low blue value
    // shows that no sky is mixed in.
    EXPECT_NEAR(r, g, 6) << "half green over red: " << ColourText(centre);
    EXPECT_LT(b, 10) << ColourText(centre);
    // Outside the near quad only the far one shows.
    const std::uint32_t edge = frame.At(kWidth / 2 + 70, kHeight / 2);
    EXPECT_GT(int(edge >> 24), 40) << ColourText(edge);
    EXPECT_LT(int((edge >> 16) & 0xff), 10) << ColourText(edge);
}

TEST_F(RenderDisplayTest, BillboardsQueuedWithoutACameraAreDropped)
{
    OpenWindow();
    CRenderer& renderer = CRenderer::Get();
    // LookAlongX is not called here, so no camera is attached. The queue must still end up empty,
    // or it would grow with each frame drawn without a camera.
    for (int i = 0; i < 100; ++i)
        renderer.AddBillboard(CVector3(5, 0, 0), 1.0f, 1.0f, nullptr);
    renderer.DrawBillboards();
    EXPECT_EQ(0u, renderer.GetBillboardCount());
}

class FogDisplayTest : public RenderDisplayTest
{
protected:
    // A white unlit quad 100 units ahead, filling the middle of the view.
    std::uint32_t DrawDistantQuad()
    {
        ClearFrame();
        LookAlongX();
        // With lighting and textures off the quad keeps its plain white, so fog is the only thing
        // left that can change the colour read back.
        glDisable(GL_LIGHTING);
        glDisable(GL_TEXTURE_2D);
        glColor3f(1, 1, 1);
        glBegin(GL_QUADS);
        glVertex3f(100, -20, -20); // counter-clockwise as the camera sees it: +Z is to its right
        glVertex3f(100, -20, 20);
        glVertex3f(100, 20, 20);
        glVertex3f(100, 20, -20);
        glEnd();
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_LIGHTING);
        // The view axis meets the quad at y = z = 0, the middle of its 40 x 40 units, so the
        // centre pixel belongs to it.
        return ReadFrame().At(kWidth / 2, kHeight / 2);
    }
};

TEST_F(FogDisplayTest, FogColourReachesADistantQuadOnlyWhenFogIsOn)
{
    OpenWindow();
    // The quad stands 100 units away, beyond the far limit of 50, so once fog is on it takes the
    // pure fog colour rather than a blend.
    ASSERT_EQ("", Run("assert(SetFogColor(1, 0, 0) == true) SetFogNear(1) SetFogFar(50)"));
    const std::uint32_t clear = DrawDistantQuad();
    EXPECT_TRUE(Near(clear, 255, 255, 255)) << "fog is off until enabled: " << ColourText(clear);
    ASSERT_EQ("", Run("EnableFog()"));
    const std::uint32_t fogged = DrawDistantQuad();
    EXPECT_TRUE(Near(fogged, 255, 0, 0)) << ColourText(fogged);
    // Surplus arguments are accepted here, whereas SetVideoMode raises an error for a wrong count.
    ASSERT_EQ("", Run("DisableFog(1, 2, 3)"));
    const std::uint32_t again = DrawDistantQuad();
    EXPECT_TRUE(Near(again, 255, 255, 255)) << ColourText(again);
}

TEST_F(FogDisplayTest, FogSetBeforeTheWindowExistsIsAppliedWhenItOpens)
{
    // GL calls need a context, and there is none yet. The settings have to be kept on the engine's
    // side and handed to GL when the window opens.
    ASSERT_EQ("", Run("SetFogColor(0, 0, 1) SetFogNear(1) SetFogFar(50) EnableFog()"));
    OpenWindow();
    const std::uint32_t fogged = DrawDistantQuad();
    EXPECT_TRUE(Near(fogged, 0, 0, 255)) << ColourText(fogged);
}

TEST_F(FogDisplayTest, TheStartUpFogIsTheSkyColourFarAway)
{
    OpenWindow();
    // GL writes four floats for the fog colour. The end distance starts at 0, so a query that
    // wrote nothing would fail the check for 2000.
    GLfloat colour[4], end = 0;
    glGetFloatv(GL_FOG_COLOR, colour);
    glGetFloatv(GL_FOG_END, &end);
    EXPECT_FLOAT_EQ(0.7f, colour[0]);
    EXPECT_FLOAT_EQ(0.9f, colour[2]);
    EXPECT_FLOAT_EQ(1.0f, colour[3]);
    EXPECT_FLOAT_EQ(2000.0f, end);
    EXPECT_FALSE(glIsEnabled(GL_FOG));
}

TEST_F(RenderDisplayTest, TheLightStaysAlongWorldUpWhateverTheCameraDoes)
{
    OpenWindow();
    CCameraView* camera = LookAlongX();
    // Rolled: the camera's up is world +X, so world +Y points to the eye's left.
    camera->forward = CVector3(0, 0, -1);
    camera->up = CVector3(1, 0, 0);
    camera->Apply();
    // GL transforms a light position by the modelview matrix in force when the position is set, so
    // UpdateLights has to follow Apply. Called before it, the light would be fixed by the previous
    // view.
    ASSERT_EQ(0, CEnvironment::Get().UpdateLights());
    GLfloat position[4];
    glGetLightfv(GL_LIGHT0, GL_POSITION, position); // GL keeps it in eye space
    // Forward (0, 0, -1) and up (1, 0, 0) give a right vector of (0, -1, 0), so world up (0, 1, 0)
    // becomes (-1, 0, 0) in eye space. The zero in the fourth place marks a directional light.
    EXPECT_NEAR(-1.0f, position[0], 1e-5);
    EXPECT_NEAR(0.0f, position[1], 1e-5);
    EXPECT_NEAR(0.0f, position[2], 1e-5);
    EXPECT_NEAR(0.0f, position[3], 1e-5);
}

struct BadImage
{
    const char* name;
    std::string bytes;
};

TEST_F(RenderDisplayTest, BadImagesFailToLoadWithoutHarm)
{
    OpenWindow();
    // A valid 2 x 2 uncompressed TGA header claiming more pixels than the file holds.
    std::string truncatedTga(18, '\0');
    truncatedTga[2] = 2;
    truncatedTga[12] = 64;
    truncatedTga[14] = 64;
    truncatedTga[16] = 32;
    truncatedTga += std::string(40, '\x7f');
    const BadImage cases[] = {
        {"missing.png", ""},
        {"garbage.png", "this is not a picture at all"},
        {"truncated.tga", truncatedTga},
        {"noextension", "\x01\x02\x03"},
        {"empty.bmp", std::string()},
        {"truncated.bmp", "BM" + std::string(60, '\x01')},
    };
    for (const BadImage& c : cases) {
        // This one is deliberately not written, so the loop covers an absent file as well as
        // unreadable contents.
        if (std::string(c.name) != "missing.png")
            test::WriteFile(std::string("data/") + c.name, c.bytes);
        EXPECT_EQ(nullptr, Load(c.name)) << c.name;
    }
    // An odd size above 1 is refused; odd 1 is fine.
    EXPECT_TRUE(test::WriteBmpImage("data/odd.bmp", 3, 4, [](int, int) { return 0u; }));
    EXPECT_EQ(nullptr, Load("odd.bmp"));
    EXPECT_TRUE(test::WriteBmpImage("data/line.bmp", 1, 4, [](int, int) { return 0u; }));
    EXPECT_NE(nullptr, Load("line.bmp"));
}

} // namespace

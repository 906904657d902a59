// The world drawn in a real window: textured terrain, props and smoke seen by
// the camera, blocks out of view not drawn, and a weapon's crosshair.

#include "support/ModelFiles.h"
#include "support/VideoTest.h"

#include "game/ObjectProbe.h"
#include "game/ParticleSystem.h"
#include "game/Terrain.h"
#include "game/TerrainBlock.h"
#include "game/Weapon.h"
#include "physics/PhysicsSpace.h"
#include "render/CameraView.h"
#include "render/Material.h"

#include <algorithm>

namespace {

using test::ColourText;
using test::Near;

// Renders frames into a window and reads pixels back, so the checks rest on the picture and on the
// count of what was drawn. SetUp opens the window and writes plain one-colour textures, a flat
// height map and a crate; a test then builds its world through scripts, aims the camera with Look
// and takes a picture with FrameAt. The plain colours let a single pixel tell which object covers
// it. Tests of materials and particle counts need no picture and look at the objects themselves
// and at log.html.
constexpr std::uint32_t kEarth = 0xc03c28; // the terrain texture
// Both colours are 0xRRGGBB: here red 40, green 180, blue 40, so green leads, while in kEarth red
// leads with 192.
constexpr std::uint32_t kMoss = 0x28b428;  // the prop's texture

class WorldDisplayTest : public test::CVideoTest
{
protected:
    void SetUp() override
    {
        test::CVideoTest::SetUp();
        OpenWindow();
        test::WriteTgaImage("data/earth.tga", 64, 64, [](int, int) { return kEarth; });
        test::WriteTgaImage("data/moss.tga", 16, 16, [](int, int) { return kMoss; });
        test::WriteTgaImage("data/smoke.tga", 16, 16, [](int, int) { return 0xffffffu; });
        // 257 samples a side make 256 quads; the ground they give is 2560 units wide, so 1280 is
        // its middle.
        test::WriteTgaImage("data/flat.tga", 257, 257, [](int, int) { return 0u; });
        // The mesh takes a centre and half sizes, box_geom full sizes: 2 here and 4 there describe
        // the same extent, and the mesh reaches from y = 0 to y = 4.
        test::WriteBoxMesh("data/crate.obj", {{"body", {0, 2, 0}, {2, 2, 2}}}, "moss.tga");
        test::WriteModelDefinition("data/crate.ozm", "crate.obj",
                                   "<box_geom name='g' subgroup='body' size_x='4' size_y='4' size_z='4'/>");
        m_eye.AttachCamera();
    }

    // Points the camera from position along forward (up is +y).
    void Look(const CVector3& position, const CVector3& forward)
    {
        CCameraView* camera = m_eye.GetCamera();
        camera->position = position;
        camera->forward = forward;
        camera->up = CVector3(0, 1, 0);
    }

    // One whole engine frame at ms, as the window shows it.
    SImage FrameAt(std::uint32_t ms)
    {
        SImage image;
        // The capture is requested before the frame runs, and the frame runs before this local
        // image goes out of scope.
        CRenderer::Get().CaptureNextFrame(&image);
        // ASSERT_EQ would not compile here, as it returns without a value from a function that
        // must return an image.
        EXPECT_EQ(0, Frame(ms));
        return image;
    }

    test::CCameraHolder m_eye;
};

// Roughly the hue of rgb: each channel within 40 of it after scaling to the brightest.
bool LooksLike(std::uint32_t rgba, std::uint32_t rgb)
{
    // The pixel keeps red in its top byte and alpha in its lowest, while the wanted colour starts
    // with red at bit 16, hence the different shifts.
    const int r = int(rgba >> 24), g = int((rgba >> 16) & 0xff), b = int((rgba >> 8) & 0xff);
    const int tr = int(rgb >> 16), tg = int((rgb >> 8) & 0xff), tb = int(rgb & 0xff);
    // The extra 1 keeps a black pixel from causing a division by zero.
    const int top = std::max({r, g, b, 1}), ttop = std::max({tr, tg, tb});
    // Scaling takes out the brightness that lighting changes. Against kEarth (192, 60, 40), a
    // half-lit pixel (96, 30, 20) scales by 192 / 96 to an exact match, while a grey (100, 100,
    // 100) becomes (192, 192, 192) and fails on green, 132 away.
    return std::abs(r * ttop / top - tr) < 40 && std::abs(g * ttop / top - tg) < 40 && std::abs(b * ttop / top - tb) < 40;
}

TEST_F(WorldDisplayTest, TerrainPropAndSmokeTrailInOneFrame)
{
    ASSERT_EQ("true", Eval("LoadTerrainHeightmap('flat.tga')"));
    ASSERT_EQ("true", Eval("SetTerrainMaterial('earth.tga')"));
    ASSERT_EQ("", Run("crate = CreateDooDad('crate.ozm') SetPosition(crate, 230, 0, 1280)"));
    test::CProbeObject marker;
    marker.position = CVector3(215, 10, 1280);
    SetGlobal("marker", &marker);
    ASSERT_EQ("true", Eval("CreateLinearParticleSystem(marker, 'smoke.tga', 0.05) ~= nil"));

    // The eye is 10 above the ground and looks level along +x. The marker, 15 ahead at the same
    // height, falls on the middle of the picture at (160, 120); the crate, 30 ahead and lower,
    // shows below it, as rows count downwards.
    Look({200, 10, 1280}, {1, 0, 0});
    const SImage frame = FrameAt(1000);
    // Stops here if no picture was captured, before any pixel is read from it.
    ASSERT_EQ(kWidth, frame.width);
    EXPECT_TRUE(Near(frame.At(160, 20), test::kSkyR, test::kSkyG, test::kSkyB)) << ColourText(frame.At(160, 20));
    for (unsigned x : {20u, 100u, 300u})
        EXPECT_TRUE(LooksLike(frame.At(x, 225), kEarth)) << "terrain at " << x << ": " << ColourText(frame.At(x, 225));
    EXPECT_TRUE(LooksLike(frame.At(160, 178), kMoss)) << "prop: " << ColourText(frame.At(160, 178));
    // A single puff has bounds of no size: the culling box must still be found.
    const std::uint32_t puff = frame.At(160, 120);
    EXPECT_FALSE(Near(puff, test::kSkyR, test::kSkyG, test::kSkyB, 10)) << "smoke: " << ColourText(puff);
    // The flat map has 256 blocks, so a smaller total means that some were left out.
    EXPECT_LT(CPhysicsSpace::Get().GetDrawnCount(), 256u) << "only the blocks in view";
}

// A prop whose texture file is missing is drawn untextured, plain white under the lights, not with
// the texture the prop before it left bound.
TEST_F(WorldDisplayTest, APropWithoutItsTextureIsDrawnUntexturedAfterATexturedOne)
{
    test::WriteBoxMesh("data/bare.obj", {{"body", {0, 2, 0}, {2, 2, 2}}}, "missing.tga");
    test::WriteModelDefinition("data/bare.ozm", "bare.obj",
                               "<box_geom name='g' subgroup='body' size_x='4' size_y='4' size_z='4'/>");
    // The boxes stand 6 to either side of the line of sight and are 4 wide, which leaves a gap of
    // 8 between them, so neither hides the other.
    ASSERT_EQ("", Run("SetPosition(CreateDooDad('crate.ozm'), 230, 0, 1274) "
                      "SetPosition(CreateDooDad('bare.ozm'), 230, 0, 1286)"));
    Look({200, 10, 1280}, {1, 0, 0});
    const SImage frame = FrameAt(1000);
    ASSERT_EQ(kWidth, frame.width);
    int moss = 0, grey = 0;
    for (unsigned y = 150; y < 210; ++y)
        for (unsigned x = 0; x < kWidth; ++x) {
            const std::uint32_t c = frame.At(x, y);
            const int r = int(c >> 24), g = int((c >> 16) & 0xff), b = int((c >> 8) & 0xff);
            moss += LooksLike(c, kMoss) ? 1 : 0;
            // Grey asks for channels less than 16 apart and a red above 80: (200, 195, 190) counts
            // with a spread of 10, moss at (40, 180, 40) has a spread of 140 and does not. The
            // floor on red keeps dark pixels out.
            grey += std::max({r, g, b}) - std::min({r, g, b}) < 16 && r > 80 ? 1 : 0;
        }
    EXPECT_GT(moss, 300) << "the textured crate";
    EXPECT_GT(grey, 300) << "the bare box, untextured";
}

TEST_F(WorldDisplayTest, BlocksOutOfViewAreNotDrawn)
{
    ASSERT_EQ("true", Eval("LoadTerrainHeightmap('flat.tga')"));
    // From the middle of the map looking along +x, half of the 256 blocks lie behind the camera,
    // which is where the bound of 128 comes from.
    Look({1280, 100, 1280}, {1, 0, 0});
    FrameAt(1000);
    const std::size_t ahead = CPhysicsSpace::Get().GetDrawnCount();
    EXPECT_GT(ahead, 0u);
    EXPECT_LT(ahead, 128u) << "the blocks behind the camera are left out";

    Look({1280, 300, 1280}, {0, 1, 0});
    // Look sets up to +y, which is parallel to this view and would leave the camera no sideways
    // direction, so another up is set before the frame.
    m_eye.GetCamera()->up = CVector3(1, 0, 0);
    const SImage up = FrameAt(1100);
    EXPECT_EQ(0u, CPhysicsSpace::Get().GetDrawnCount()) << "looking up, no block is drawn";
    EXPECT_TRUE(Near(up.At(160, 120), test::kSkyR, test::kSkyG, test::kSkyB));
}

// The pass lets the space skip what lies beyond the box round the view; what reaches the screen is
// the same as when every geometry meets the plane test.
TEST_F(WorldDisplayTest, FramesDrawnWithAndWithoutPruningAreTheSame)
{
    ASSERT_EQ("true", Eval("LoadTerrainHeightmap('flat.tga')"));
    ASSERT_EQ("true", Eval("SetTerrainMaterial('earth.tga')"));
    // A slab beyond the far left corner of the first view, reaching across both the far plane and
    // the left one without entering the view: the plane test lets it through, the box does not.
    test::WriteBoxMesh("data/slab.obj", {{"body", {0, 2, 0}, {155, 2, 220}}}, "moss.tga");
    test::WriteModelDefinition("data/slab.ozm", "slab.obj",
                               "<box_geom name='g' subgroup='body' size_x='310' size_y='4' size_z='440'/>");
    // The crates are scattered by a fixed formula, so each run sees the same world. For i = 4, x
    // is 2932 % 2560 = 372, y is 4 * 3 = 12 and z is 5164 % 2560 = 44.
    ASSERT_EQ("", Run("SetPosition(CreateDooDad('slab.ozm'), 1745, 8, -100)\n"
                      "for i = 0, 79 do\n"
                      "  SetPosition(CreateDooDad('crate.ozm'), (i * 733) % 2560, (i % 5) * 3, (i * 1291) % 2560)\n"
                      "end"));
    const struct
    {
        CVector3 position, forward;
    } poses[] = {
        {{100, 10, 1280}, {1, 0, 0}},          // along the world, the far plane inside it
        {{40, 30, 40}, {1, -0.05f, 1}},        // corner to corner
        {{1280, 400, 1280}, {0.3f, -1, 0.2f}}, // looking down on the middle
        {{2400, 20, 600}, {-1, -0.02f, 0.4f}}, // back across from the east
    };
    std::uint32_t clock = 1000;
    std::size_t left = 0;
    for (const auto& pose : poses) {
        Look(pose.position, pose.forward);
        // Each pose's frames share one clock reading: nothing moves between them.
        FrameAt(clock);
        // The frame just drawn is discarded: it takes up the clock's step, so the two compared
        // frames both run with no time passing. Pruning is a setting of the shared space and has
        // to be switched on again before the next pose.
        CPhysicsSpace::Get().SetViewPruning(false);
        const SImage whole = FrameAt(clock);
        // Read before the next frame, which brings a count of its own.
        const std::size_t wholeCount = CPhysicsSpace::Get().GetDrawnCount();
        CPhysicsSpace::Get().SetViewPruning(true);
        const SImage pruned = FrameAt(clock);
        const std::size_t prunedCount = CPhysicsSpace::Get().GetDrawnCount();
        clock += 100;
        // Two empty images would compare equal, so a real picture is required first.
        ASSERT_EQ(kWidth, pruned.width);
        EXPECT_TRUE(whole.rgba == pruned.rgba) << "pose at " << pose.position.x << ", " << pose.position.z;
        EXPECT_GT(prunedCount, 0u);
        // Pruning may only leave geometries out, never add any.
        EXPECT_LE(prunedCount, wholeCount);
        left += wholeCount - prunedCount;
    }
    // Summed over the poses, since a single pose may have nothing to leave out. Without this check
    // the test would also pass if pruning did nothing.
    EXPECT_GE(left, 1u) << "the slab, at least, is left out";
}

TEST_F(WorldDisplayTest, TheTerrainMaterialReachesEveryBlockOfTheLastMap)
{
    // The answer is true even with no blocks, but the material is not kept for a map loaded later,
    // as the null materials below show.
    EXPECT_EQ("true", Eval("SetTerrainMaterial('earth.tga')")) << "no blocks yet: nothing to change";
    ASSERT_EQ("true", Eval("LoadTerrainHeightmap('flat.tga')"));
    for (const CTerrainBlock* block : CTerrain::Get().GetBlocks())
        EXPECT_EQ(nullptr, block->GetMaterial()) << "a new map starts without material";
    ASSERT_EQ("true", Eval("SetTerrainMaterial('earth.tga')"));
    for (const CTerrainBlock* block : CTerrain::Get().GetBlocks())
        ASSERT_NE(nullptr, block->GetMaterial());
    EXPECT_EQ("false", Eval("SetTerrainMaterial('missing.tga')"));
    EXPECT_NE(std::string::npos, test::ReadFile("log.html").find("Terrain texture set to earth.tga"));
}

TEST_F(WorldDisplayTest, ACrosshairHasItsTopLeftCorner8PixelsUpAndLeftOfTheCentre)
{
    test::WriteTgaImage("data/cross.tga", 32, 32, [](int, int) { return 0xff00ffu; });
    ASSERT_EQ("", Run("w = CreateRangedWeapon('crate.ozm', 'gun', 'cross.tga')"));
    auto* weapon = dynamic_cast<CWeapon*>(Global("w"));
    ASSERT_NE(nullptr, weapon);
    // The crosshair is drawn directly onto a cleared picture, outside an engine frame, so nothing
    // else can cover the pixels tested.
    ClearFrame();
    weapon->DrawCrosshair();
    const SImage frame = ReadFrame();
    const unsigned left = kWidth / 2 - 8, top = kHeight / 2 - 8;
    EXPECT_TRUE(Near(frame.At(left, top), 255, 0, 255)) << ColourText(frame.At(left, top));
    // The image is 32 wide and starts at left, so left + 31 is its last column and left + 32 the
    // first outside. It therefore reaches 24 pixels past the centre to the right and down, but
    // only 8 to the left and up.
    EXPECT_TRUE(Near(frame.At(left + 31, top + 31), 255, 0, 255));
    EXPECT_FALSE(Near(frame.At(left - 1, top), 255, 0, 255));
    EXPECT_FALSE(Near(frame.At(left, top - 1), 255, 0, 255));
    EXPECT_FALSE(Near(frame.At(left + 32, top + 32), 255, 0, 255));
}

TEST_F(WorldDisplayTest, ParticleScriptFunctionsWithRealMaterials)
{
    test::CProbeObject marker;
    SetGlobal("marker", &marker);
    // A count out of range still makes a burst: -4 gives one without particles and 1e12 one filled
    // to the limit.
    ASSERT_EQ("", Run("trail = CreateLinearParticleSystem(marker, 'smoke.tga', 0.1)\n"
                      "burst = CreateRadialParticleSystem(1, 2, 3, 'smoke.tga', 20.9)\n"
                      "none = CreateRadialParticleSystem(1, 2, 3, 'smoke.tga', -4)\n"
                      "cut = CreateRadialParticleSystem(1, 2, 3, 'smoke.tga', 1e12)"));
    auto* trail = dynamic_cast<CParticleSystem*>(Global("trail"));
    auto* burst = dynamic_cast<CParticleSystem*>(Global("burst"));
    ASSERT_NE(nullptr, trail);
    ASSERT_NE(nullptr, burst);
    EXPECT_EQ(&marker, trail->GetTarget());
    EXPECT_NE(nullptr, trail->GetMaterial());
    EXPECT_EQ(20u, burst->GetParticles().size()) << "the count is truncated";
    EXPECT_EQ(CVector3(1, 2, 3), burst->GetParticles().front().position);
    EXPECT_EQ(0u, dynamic_cast<CParticleSystem*>(Global("none"))->GetParticles().size());
    EXPECT_EQ(std::size_t(CParticleSystem::kMaxParticles),
              dynamic_cast<CParticleSystem*>(Global("cut"))->GetParticles().size());
    EXPECT_NE(std::string::npos, test::ReadFile("log.html").find("cut to 10000"));

    // In Lua 0/0 is not a number and 1/0 is infinity: either one as an interval or a coordinate
    // makes nothing, like a missing texture. Only as a count is infinity accepted, and then cut to
    // the limit.
    for (const char* call : {"CreateLinearParticleSystem(marker, 'missing.tga', 0.1)",
                             "CreateLinearParticleSystem(marker, 'smoke.tga', 0/0)",
                             "CreateRadialParticleSystem(1/0, 2, 3, 'smoke.tga', 20)",
                             "CreateRadialParticleSystem(1, 2, 3, nil, 20)"})
        EXPECT_EQ("nil", Eval(call)) << call;
}

TEST_F(WorldDisplayTest, AParticleCountBeyondTheLimitIsReportedAsTheScriptGaveIt)
{
    const struct
    {
        // Lua source pasted into the call, so the quoted '12345' arrives as a string and 2^31 is
        // worked out by the script.
        const char* count;
        const char* warning; // null: none
    } cases[] = {
        {"20000", "Particle count 20000 cut to 10000"},
        // Beyond the int range, where the count read for the burst stops at 2147483647.
        {"1e12", "Particle count 1000000000000 cut to 10000"},
        {"2^31", "Particle count 2147483648 cut to 10000"},
        {"1e300", "Particle count 1e+300 cut to 10000"},
        {"1/0", "Particle count inf cut to 10000"},
        {"'12345'", "Particle count 12345 cut to 10000"},
        {"10000.9", nullptr}, // 10000 puffs: within the limit
    };
    for (const auto& c : cases) {
        // The log keeps growing through the cases; its size before the call marks where this
        // case's text begins, so a warning from an earlier case cannot be found again.
        const std::size_t before = test::ReadFile("log.html").size();
        ASSERT_EQ("", Run(std::string("burst = CreateRadialParticleSystem(1, 2, 3, 'smoke.tga', ") + c.count + ")"));
        auto* burst = dynamic_cast<CParticleSystem*>(Global("burst"));
        ASSERT_NE(nullptr, burst) << c.count;
        // Each count in the table ends at the limit, 10000.9 by truncation, so the size cannot
        // show whether a cut was made; the log has to.
        EXPECT_EQ(std::size_t(CParticleSystem::kMaxParticles), burst->GetParticles().size()) << c.count;
        const std::string logged = test::ReadFile("log.html").substr(before);
        // The search text includes the closing tag, so the message must end right after 10000;
        // otherwise a longer number such as 100000 would match as well.
        if (c.warning)
            EXPECT_NE(std::string::npos, logged.find(std::string(c.warning) + " </font>")) << c.count << ":\n" << logged;
        else
            EXPECT_EQ(std::string::npos, logged.find("Particle count")) << c.count << ":\n" << logged;
    }
}

} // namespace

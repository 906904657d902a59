// Character models and MD3 meshes drawn: a real OpenGL window under the X server, the
// blended vertices and the pixels read back.

#include "support/VideoTest.h"

#include "model/MD3Fixture.h"

#include "BoxModel.h"
#include "MD3Writer.h"
#include "game/Object.h"
#include "model/Model.h"
#include "model/Model_MD3.h"
#include "render/CameraView.h"
#include "render/Renderer.h"

#include <GL/gl.h>

#include <array>
#include <climits>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using test::CCameraHolder;

using test::ColourText;
using test::Console;
using test::Joined;
using test::Near;
using test::kSkyB;
using test::kSkyG;
using test::kSkyR;

const CQuaternion kIdentity = CQuaternion::FromAxisAngle(CVector3(1, 0, 0), 0.0f);

// Engine units per MD3 file unit.
constexpr float kFileUnit = 0.05f / 64.0f;

// NumberedSurface with normal bytes that differ per vertex and frame, so blended normals show.
md3::SSurface Numbered(int vertices, int frames)
{
    md3::SSurface surface = test::NumberedSurface("numbered", vertices, frames);
    for (int f = 0; f < frames; ++f)
        for (int v = 0; v < vertices; ++v)
            surface.frames[std::size_t(f)][std::size_t(v)].normal = {std::uint8_t(20 * f + 3 * v),
                                                                     std::uint8_t(50 * f + v)};
    return surface;
}

md3::SModel Mesh(int headerFrames, std::vector<md3::SSurface> surfaces, std::vector<std::vector<md3::STag>> tags = {})
{
    md3::SModel model;
    model.frameCount = headerFrames;
    model.surfaces = std::move(surfaces);
    model.tags = std::move(tags);
    return model;
}

class CharacterDisplayTest : public test::CVideoTest
{
protected:
    // A one-colour texture of a name never used before in this process: materials outlive
    // the window their texture was made in, so no two tests may share one. Kept short, as
    // an MD3 shader name holds at most 63 characters.
    std::string Texture(const std::string& colour, std::uint32_t rgb)
    {
        static int made = 0;
        const std::string name = "skin" + std::to_string(++made) + colour + ".bmp";
        EXPECT_TRUE(test::WriteBmpImage("data/" + name, 4, 4, [rgb](int, int) { return rgb; }));
        return name;
    }

    md3::SModel Box(const std::string& texture, int frames, float size, float lift,
                    std::vector<std::string> tags = {})
    {
        md3::SBoxOptions options;
        options.frames = frames;
        options.size = size;
        options.liftPerFrame = lift;
        options.shader = texture;
        options.tags = std::move(tags);
        return md3::MakeBox(options);
    }

    // Writes player name's three meshes into data/ and loads its character file.
    std::unique_ptr<CModel_MD3> Player(const std::string& name, const md3::SModel& head, const md3::SModel& upper,
                                       const md3::SModel& lower)
    {
        const std::string dir = "data/models/players/" + name + "/";
        test::WriteFile(dir + "head.md3", md3::WriteModel(head));
        test::WriteFile(dir + "upper.md3", md3::WriteModel(upper));
        test::WriteFile(dir + "lower.md3", md3::WriteModel(lower));
        test::WriteFile(dir + "animation.cfg", test::AnimationText(test::TwentyFiveAnimations()));
        return Character(name, "<character name=\"" + name + "\"/>");
    }

    // Writes weapon name's one mesh into data/ and loads its character file.
    std::unique_ptr<CModel_MD3> Weapon(const std::string& name, const md3::SModel& mesh)
    {
        test::WriteFile("data/models/weapons2/" + name + "/" + name + ".md3", md3::WriteModel(mesh));
        return Character(name, "<w type=\"weapon\" name=\"" + name + "\"><normal file=\"" + name + ".md3\"/></w>");
    }

    std::unique_ptr<CModel_MD3> Character(const std::string& name, const std::string& xml)
    {
        test::WriteFile("data/" + name + ".oz3", xml);
        auto model = std::make_unique<CModel_MD3>();
        int result = -1;
        const auto console = Console([&] { result = model->Load(name + ".oz3"); });
        EXPECT_EQ(0, result) << Joined(console);
        return model;
    }

    // A cleared frame seen from the origin along +X (+Z to the right), unlit, so that
    // surfaces show their texture's colour.
    void BeginScene()
    {
        ClearFrame();
        CCameraView* camera = m_holder.AttachCamera();
        camera->position = CVector3(0, 0, 0);
        camera->forward = CVector3(1, 0, 0);
        camera->up = CVector3(0, 1, 0);
        camera->Apply();
        glDisable(GL_LIGHTING);
        glColor3f(1, 1, 1);
    }

    // Where the camera shows a point at distance ahead, height up and side to the right
    // (60 degrees of view from top to bottom).
    static float Row(float distance, float height)
    {
        return kHeight / 2.0f * (1.0f - height / (distance * std::tan(0.5236f)));
    }
    static float Column(float distance, float side)
    {
        return kWidth / 2.0f * (1.0f + side / (distance * std::tan(0.5236f) * kWidth / kHeight));
    }

    static bool IsSky(std::uint32_t rgba) { return Near(rgba, kSkyR, kSkyG, kSkyB, 6); }

    // The first row from the top whose pixel in column is not sky; -1 for none.
    static int TopRow(const SImage& image, unsigned column)
    {
        for (unsigned y = 0; y < image.height; ++y)
            if (!IsSky(image.At(column, y)))
                return int(y);
        return -1;
    }

    // The last row from the top whose pixel in column is not sky; -1 for none.
    static int BottomRow(const SImage& image, unsigned column)
    {
        for (unsigned y = image.height; y-- > 0;)
            if (!IsSky(image.At(column, y)))
                return int(y);
        return -1;
    }

    static int CountNotSky(const SImage& image, unsigned x0, unsigned y0, unsigned x1, unsigned y1)
    {
        int count = 0;
        for (unsigned y = y0; y < y1; ++y)
            for (unsigned x = x0; x < x1; ++x)
                count += IsSky(image.At(x, y)) ? 0 : 1;
        return count;
    }

    CCameraHolder m_holder;
};

// The blended buffers after drawing hold the vertices of the last surface drawn, blended
// between the frames its state names; which frames those are, for states that name other
// parts, none, or frames the part lacks, is what the table checks.
TEST_F(CharacterDisplayTest, DrawnVerticesAreBlendedBetweenTheFramesOfTheirPartsState)
{
    OpenWindow();
    const std::string grey = Texture("grey", 0x808080);
    const md3::SModel none = Mesh(1, {});
    // Legs alone: no tag_torso, so the torso and head are never drawn.
    auto legs = Player("legs", none, none, Mesh(5, {Numbered(6, 5)}));
    // The head is drawn last, on the torso on the legs.
    auto whole = Player("whole", Mesh(5, {Numbered(6, 5)}), Box(grey, 2, 0.5f, 0.1f, {"tag_head"}),
                        Box(grey, 2, 1.0f, 0.1f, {"tag_torso"}));
    // A surface holding fewer, or more, frames than its file's header.
    auto fewer = Player("fewer", none, none, Mesh(4, {Numbered(6, 2)}));
    auto more = Player("more", none, none, Mesh(2, {Numbered(6, 4)}));

    struct SCase
    {
        const char* what;
        CModel_MD3* model;
        const char* part; // whose surface is drawn last
        std::vector<CMD3FrameState> states;
        int count;
        int a, b; // the frames expected to be blended
        float t;
    };
    const SCase cases[] = {
        {"half-way between 3 and 4", legs.get(), "lower", {{"lower", 3, 4, 0.5f}}, 1, 3, 4, 0.5f},
        {"count 0 ignores the states", legs.get(), "lower", {{"lower", 3, 4, 0.5f}}, 0, 0, 0, 0.0f},
        {"the first state naming the part",
         legs.get(),
         "lower",
         {{"upper", 2, 3, 0.5f}, {"lower", 1, 2, 0.25f}, {"lower", 4, 4, 0.0f}},
         3,
         1,
         2,
         0.25f},
        {"all the way back to frame 0", legs.get(), "lower", {{"lower", 4, 0, 1.0f}}, 1, 4, 0, 1.0f},
        {"frames past the last and before the first", legs.get(), "lower", {{"lower", 1000000, -5, 0.5f}}, 1, 4, 0,
         0.5f},
        {"the extreme frame numbers", legs.get(), "lower", {{"lower", INT_MAX, INT_MIN, 0.5f}}, 1, 4, 0, 0.5f},
        {"a state naming the head", whole.get(), "head", {{"head", 3, 4, 0.5f}}, 1, 3, 4, 0.5f},
        {"the head without a state", whole.get(), "head", {{"lower", 1, 1, 0.0f}, {"upper", 1, 0, 0.5f}}, 2, 0, 0,
         0.0f},
        {"the head past its frames", whole.get(), "head", {{"head", 9, 9, 0.0f}, {"lower", 9, -9, 0.5f}}, 2, 4, 4,
         0.0f},
        {"a surface with fewer frames than its file", fewer.get(), "lower", {{"lower", 3, 3, 0.0f}}, 1, 1, 1, 0.0f},
        {"a surface with more frames than its file", more.get(), "lower", {{"lower", 3, 2, 0.5f}}, 1, 3, 2, 0.5f},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        BeginScene();
        c.model->DrawAnimated(c.states.data(), c.count, CVector3(5, 0, 0), kIdentity, nullptr);
        ASSERT_EQ(GLenum(GL_NO_ERROR), glGetError());

        const CMD3Surface& drawn = c.model->GetPart(c.part)->m_surfaces.at(0);
        const std::vector<float>& positions = CModel_MD3::GetBlendedPositions();
        const std::vector<float>& normals = CModel_MD3::GetBlendedNormals();
        ASSERT_GE(positions.size(), 18u);
        ASSERT_GE(normals.size(), 18u);
        // NumberedSurface puts vertex v of frame f at (1000 f + v, f, -v) file units.
        const float frame = float(c.a) + float(c.b - c.a) * c.t;
        for (int v = 0; v < 6; ++v) {
            SCOPED_TRACE(v);
            const float expected[3] = {(1000.0f * frame + float(v)) * kFileUnit, frame * kFileUnit,
                                       -float(v) * kFileUnit};
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(expected[k], positions[std::size_t(3 * v + k)], 1e-5f);
                const float na = drawn.m_normals[std::size_t((c.a * 6 + v) * 3 + k)];
                const float nb = drawn.m_normals[std::size_t((c.b * 6 + v) * 3 + k)];
                EXPECT_NEAR(na * (1.0f - c.t) + nb * c.t, normals[std::size_t(3 * v + k)], 1e-6f);
            }
        }
    }
}

// A figure whose legs rise between their two frames and whose torso holds a green weapon
// at "tag_weapon", to the right of the legs' "tag_torso".
TEST_F(CharacterDisplayTest, TheFigureShowsItsBlendedFramesAndHoldsTheModelAtTagWeapon)
{
    OpenWindow();
    const md3::SModel torso = Mesh(1, {}, {{md3::TagFromWorld("tag_weapon", {0, 0, 1.5f})}});
    auto figure = Player("mover", Mesh(1, {}), torso, Box(Texture("red", 0xff0000), 2, 1.0f, 0.5f, {"tag_torso"}));
    auto gun = Weapon("held", Box(Texture("green", 0x00ff00), 1, 0.4f, 0.0f));

    // The legs' front face is 4.5 ahead with its top edge at 0.5 + lift; the gun's front face
    // is 4.8 ahead, 1.5 to the right, with its top edge at 0.5 (tag_torso) + 0.2 + lift.
    const unsigned legs = kWidth / 2, held = unsigned(Column(4.8f, 1.5f));
    struct SCase
    {
        CMD3FrameState state;
        float lift;
    };
    const SCase cases[] = {
        {{"lower", 0, 0, 0.0f}, 0.0f},   {{"lower", 1, 1, 0.0f}, 0.5f},  {{"lower", 0, 1, 0.5f}, 0.25f},
        {{"lower", 1, 0, 0.25f}, 0.375f}, {{"lower", 7, 99, 0.0f}, 0.5f},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.state.m_frame << " to " << c.state.m_nextFrame << " by "
                                          << c.state.m_lerp);
        BeginScene();
        figure->DrawAnimated(&c.state, 1, CVector3(5, 0, 0), kIdentity, gun.get());
        const SImage frame = ReadFrame();
        EXPECT_NEAR(Row(4.5f, 0.5f + c.lift), float(TopRow(frame, legs)), 1.5f);
        EXPECT_NEAR(Row(4.8f, 0.7f + c.lift), float(TopRow(frame, held)), 1.5f);
        const std::uint32_t body = frame.At(legs, unsigned(Row(4.5f, c.lift)));
        EXPECT_TRUE(Near(body, 255, 0, 0, 8)) << "the legs' texture: " << ColourText(body);
        const std::uint32_t weapon = frame.At(held, unsigned(Row(4.8f, 0.5f + c.lift)));
        EXPECT_TRUE(Near(weapon, 0, 255, 0, 8)) << "the held model's texture: " << ColourText(weapon);
    }

    // Without a held model the tag_weapon matrix is applied and nothing is drawn there.
    BeginScene();
    figure->DrawAnimated(nullptr, 0, CVector3(5, 0, 0), kIdentity, nullptr);
    const SImage empty = ReadFrame();
    EXPECT_NEAR(Row(4.5f, 0.5f), float(TopRow(empty, legs)), 1.5f);
    EXPECT_EQ(0, CountNotSky(empty, unsigned(Column(4.5f, 0.9f)), 0, kWidth, kHeight));
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());

    // The pose is frame 0 of every part; the rotation turns the whole figure, held model and all.
    BeginScene();
    figure->DrawAnimated(nullptr, 0, CVector3(5, 0, 0), kIdentity, gun.get());
    const SImage still = ReadFrame();
    BeginScene();
    const auto console = Console([&] { figure->DrawPose(CVector3(5, 0, 0), kIdentity, gun.get()); });
    EXPECT_TRUE(still.rgba == ReadFrame().rgba) << "the pose differs from frame 0";
    EXPECT_EQ(std::vector<std::string>{"Drawing at (5, 0, 0)"}, console);
    BeginScene();
    Console([&] { figure->DrawPose(CVector3(5, 0, 0), CQuaternion::FromAxisAngle(CVector3(1, 0, 0), 3.14159265f),
                                   gun.get()); });
    const SImage turned = ReadFrame();
    EXPECT_EQ(0, CountNotSky(turned, held - 4, 0, held + 5, kHeight)) << "upside down, the gun is on the left";
    const unsigned mirrored = unsigned(Column(4.8f, -1.5f));
    EXPECT_TRUE(Near(turned.At(mirrored, unsigned(Row(4.8f, -0.5f))), 0, 255, 0, 8))
        << ColourText(turned.At(mirrored, unsigned(Row(4.8f, -0.5f))));
}

// The tag frame is the tag's axis rows as the matrix's columns: a torso hung at a
// tag_torso turned a quarter about X holds its gun (1.5 to its right) 1.5 below instead.
// Half-way between an unturned and a turned frame the rows are blended, not renormalised,
// so the gun sits half-way along the straight line between the two places.
TEST_F(CharacterDisplayTest, TagAxesTurnWhatHangsAtThemAndBlendLinearly)
{
    OpenWindow();
    const std::array<md3::SVec3, 3> turned = {md3::SVec3{1, 0, 0}, md3::SVec3{0, 0, 1}, md3::SVec3{0, -1, 0}};
    md3::SModel legs = Box(Texture("red", 0xff0000), 2, 1.0f, 0.0f);
    legs.tags = {{md3::TagFromWorld("tag_torso", {0, 0.5f, 0})}, {md3::TagFromWorld("tag_torso", {0, 0.5f, 0}, turned)}};
    const md3::SModel torso = Mesh(1, {}, {{md3::TagFromWorld("tag_weapon", {0, 0, 1.5f})}});
    auto figure = Player("turner", Mesh(1, {}), torso, legs);
    auto gun = Weapon("turned", Box(Texture("green", 0x00ff00), 1, 0.4f, 0.0f));

    struct SCase
    {
        CMD3FrameState state;
        float up, side; // where the gun's centre is
    };
    const SCase cases[] = {
        {{"lower", 0, 0, 0.0f}, 0.5f, 1.5f},
        {{"lower", 1, 1, 0.0f}, -1.0f, 0.0f},
        {{"lower", 0, 1, 0.5f}, -0.25f, 0.75f},
    };
    SImage frame;
    for (const SCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.state.m_frame << " to " << c.state.m_nextFrame << " by "
                                          << c.state.m_lerp);
        BeginScene();
        figure->DrawAnimated(&c.state, 1, CVector3(5, 0, 0), kIdentity, gun.get());
        frame = ReadFrame();
        const unsigned x = unsigned(Column(4.8f, c.side)), y = unsigned(Row(4.8f, c.up));
        EXPECT_TRUE(Near(frame.At(x, y), 0, 255, 0, 8)) << ColourText(frame.At(x, y));
    }
    // Renormalised rows would have put the half-way gun 0.44 further out along the same
    // line, beyond its half-diagonal of 0.2.
    const float out = 1.5f * std::sqrt(0.5f);
    const unsigned x = unsigned(Column(4.8f, out)), y = unsigned(Row(4.8f, 0.5f - out));
    EXPECT_TRUE(IsSky(frame.At(x, y))) << ColourText(frame.At(x, y));
}

// A weapon draws its normal mesh at the position given and never turns it.
TEST_F(CharacterDisplayTest, AWeaponIgnoresTheRotationItIsDrawnWith)
{
    OpenWindow();
    auto gun = Weapon("spinner", Box(Texture("blue", 0x0000ff), 1, 1.0f, 0.0f));
    const CQuaternion rolled = CQuaternion::FromAxisAngle(CVector3(1, 0, 0), 0.785398f);

    BeginScene();
    gun->Draw(CVector3(5, 0, 0), kIdentity);
    const SImage square = ReadFrame();
    BeginScene();
    gun->Draw(CVector3(5, 0, 0), rolled);
    const SImage drawn = ReadFrame();
    BeginScene();
    Console([&] { gun->DrawPose(CVector3(5, 0, 0), rolled, nullptr); });
    const SImage posed = ReadFrame();

    // Square: the face's corner at (0.45, 0.45) is blue, the point 0.65 straight up is sky.
    const unsigned cx = unsigned(Column(4.5f, 0.45f)), cy = unsigned(Row(4.5f, 0.45f));
    const unsigned ux = kWidth / 2, uy = unsigned(Row(4.5f, 0.65f));
    EXPECT_TRUE(Near(square.At(cx, cy), 0, 0, 255, 8)) << ColourText(square.At(cx, cy));
    EXPECT_TRUE(IsSky(square.At(ux, uy))) << ColourText(square.At(ux, uy));
    EXPECT_TRUE(square.rgba == drawn.rgba) << "Draw turned the weapon";
    // Rolled by 45 degrees, as the pose draws it: a diamond.
    EXPECT_TRUE(IsSky(posed.At(cx, cy))) << ColourText(posed.At(cx, cy));
    EXPECT_TRUE(Near(posed.At(ux, uy), 0, 0, 255, 8)) << ColourText(posed.At(ux, uy));

    // A weapon has no legs to animate.
    BeginScene();
    const CMD3FrameState state{"normal", 0, 0, 0.0f};
    gun->DrawAnimated(&state, 1, CVector3(5, 0, 0), kIdentity, nullptr);
    const SImage animated = ReadFrame();
    EXPECT_EQ(0, CountNotSky(animated, 0, 0, kWidth, kHeight));
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

// A plain model whose mesh is an MD3 holds every frame but shows the first one.
TEST_F(CharacterDisplayTest, ADefinitionWithAnMD3MeshDrawsItsFirstFrame)
{
    OpenWindow();
    test::WriteFile("data/models/crate.md3", md3::WriteModel(Box(Texture("red", 0xff0000), 3, 1.0f, 2.0f)));
    test::WriteFile("data/crate.ozm", "<model file=\"models/crate.md3\"/>");
    CModel crate;
    Console([&] { EXPECT_EQ(0, crate.Load("crate.ozm")); });
    ASSERT_EQ(1u, crate.GetSubgroups().size());
    EXPECT_EQ(24 * 3, crate.GetSubgroups()[0]->m_vertexCount);

    BeginScene();
    crate.Draw(CVector3(5, 0, 0), kIdentity);
    const SImage frame = ReadFrame();
    EXPECT_NEAR(Row(4.5f, 0.5f), float(TopRow(frame, kWidth / 2)), 1.5f);
    EXPECT_NEAR(Row(4.5f, -0.5f), float(BottomRow(frame, kWidth / 2)), 1.5f);
    EXPECT_TRUE(Near(frame.At(kWidth / 2, kHeight / 2), 255, 0, 0, 8)) << ColourText(frame.At(kWidth / 2, kHeight / 2));
    EXPECT_EQ(0, CountNotSky(frame, 0, 0, kWidth, unsigned(Row(4.5f, 0.5f)) - 2)) << "later frames are not drawn";
}

} // namespace

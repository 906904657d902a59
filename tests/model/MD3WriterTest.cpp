// The MD3 writer as the demo game and the character tests use it: what it describes in
// world units must come back from the engine's loader as described.

#include "model/MD3Fixture.h"

#include "AnimationConfig.h"
#include "BoxModel.h"
#include "MD3Writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using test::HasLine;

class MD3WriterTest : public test::CMD3Test
{
};

// Reads three consecutive floats starting at 3 * vertex, so the array must hold at least 3 *
// vertex + 3 of them. Nothing here checks the bound, which is why the tests assert the counts
// before they index.
CVector3 At(const float* array, int vertex)
{
    return {array[3 * vertex], array[3 * vertex + 1], array[3 * vertex + 2]};
}

TEST_F(MD3WriterTest, ABoxComesBackAsAClosedOutwardFacingCubeWithItsTagsOnEveryFrame)
{
    // Size 2 puts the sides one unit from the centre. The lift raises the centre by 0.25 per
    // frame, to y = 0, 0.25 and 0.5, so a loader that mixed up frames would return a visibly wrong
    // height.
    md3::SBoxOptions options;
    options.frames = 3;
    options.size = 2.0f;
    options.liftPerFrame = 0.25f;
    options.tags = {"tag_torso", "tag_weapon"};
    options.name = "crate";
    test::WriteFile("crate.md3", md3::WriteModel(md3::MakeBox(options)));
    std::vector<std::string> console;
    const auto loader = Load("crate.md3", &console);
    ASSERT_NE(nullptr, loader);
    EXPECT_TRUE(HasLine(console, "MD3 name = crate version = 15"));
    EXPECT_TRUE(HasLine(console, "Shader name: textures/box.tga"));
    ASSERT_EQ(1, loader->GetSubgroupCount());
    EXPECT_EQ(3, loader->GetFrameCount());
    // Six faces with four corners of their own make 24 vertices per frame, since a corner shared
    // by three faces would need three normals. Three frames give 72 vertices, while the 36 indices
    // (6 faces, 2 triangles, 3 corners) are stored once.
    ASSERT_EQ(24, loader->GetFrameVertexCount(0));
    ASSERT_EQ(72, loader->GetVertexCount(0));
    ASSERT_EQ(36, loader->GetIndexCount(0));

    const float* positions = loader->GetVertices(0);
    const float* normals = loader->GetNormals(0);
    const float* st = loader->GetTexCoords(0);
    const std::uint32_t* indices = loader->GetIndices(0);
    // MD3 keeps positions as whole file units, so one unit's size in world space is the tolerance
    // for a coordinate that was rounded on the way out.
    const float grid = 1.0f / md3::kFileUnitsPerWorldUnit;
    for (int f = 0; f < 3; ++f) {
        SCOPED_TRACE(::testing::Message() << "frame " << f);
        const CVector3 centre(0, 0.25f * f, 0);
        for (int v = 0; v < 24; ++v) {
            // Frames lie one after another in the arrays: vertex v of frame f is at f * 24 + v.
            // Taking the frame's centre away leaves the same cube to compare on all three frames.
            const CVector3 p = At(positions, f * 24 + v) - centre;
            EXPECT_NEAR(1.0f, std::fabs(p.x), grid) << v;
            EXPECT_NEAR(1.0f, std::fabs(p.y), grid) << v;
            EXPECT_NEAR(1.0f, std::fabs(p.z), grid) << v;
            // Each face's normal points out of the face's centre, and so along one axis.
            const CVector3 n = At(normals, f * 24 + v);
            EXPECT_NEAR(1.0f, n.Length(), 1e-3f) << v;
            // The integer division rounds v down to the first corner of its face: v = 6 gives 4.
            // Corners 0 and 2 of a face are diagonal, so their midpoint is the face's centre, one
            // unit from the cube's centre, and its dot product with the normal is close to 1.
            const int corner = f * 24 + v / 4 * 4;
            const CVector3 faceCentre = (At(positions, corner) + At(positions, corner + 2)) * 0.5f - centre;
            EXPECT_GT(n.Dot(faceCentre), 0.99f) << v;
        }
        for (int k = 0; k < 36; k += 3) {
            // The indices count within a single frame, so the frame's offset is added to reach
            // that frame's copy of the vertices.
            const CVector3 a = At(positions, f * 24 + static_cast<int>(indices[k]));
            const CVector3 b = At(positions, f * 24 + static_cast<int>(indices[k + 1]));
            const CVector3 c = At(positions, f * 24 + static_cast<int>(indices[k + 2]));
            // Counter-clockwise seen from outside, as OpenGL's front faces are.
            EXPECT_GT((b - a).Cross(c - a).Dot(a - centre), 0.0f) << "triangle " << k / 3;
        }

        // The tag count is per frame, but names, origins and axes are numbered through all the
        // frames: tag 1 of frame 2 is number 5.
        ASSERT_EQ(2, loader->GetTagCount());
        EXPECT_EQ("tag_torso", loader->GetTagName(f * 2));
        EXPECT_EQ("tag_weapon", loader->GetTagName(f * 2 + 1));
        const CVector3 torso = loader->GetTagOrigin(f * 2), weapon = loader->GetTagOrigin(f * 2 + 1);
        EXPECT_FLOAT_EQ(0.0f, torso.x);
        // The torso tag sits on top of the box, half its size above the centre: 1, 1.25 and 1.5
        // over the three frames.
        EXPECT_FLOAT_EQ(1.0f + 0.25f * f, torso.y);
        EXPECT_FLOAT_EQ(0.0f, torso.z);
        EXPECT_FLOAT_EQ(1.0f, weapon.x);
        EXPECT_FLOAT_EQ(0.25f * f, weapon.y);
        EXPECT_FLOAT_EQ(0.0f, weapon.z);
        const CVector3* axes = loader->GetTagAxes(f * 2);
        EXPECT_EQ(CVector3(1, 0, 0), axes[0]);
        EXPECT_EQ(CVector3(0, 1, 0), axes[1]);
        EXPECT_EQ(CVector3(0, 0, 1), axes[2]);
    }
    // Each face shows the whole texture once.
    for (int face = 0; face < 6; ++face) {
        // Lows start at 1 and highs at 0, so corners have to pull them to the opposite ends; a
        // face using half the texture would leave one of them short.
        float lowS = 1, highS = 0, lowT = 1, highT = 0;
        for (int v = face * 4; v < face * 4 + 4; ++v) {
            lowS = std::min(lowS, st[2 * v]);
            highS = std::max(highS, st[2 * v]);
            lowT = std::min(lowT, st[2 * v + 1]);
            highT = std::max(highT, st[2 * v + 1]);
        }
        EXPECT_EQ(0.0f, lowS);
        EXPECT_EQ(1.0f, highS);
        EXPECT_EQ(0.0f, lowT);
        EXPECT_EQ(1.0f, highT);
    }
}

TEST_F(MD3WriterTest, EncodedNormalsDecodeCloseToTheirDirection)
{
    // Every direction of a 5 x 5 x 5 grid around the origin, poles and the seam of the
    // longitude (negative y) among them.
    std::vector<CVector3> directions;
    // The 125 grid points less the origin, which has no direction to normalize, leave 124
    // directions. Some repeat, such as (1, 0, 0) and (2, 0, 0), which does no harm.
    for (int x = -2; x <= 2; ++x)
        for (int y = -2; y <= 2; ++y)
            for (int z = -2; z <= 2; ++z)
                if (x || y || z)
                    directions.push_back(CVector3(float(x), float(y), float(z)).Normalized());
    md3::SSurface surface;
    surface.name = "normals";
    std::vector<md3::SVertex> frame;
    // The position is the unit direction itself, but the normal is passed three times as long: the
    // encoded angles must depend on its direction alone.
    for (const CVector3& d : directions)
        frame.push_back(md3::VertexFromWorld({d.x, d.y, d.z}, {d.x * 3, d.y * 3, d.z * 3}));
    surface.frames = {frame};
    md3::SModel model;
    model.surfaces = {surface};
    const auto loader = WriteAndLoad("normals.md3", model);
    ASSERT_NE(nullptr, loader);
    ASSERT_EQ(static_cast<int>(directions.size()), loader->GetVertexCount(0));
    for (std::size_t i = 0; i < directions.size(); ++i) {
        const CVector3& d = directions[i];
        const CVector3 n = At(loader->GetNormals(0), static_cast<int>(i));
        const CVector3 p = At(loader->GetVertices(0), static_cast<int>(i));
        // One byte step is 2 * pi / 255 radians; the nearest one is at most half a step off in
        // each angle.
        EXPECT_GT(n.Dot(d), std::cos(0.025f)) << d.x << ", " << d.y << ", " << d.z;
        // Rounding may be off on all three axes at once; half a unit on each adds up to about 0.87
        // units of distance, still within the one allowed.
        EXPECT_NEAR(0.0f, std::sqrt(p.DistanceSquared(d)), 1.0f / md3::kFileUnitsPerWorldUnit)
            << d.x << ", " << d.y << ", " << d.z;
    }
}

TEST_F(MD3WriterTest, TheStandardAnimationFileIsReadAsTwentyFiveAnimationsWithItsOptionalLines)
{
    md3::SAnimationConfig config;
    config.sex = "f";
    config.headOffset = "0 0 0";
    config.footsteps = "energy";
    config.animations = md3::StandardAnimations(12, 20);
    const std::string text = md3::WriteAnimationConfig(config);
    // Position 0 pins these lines to the very start of the text and to this order, not merely to
    // being somewhere in it.
    EXPECT_EQ(0u, text.find("// animation config file\nsex f\nheadoffset 0 0 0\nfootsteps energy\n")) << text;
    EXPECT_NE(std::string::npos, text.find("0\t12\t0\t20\t\t// BOTH_DEATH1\n")) << text;
    EXPECT_NE(std::string::npos, text.find("0\t12\t12\t20\t\t// LEGS_TURN\n")) << text;

    // The configuration goes next to the model and has to be on disk before the load, because the
    // loader reads the animations while it loads the model.
    test::WriteFile("models/players/box/animation.cfg", text);
    md3::SBoxOptions box;
    box.frames = 12;
    test::WriteFile("models/players/box/lower.md3", md3::WriteModel(md3::MakeBox(box)));
    std::vector<std::string> console;
    const auto loader = Load("models/players/box/lower.md3", &console);
    ASSERT_NE(nullptr, loader);
    EXPECT_FALSE(HasLine(console, "Unable to load animations!"));
    ASSERT_EQ(25u, loader->GetAnimations().size());
    for (int a = 0; a < 25; ++a) {
        SCOPED_TRACE(a);
        EXPECT_EQ(0, loader->GetAnimationFirstFrame(a));
        EXPECT_EQ(12, loader->GetAnimationNumFrames(a));
        // The first six animations play once and have no looping frames; the others loop over all
        // twelve.
        EXPECT_EQ(a < 6 ? 0 : 12, loader->GetAnimationLoopingFrames(a));
        EXPECT_EQ(20, loader->GetAnimationFps(a));
    }
}

} // namespace

/*
 * Checks an MD3 model loader end to end: the tests describe a model in memory, serialise it to
 * real file bytes, load those through the engine's file system and compare the resulting arrays,
 * tags, animations and console text with hand-worked values. Well-formed files come first and
 * mostly check values, such as the axis swap, the scale and the rebasing of leg animations. The
 * damaged files that follow are made by patching or cutting good bytes at positions the writer
 * reports in its layout, and must end either in a refusal with a reason or in a usable model.
 * Console output is captured as lines, so message wording is part of what is tested.
 */
#include "model/MD3Fixture.h"

#include "AnimationConfig.h"
#include "MD3Format.h"
#include "MD3Writer.h"
#include "model/ModelLoader_MD3.h"
#include "support/ZipWriter.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using test::Console;
using test::HasLine;
using test::HasLineStartingWith;
using test::Joined;
using test::Vertex;

// Adds nothing to the shared fixture; it gives the tests of well-formed files a suite name of
// their own, separate from the damaged-file suite.
class MD3LoaderTest : public test::CMD3Test
{
};

// Reads three consecutive floats, so the pointer must be non-null and have three elements left.
// The checks are EXPECTs, so a failure still reports the other components. EXPECT_FLOAT_EQ allows
// a few units in the last place, which absorbs the rounding of expected values that are computed
// in a different order.
void ExpectVector(const float* actual, float x, float y, float z)
{
    EXPECT_FLOAT_EQ(x, actual[0]);
    EXPECT_FLOAT_EQ(y, actual[1]);
    EXPECT_FLOAT_EQ(z, actual[2]);
}

// Copies the members into an array by name, so the comparison does not depend on how CVector3 is
// laid out in memory.
void ExpectVector(const CVector3& actual, float x, float y, float z)
{
    const float a[3] = {actual.x, actual.y, actual.z};
    ExpectVector(a, x, y, z);
}

// The decoded normal of bytes (i, j) as the classic table defines it.
CVector3 TableNormal(int i, int j)
{
    // A byte of 255 gives 510 * 3.14159 / 255 = 6.28318, just short of a full turn, so its sine is
    // a residue of about -5e-6 rather than zero. The comparison is relative to the size of the
    // value, so such residues match only if both sides use the same digits of pi; a more exact
    // constant here would fail the (255, 255) case.
    const float a = static_cast<float>(2 * i) * 3.14159f / 255.0f;
    const float b = static_cast<float>(2 * j) * 3.14159f / 255.0f;
    return {std::sin(a) * std::cos(b), std::sin(a) * std::sin(b), std::cos(a)};
}

// One surface with two frames of three vertices goes through the whole conversion. Its values are
// chosen so that swapped axes, a mixed-up frame or a changed texture coordinate show up as a wrong
// number.
TEST_F(MD3LoaderTest, VerticesAreScaledOntoEngineAxesWithTableNormalsAndStoredTexCoords)
{
    md3::SSurface surface;
    surface.name = "skin";
    // The last two arguments of each vertex are the normal bytes. The second vertex holds both
    // ends of the 16-bit range, 32767 and -32768, to show that the scaling neither wraps nor
    // clips.
    surface.frames = {
        {Vertex(64, 128, 192, 0, 0), Vertex(-64, 32767, -32768, 64, 0), Vertex(0, 0, 0, 32, 64)},
        {Vertex(128, 0, 0, 255, 255), Vertex(1, 2, 3, 200, 17), Vertex(0, 0, 64, 128, 0)},
    };
    // Values outside 0 to 1 are included on purpose: they must come through unwrapped.
    surface.texCoords = {{0.25f, 0.75f}, {1.5f, -2.0f}, {0.0f, 1.0f}};
    // The second triangle names vertex 1 twice. It has no area, but the loader is expected to keep
    // it, so the index count stays at 2 * 3 = 6.
    surface.triangles = {{2, 0, 1}, {1, 1, 0}};
    md3::SModel model;
    model.surfaces = {surface};
    const auto loader = WriteAndLoad("skin.md3", model);
    ASSERT_NE(nullptr, loader);
    ASSERT_EQ(1, loader->GetSubgroupCount());
    EXPECT_EQ("skin", loader->GetSubgroupName(0));
    // The vertex count covers all frames, 2 * 3 = 6, while the frame vertex count covers one.
    // Confusing the two would make callers step by the wrong amount between frames.
    EXPECT_EQ(6, loader->GetVertexCount(0));
    EXPECT_EQ(3, loader->GetFrameVertexCount(0));

    // (x, y, z) in the file is (x, z, y) / 64 * 0.05 in the engine.
    const float* p = loader->GetVertices(0);
    ExpectVector(p + 0, 0.05f, 0.15f, 0.1f);
    // The stored z of -32768 becomes y: -32768 / 64 * 0.05 = -25.6. The stored y of 32767 becomes
    // z: 511.984375 * 0.05 = 25.59921875. The second frame starts at float 9, after three vertices
    // of three floats.
    ExpectVector(p + 3, -0.05f, -25.6f, 25.59921875f);
    ExpectVector(p + 6, 0.0f, 0.0f, 0.0f);
    ExpectVector(p + 9, 0.1f, 0.0f, 0.0f);
    ExpectVector(p + 12, 0.00078125f, 0.00234375f, 0.0015625f);
    ExpectVector(p + 15, 0.0f, 0.05f, 0.0f);

    // Normals are expected with the table's components in their own order: unlike the positions,
    // the second and third are not swapped.
    const float* n = loader->GetNormals(0);
    ExpectVector(n + 0, 0.0f, 0.0f, 1.0f);
    // Vertex 1 has bytes (64, 0), so the first angle is 2 * 64 * 3.14159 / 255 and the second is
    // 0, which leaves the sine in x, nothing in y and the cosine in z.
    const float a = 128 * 3.14159f / 255.0f;
    ExpectVector(n + 3, std::sin(a), 0.0f, std::cos(a));
    // The vertex numbers run on across frames, so 3 to 5 are the three vertices of the second
    // frame. Vertices 0 and 1 are already checked above with written-out values.
    const struct
    {
        int vertex, i, j;
    } normals[] = {{2, 32, 64}, {3, 255, 255}, {4, 200, 17}, {5, 128, 0}};
    for (const auto& c : normals) {
        SCOPED_TRACE(::testing::Message() << "bytes " << c.i << ", " << c.j);
        const CVector3 expected = TableNormal(c.i, c.j);
        ExpectVector(n + 3 * c.vertex, expected.x, expected.y, expected.z);
    }

    // Texture coordinates are shared by the frames: three pairs for the surface, not three per
    // frame, and the second value of a pair is not flipped.
    const float* st = loader->GetTexCoords(0);
    const float texCoords[] = {0.25f, 0.75f, 1.5f, -2.0f, 0.0f, 1.0f};
    for (int k = 0; k < 6; ++k)
        EXPECT_FLOAT_EQ(texCoords[k], st[k]) << k;

    ASSERT_EQ(6, loader->GetIndexCount(0));
    const std::vector<std::uint32_t> indices(loader->GetIndices(0), loader->GetIndices(0) + 6);
    EXPECT_EQ((std::vector<std::uint32_t>{2, 0, 1, 1, 1, 0}), indices);
}

// Tags lie in one flat array, frame after frame, so tag t of frame f is at f * tagCount + t.
// Origins are swapped and scaled like vertices, but without the division by 64, and the axes are
// left as stored.
TEST_F(MD3LoaderTest, TagsAreFrameMajorWithOriginsOnEngineAxesAndAxesAsStored)
{
    md3::SModel model;
    for (int f = 0; f < 3; ++f) {
        md3::STag torso;
        torso.name = "tag_torso";
        // The x value changes with the frame and y differs from z, so reading the wrong frame or
        // missing the axis swap gives a different origin. For frame 1, (21, 40, 60) becomes (1.05,
        // 3, 2).
        torso.origin = {20.0f + f, 40, 60};
        torso.axes = {md3::SVec3{0, 1, 0}, md3::SVec3{-1, 0, 0}, md3::SVec3{0.5f, 0.25f, f * 1.0f}};
        md3::STag head;
        head.name = "tag_head";
        head.origin = {0, -20.0f * f, 0};
        model.tags.push_back({torso, head});
    }
    model.surfaces = {test::NumberedSurface("body", 3, 3)};
    const auto loader = WriteAndLoad("tags.md3", model);
    ASSERT_NE(nullptr, loader);
    EXPECT_EQ(3, loader->GetFrameCount());
    EXPECT_EQ(2, loader->GetTagCount());

    for (int f = 0; f < 3; ++f) {
        SCOPED_TRACE(::testing::Message() << "frame " << f);
        // With two tags per frame, frame 2 has its torso at index 4 and its head at index 5.
        const int torso = f * 2, head = f * 2 + 1;
        EXPECT_EQ("tag_torso", loader->GetTagName(torso));
        EXPECT_EQ("tag_head", loader->GetTagName(head));
        // (x, y, z) in the file is (x, z, y) * 0.05 in the engine.
        ExpectVector(loader->GetTagOrigin(torso), (20.0f + f) * 0.05f, 3.0f, 2.0f);
        ExpectVector(loader->GetTagOrigin(head), 0.0f, 0.0f, -1.0f * f);
        const CVector3* axes = loader->GetTagAxes(torso);
        ASSERT_NE(nullptr, axes);
        ExpectVector(axes[0], 0, 1, 0);
        ExpectVector(axes[1], -1, 0, 0);
        ExpectVector(axes[2], 0.5f, 0.25f, f * 1.0f);
    }
    // Index 6 is the first one past 3 frames * 2 tags. Out-of-range lookups must give an empty
    // name, a zero origin and null axes instead of reading outside the arrays.
    for (int k : {-1, 6, INT_MAX, INT_MIN}) {
        SCOPED_TRACE(k);
        EXPECT_EQ("", loader->GetTagName(k));
        ExpectVector(loader->GetTagOrigin(k), 0, 0, 0);
        EXPECT_EQ(nullptr, loader->GetTagAxes(k));
    }
}

TEST_F(MD3LoaderTest, SurfacesKeepFileOrderAndCountTheVerticesOfEveryFrame)
{
    md3::SModel model;
    // The surfaces differ in vertex count, so any mix-up of order or of a surface's stride changes
    // the numbers below.
    model.surfaces = {test::NumberedSurface("legs", 100, 20), test::NumberedSurface("belt", 6, 20)};
    const auto loader = WriteAndLoad("pair.md3", model);
    ASSERT_NE(nullptr, loader);
    ASSERT_EQ(2, loader->GetSubgroupCount());
    EXPECT_EQ("legs", loader->GetSubgroupName(0));
    EXPECT_EQ("belt", loader->GetSubgroupName(1));
    EXPECT_EQ(2000, loader->GetVertexCount(0));
    EXPECT_EQ(100, loader->GetFrameVertexCount(0));
    // 100 vertices give 33 whole triangles and so 99 indices. Indices refer to vertices within one
    // frame and are not repeated for the 20 frames.
    EXPECT_EQ(99, loader->GetIndexCount(0));
    EXPECT_EQ(120, loader->GetVertexCount(1));
    EXPECT_EQ(6, loader->GetFrameVertexCount(1));
    EXPECT_EQ(6, loader->GetIndexCount(1));

    const CMD3Surface* legs = loader->GetSurface(0);
    ASSERT_NE(nullptr, legs);
    // Positions and normals hold 2000 vertices of three floats each.
    EXPECT_EQ(6000u, legs->m_vertices.size());
    EXPECT_EQ(6000u, legs->m_normals.size());
    EXPECT_EQ(200u, legs->m_texCoords.size()); // one frame's worth
    EXPECT_EQ(20, legs->m_frameCount);
    // Frame f's vertices start at vertex f * 100: vertex 99 of frame 19 was stored at (19099, -99, 19).
    ExpectVector(loader->GetVertices(0) + 3 * (19 * 100 + 99), 19099 / 64.0f * 0.05f, 19 / 64.0f * 0.05f,
                 -99 / 64.0f * 0.05f);
    // The step between frames is the surface's own vertex count. Vertex 2 of frame 7 in the belt
    // is number 7 * 6 + 2 = 44 and was stored as (7002, -2, 7).
    ExpectVector(loader->GetVertices(1) + 3 * (7 * 6 + 2), 7002 / 64.0f * 0.05f, 7 / 64.0f * 0.05f,
                 -2 / 64.0f * 0.05f);

    // Index 2 is the first past the two surfaces. Each getter must answer with null, zero or an
    // empty string, so callers can probe an index without checking the range first.
    for (int i : {-1, 2, INT_MAX}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(nullptr, loader->GetSurface(i));
        EXPECT_EQ(nullptr, loader->GetVertices(i));
        EXPECT_EQ(nullptr, loader->GetNormals(i));
        EXPECT_EQ(nullptr, loader->GetTexCoords(i));
        EXPECT_EQ(nullptr, loader->GetIndices(i));
        EXPECT_EQ(nullptr, loader->GetSubgroupMaterial(i));
        EXPECT_EQ(0, loader->GetVertexCount(i));
        EXPECT_EQ(0, loader->GetFrameVertexCount(i));
        EXPECT_EQ(0, loader->GetIndexCount(i));
        EXPECT_EQ("", loader->GetSubgroupName(i));
    }
}

// Three surfaces cover a surface with two shader names, one whose single name is empty, and one
// left without names by this test. Both names of the first are reported on the console, but a
// material is requested just for the first.
TEST_F(MD3LoaderTest, TheFirstShaderOfASurfaceIsAskedForAsItsMaterial)
{
    test::WriteFile("textures/skin.tga", test::Tga(2, 2));
    md3::SSurface skinned = test::NumberedSurface("skinned", 3, 1);
    skinned.shaders = {"textures/skin.tga", "textures/spare.tga"};
    md3::SSurface bare = test::NumberedSurface("bare", 3, 1);
    bare.shaders = {""};
    md3::SModel model;
    model.surfaces = {skinned, bare, test::NumberedSurface("none", 3, 1)};
    std::vector<std::string> console;
    const auto loader = WriteAndLoad("shaded.md3", model, &console);
    ASSERT_NE(nullptr, loader);
    EXPECT_TRUE(HasLine(console, "Shader name: textures/skin.tga"));
    EXPECT_TRUE(HasLine(console, "Shader name: textures/spare.tga"));

    // Without a window the texture cannot be made, so the material stays null; the log shows
    // that the first name, and only it, was asked for.
    const std::string log = m_loading.LogBody();
    EXPECT_NE(std::string::npos, log.find("Loading material textures/skin.tga")) << log;
    EXPECT_EQ(std::string::npos, log.find("spare.tga")) << log;
    // The exact count shows that the one usable name is requested once, not once per surface or
    // once per listed shader.
    EXPECT_EQ(1u, std::count(console.begin(), console.end(), "Loading material textures/skin.tga"))
        << Joined(console);
    // An attempt to load the empty name would print the prefix with nothing after it, so this
    // exact line, trailing blank included, is what must be absent.
    for (const std::string& line : console)
        EXPECT_NE("Loading material ", line) << "an empty shader name must not be loaded";
}

// The order of the messages shows the order of the work: header, surfaces, index check, then the
// animation file in the model's own folder. That animation file does not exist here, and the model
// must still load.
TEST_F(MD3LoaderTest, ConsoleFollowsTheLoadStepByStep)
{
    md3::SModel model;
    model.name = "lower";
    // This matches the surface's two frames, which is why the conflicting-frames warning must be
    // absent at the end.
    model.frameCount = 2;
    md3::SSurface surface = test::NumberedSurface("legs", 4, 2);
    surface.shaders = {"skin.tga"};
    // The largest index used is 3, the last of the four vertices, which gives the figures in the
    // \"Max index\" line.
    surface.triangles = {{0, 3, 1}};
    model.surfaces = {surface};
    md3::SLayout layout;
    // The writer fills in the layout as it builds the bytes, so the expected end offset comes from
    // the file itself rather than from a hand-kept number.
    test::WriteFile("models/players/p/lower.md3", md3::WriteModel(model, &layout));
    std::vector<std::string> console;
    ASSERT_NE(nullptr, Load("models/players/p/lower.md3", &console));
    const std::string text = Joined(console);
    EXPECT_TRUE(test::InOrder(text, {"loading MD3: models/players/p/lower.md3\n",
                                     "filepath = models/players/p\n",
                                     "MD3 name = lower version = 15\n",
                                     "num frames = 2\n",
                                     "num_surfaces = 1\n",
                                     ("eof offset = " + std::to_string(layout.end) + "\n").c_str(),
                                     "shader_offset: 108\n",
                                     "Shader name: skin.tga\n",
                                     "surface name: legs\n",
                                     "Read 1 surfaces!\n",
                                     "Max index = 3 and numverts = 4\n",
                                     "Loading animation file models/players/p/animation.cfg\n",
                                     "Unable to open models/players/p/animation.cfg\n",
                                     "Unable to load animations!\n"}));
    EXPECT_FALSE(HasLine(console, "WARNING! Got conflicting number of frames inside MD3!"));
}

// The animation file mixes lines to ignore with 25 usable ones in several spellings. The load has
// to find exactly those 25, keep their order and then shift the legs.
TEST_F(MD3LoaderTest, AnimationLinesAreFilteredParsedAndTheLegsRebased)
{
    // The last of these lines is a real animation: it takes the place of entry 0 and also shows
    // that text after the fourth number is ignored. The lines before it have to be dropped,
    // including those that would give four numbers once their leading word was removed.
    std::vector<std::string> lines = {
        "// animation config file",
        "sex m",
        "headoffset 0 0 0",
        "footsteps boot",
        "sex 1 2 3 4",        // skipped for how it begins, whatever follows
        "footsteps 1 2 3 4",
        "headoffset 1 2 3 4",
        "//1 2 3 4",
        "",
        "12", // two characters
        "0 30 0 25 // comment",
    };
    std::vector<md3::SAnimation> animations = test::TwentyFiveAnimations();
    // Starts at 1 because animation 0 was already written above with a trailing comment. Odd
    // entries get the awkward spacing and even ones the plain form.
    for (std::size_t i = 1; i < animations.size(); ++i) {
        const md3::SAnimation& a = animations[i];
        // Tabs, runs of blanks, a plus sign and a trailing word all still give the four numbers.
        lines.push_back(i % 2 ? "\t" + std::to_string(a.firstFrame) + "\t" + std::to_string(a.numFrames) + "  " +
                                    std::to_string(a.loopingFrames) + " +" + std::to_string(a.fps) + " LEGS"
                              : std::to_string(a.firstFrame) + " " + std::to_string(a.numFrames) + " " +
                                    std::to_string(a.loopingFrames) + " " + std::to_string(a.fps));
    }
    test::WriteFile("models/players/p/animation.cfg", Joined(lines));
    // The mesh is empty but sits in the same folder as the animation file, which is how the loader
    // finds that file.
    test::WriteFile("models/players/p/upper.md3", md3::WriteModel(md3::SModel{}));
    std::vector<std::string> console;
    const auto loader = Load("models/players/p/upper.md3", &console);
    ASSERT_NE(nullptr, loader);
    EXPECT_EQ(25, std::count(console.begin(), console.end(), "Adding animation!")) << Joined(console);
    EXPECT_FALSE(HasLine(console, "Unable to load animations!"));
    // None of the lines above holds four integers where parsing starts; the filter drops them
    // before parsing, so no complaint is printed about them.
    EXPECT_FALSE(HasLineStartingWith(console, "models/players/p/animation.cfg: line")) << Joined(console);

    const std::vector<CMD3Animation>& read = loader->GetAnimations();
    ASSERT_EQ(25u, read.size());
    EXPECT_EQ(0, read[0].m_firstFrame);
    EXPECT_EQ(30, read[0].m_numFrames);
    EXPECT_EQ(0, read[0].m_loopingFrames);
    EXPECT_EQ(25, read[0].m_fps);
    for (int i = 1; i < 25; ++i) {
        SCOPED_TRACE(::testing::Message() << "animation " << i);
        // These are the values as written. For the first legs animation, 13, the file says 153 and
        // the loader must answer 153 - 63 = 90; the other three numbers are never shifted.
        const md3::SAnimation& a = animations[static_cast<std::size_t>(i)];
        // The legs (13 .. 24) move down by 153 - 90, the gap between the first legs and torso animations.
        EXPECT_EQ(i >= 13 ? a.firstFrame - 63 : a.firstFrame, loader->GetAnimationFirstFrame(i));
        EXPECT_EQ(a.numFrames, loader->GetAnimationNumFrames(i));
        EXPECT_EQ(a.loopingFrames, loader->GetAnimationLoopingFrames(i));
        EXPECT_EQ(a.fps, loader->GetAnimationFps(i));
    }
    // 25 is the first index past the list; outside it the getters give 0.
    for (int a : {-1, 25, INT_MIN}) {
        EXPECT_EQ(0, loader->GetAnimationFirstFrame(a));
        EXPECT_EQ(0, loader->GetAnimationNumFrames(a));
        EXPECT_EQ(0, loader->GetAnimationLoopingFrames(a));
        EXPECT_EQ(0, loader->GetAnimationFps(a));
    }
}

// LoadAnimations returns 0 only in the cases that end with exactly 25 animations. With another
// count it returns -1, keeps the entries it read and leaves their first frames unshifted.
TEST_F(MD3LoaderTest, AnimationFilesWithoutTwentyFiveUsableLinesKeepWhatTheyHadAndAreNotRebased)
{
    test::WriteFile("m.md3", md3::WriteModel(md3::SModel{}));
    // One loader serves all the cases, so the counts below also show that each call replaces the
    // previous list instead of adding to it.
    const auto loader = Load("m.md3");
    ASSERT_NE(nullptr, loader);

    auto lines = [](const std::vector<md3::SAnimation>& animations) {
        std::vector<std::string> out;
        for (const md3::SAnimation& a : animations)
            out.push_back(std::to_string(a.firstFrame) + " " + std::to_string(a.numFrames) + " " +
                          std::to_string(a.loopingFrames) + " " + std::to_string(a.fps));
        return out;
    };
    std::vector<std::string> twentyFour = lines(test::TwentyFiveAnimations());
    twentyFour.pop_back();
    std::vector<std::string> twentySix = lines(test::TwentyFiveAnimations());
    twentySix.push_back("1 1 1 1");
    std::vector<std::string> withBadLines = lines(test::TwentyFiveAnimations());
    withBadLines.insert(withBadLines.begin() + 3, {"1 2 3", "1 2 x 4", "99999999999 1 1 1", "1,2,3,4", "   "});
    std::vector<std::string> extremes = lines(test::TwentyFiveAnimations());
    // Entries 6 and 13 set the shift: 2147483647 - (-2147483648) = 4294967295. Entry 13 lands
    // exactly on INT_MIN, while entry 14, at -5, would fall far below it and has to stop there.
    // The subtraction therefore cannot be done in plain int.
    extremes[6] = "-2147483648 1 1 1";
    extremes[13] = "2147483647 1 1 1";
    extremes[14] = "-5 1 1 1";
    // Far more lines than the limit of 1000, to show that reading stops there with a message
    // instead of growing the list.
    const std::vector<std::string> thousands(5000, "1 2 3 4");

    const struct
    {
        const char* label;
        std::vector<std::string> lines;
        int result;
        std::size_t count;
        std::vector<std::string> console; // lines that must appear
        // Entries 13 and 14 tell whether the shift took place: 153 and 140 are the values as
        // written, 90 and 77 the shifted ones.
        int firstFrame13, firstFrame14;   // after loading, when there are that many
    } cases[] = {
        {"24 lines", twentyFour, -1, 24, {"Uh oh! size = 24"}, 153, 140},
        {"26 lines", twentySix, -1, 26, {"Uh oh! size = 26"}, 153, 140},
        {"lines that do not hold four integers are skipped",
         withBadLines,
         0,
         25,
         {"a.cfg: line 4 does not hold four integers; skipped", "a.cfg: line 5 does not hold four integers; skipped",
          "a.cfg: line 6 does not hold four integers; skipped", "a.cfg: line 7 does not hold four integers; skipped",
          "a.cfg: line 8 does not hold four integers; skipped"},
         90,
         77},
        // The gap is 2^32 - 1 frames: the rebased first frames stop at the ends of int.
        {"a rebase past what an int holds", extremes, 0, 25, {}, INT_MIN, INT_MIN},
        {"thousands of lines", thousands, -1, 1000,
         {"a.cfg: more than 1000 animations; the rest are ignored", "Uh oh! size = 1000"}, 1, 1},
        {"empty file", {}, -1, 0, {"Uh oh! size = 0"}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        test::WriteFile("a.cfg", Joined(c.lines));
        int result = 0;
        const std::vector<std::string> console = Console([&] { result = loader->LoadAnimations("a.cfg"); });
        EXPECT_EQ(c.result, result);
        EXPECT_EQ(c.count, loader->GetAnimations().size());
        for (const std::string& line : c.console)
            EXPECT_TRUE(HasLine(console, line)) << line << " missing from:\n" << Joined(console);
        // The empty case has no entries 13 and 14, so its two expected first frames are
        // placeholders that are not compared.
        if (c.count > 14) {
            EXPECT_EQ(c.firstFrame13, loader->GetAnimationFirstFrame(13));
            EXPECT_EQ(c.firstFrame14, loader->GetAnimationFirstFrame(14));
        }
    }

    int result = 0;
    std::vector<std::string> console = Console([&] { result = loader->LoadAnimations("missing.cfg"); });
    EXPECT_EQ(-1, result);
    EXPECT_TRUE(loader->GetAnimations().empty());
    EXPECT_TRUE(HasLine(console, "WARNING: Unable to open missing.cfg")) << Joined(console);

    // 2 << 20 is 2097152 newlines, twice the limit of 1048576 bytes, so the file has to be turned
    // down for its size before its lines matter.
    test::WriteFile("huge.cfg", std::string(2 << 20, '\n'));
    console = Console([&] { result = loader->LoadAnimations("huge.cfg"); });
    EXPECT_EQ(-1, result);
    EXPECT_TRUE(HasLine(console, "huge.cfg: the file is 2097152 bytes long; animation files over 1048576 bytes are "
                                 "not read"))
        << Joined(console);
}

TEST_F(MD3LoaderTest, ANameWithoutSlashLooksForAFolderOfThatName)
{
    // The mesh comes from data/, the animation file from a folder named like the mesh.
    test::WriteFile("data/box.md3", md3::WriteModel(md3::SModel{}));
    // The mesh has to live under data/ because a file and a folder cannot both be called box.md3
    // in the same place. The name has no slash, so the whole of it is taken as the folder.
    test::WriteFile("box.md3/animation.cfg", test::AnimationText(test::TwentyFiveAnimations()));
    std::vector<std::string> console;
    const auto loader = Load("box.md3", &console);
    ASSERT_NE(nullptr, loader);
    EXPECT_TRUE(HasLine(console, "filepath = box.md3"));
    EXPECT_TRUE(HasLine(console, "Loading animation file box.md3/animation.cfg"));
    EXPECT_EQ(25u, loader->GetAnimations().size());
}

// Both files are present just inside the archive, so a successful load shows that the mesh and its
// animation file are read through the mounted file system and not straight from disk.
TEST_F(MD3LoaderTest, LoadsFromAnArchiveMountedFromData)
{
    md3::SModel model;
    model.surfaces = {test::NumberedSurface("packed", 6, 2)};
    // Two frames with one tag each. TagFromWorld takes engine coordinates, so the origin read back
    // below is the same (0, 2, 0) given here, without a scale or an axis swap to work out.
    model.tags = {{md3::TagFromWorld("tag_torso", {0, 1, 0})}, {md3::TagFromWorld("tag_torso", {0, 2, 0})}};
    test::WriteZip("data/pak0.pk3", {{"models/players/z/lower.md3", md3::WriteModel(model)},
                                     {"models/players/z/animation.cfg",
                                      test::AnimationText(test::TwentyFiveAnimations())}});
    // The archive has to be there when the file system mounts data/.
    CFileSystem::Get().Shutdown();
    // Finds the path of the running test program through Linux's /proc, since Init wants an
    // application path. This ties the test to Linux.
    const std::string app = std::filesystem::read_symlink("/proc/self/exe").string();
    int started = -1;
    // Restarting inside Console keeps the start-up messages out of the test output; the captured
    // lines are dropped and just the return code is kept.
    Console([&] { started = CFileSystem::Get().Init(app.c_str()); });
    ASSERT_EQ(0, started);

    const auto loader = Load("models/players/z/lower.md3");
    ASSERT_NE(nullptr, loader);
    ASSERT_EQ(1, loader->GetSubgroupCount());
    EXPECT_EQ("packed", loader->GetSubgroupName(0));
    EXPECT_EQ(12, loader->GetVertexCount(0));
    ExpectVector(loader->GetTagOrigin(1), 0, 2, 0);
    EXPECT_EQ(25u, loader->GetAnimations().size());
    // The same shift from 153 to 90 as for a loose file, so the archived animation text was parsed
    // in full.
    EXPECT_EQ(90, loader->GetAnimationFirstFrame(13));
}

// Damaged files: each either refused (the constructor throws, Load gives -1 and leaves
// nothing behind, a console line names the file and the reason) or kept with a warning.
class MD3MalformedTest : public test::CMD3Test
{
};

using Damage = std::function<void(std::string& bytes, const md3::SLayout& at)>;

// Cuts the file at a position worked out from the layout when the damage is applied. The function
// is captured by value because the returned closure outlives this call.
Damage Truncate(std::function<std::size_t(const md3::SLayout&)> where)
{
    return [where](std::string& bytes, const md3::SLayout& at) { bytes.resize(where(at)); };
}

// The field is a byte offset from the start of the file, where the header begins, so it is patched
// without consulting the layout.
Damage Header(std::size_t field, std::int32_t value)
{
    return [=](std::string& bytes, const md3::SLayout&) { md3::PatchInt32(bytes, field, value); };
}

// The field is a byte offset within the surface, so the surface's start is added when the damage
// is applied. The number must be a valid index into the layout's surface parts.
Damage Surface(std::size_t number, std::size_t field, std::int32_t value)
{
    return [=](std::string& bytes, const md3::SLayout& at) {
        md3::PatchInt32(bytes, at.surfaceParts[number].start + field, value);
    };
}

// Each row damages one copy of the same good file and states the outcome: a reason if it must be
// refused, or a surface count and a warning if it must be kept. The rows also fix the order of the
// checks, because the first one that fails decides the message.
TEST_F(MD3MalformedTest, DamagedFilesAreRefusedWithTheirReasonOrKeptWithAWarning)
{
    // Two surfaces of 4 vertices and 2 frames, two tags per frame, one shader each.
    md3::SModel model;
    // Two frames with two tags each make the 4 tags named in the reasons below. The surfaces have
    // two frames as well, so the good file gives no cause for a frame-count warning.
    model.frameCount = 2;
    for (const char* name : {"first", "second"}) {
        md3::SSurface surface = test::NumberedSurface(name, 4, 2);
        surface.shaders = {""};
        surface.triangles = {{0, 1, 2}, {2, 3, 0}};
        model.surfaces.push_back(surface);
    }
    model.tags = {{md3::TagFromWorld("tag_a", {}), md3::TagFromWorld("tag_b", {})},
                  {md3::TagFromWorld("tag_a", {}), md3::TagFromWorld("tag_b", {})}};
    md3::SLayout layout;
    const std::string good = md3::WriteModel(model, &layout);
    // The table below indexes both surface parts, so carrying on with fewer would read outside the
    // vector.
    ASSERT_EQ(2u, layout.surfaceParts.size());
    const std::int32_t end = static_cast<std::int32_t>(layout.end);
    // Offsets inside a surface count from its start, so an offset of -second - 12 puts the second
    // surface's triangles at byte -12 of the file.
    const std::int32_t second = static_cast<std::int32_t>(layout.surfaceParts[1].start);
    // Distance from the start of the first surface to its vertices. Negated, it serves as an end
    // offset that would lead the walk over the surfaces backwards.
    const std::int32_t vertices0 =
        static_cast<std::int32_t>(layout.surfaceParts[0].vertices - layout.surfaceParts[0].start);
    namespace h = md3::header;
    namespace s = md3::surface;
    using L = const md3::SLayout&;

    // Several rows stop just inside a boundary. 112 * 3 + 50 leaves three whole tags and part of
    // the fourth, and 63 is one byte less than the 4 * 2 * 8 bytes of vertices. The triangle patch
    // at + 16 skips one 12-byte triangle and one index, so it changes the 3 in {2, 3, 0} to 4, the
    // first number past the last vertex.
    const struct
    {
        const char* label;
        Damage damage;
        // A null reason marks a row whose file must be kept. The text can end before numbers that
        // depend on the file's size, because just the start of the line is compared.
        const char* reason;    // refused: the console line is "bad.md3: " followed by text starting with this
        int surfaces = -1;     // kept: how many surfaces remain
        // Must be set in the rows without a reason, since it is passed on unchecked to the line
        // search.
        const char* warning = nullptr; // kept: a console line that must appear
    } cases[] = {
        // Cut short.
        {"empty file", Truncate([](L) { return 0; }), "the file is 0 bytes long, too short"},
        {"cut inside the header", Truncate([](L) { return 107; }), "the file is 107 bytes long, too short"},
        {"cut inside the frames", Truncate([](L at) { return at.frames + 60; }), "2 frames at offset 108 lie outside"},
        {"cut inside the tags", Truncate([](L at) { return at.tags + 112 * 3 + 50; }), "4 tags at offset"},
        {"cut where the surfaces begin", Truncate([](L at) { return at.surfaces; }), "surface 0 at offset"},
        {"cut inside a surface header", Truncate([](L at) { return at.surfaces + 40; }),
         "surface 0 header at offset"},
        {"cut inside the shaders", Truncate([](L at) { return at.surfaceParts[0].shaders + 10; }),
         "surface 0 shaders lie outside"},
        {"cut inside the triangles", Truncate([](L at) { return at.surfaceParts[0].triangles + 13; }),
         "surface 0 triangles lie outside"},
        {"cut inside the texture coordinates", Truncate([](L at) { return at.surfaceParts[0].texCoords + 8; }),
         "surface 0 texture coordinates lie outside"},
        {"cut inside the vertices", Truncate([](L at) { return at.surfaceParts[0].vertices + 63; }),
         "surface 0 vertices lie outside"},
        {"last byte missing", Truncate([](L at) { return at.end - 1; }), "surface 1 vertices lie outside"},
        // Offsets that point past the end or before the start.
        {"frames past the end", Header(h::kFramesOffset, end), "2 frames at offset"},
        {"tags past the end", Header(h::kTagsOffset, end + 4), "4 tags at offset"},
        {"surfaces past the end", Header(h::kSurfacesOffset, end), "surface 0 at offset"},
        {"negative frame offset", Header(h::kFramesOffset, -1), "2 frames at offset -1 lie outside"},
        {"negative tag offset", Header(h::kTagsOffset, -112), "4 tags at offset -112 lie outside"},
        {"negative surface offset", Header(h::kSurfacesOffset, -4), "surface 0 at offset -4 lies outside"},
        {"most negative surface offset", Header(h::kSurfacesOffset, INT_MIN), "surface 0 at offset"},
        {"triangles before the file", Surface(1, s::kTrianglesOffset, -second - 12),
         "surface 1 triangles lie outside"},
        {"vertices past the end", Surface(0, s::kVerticesOffset, INT_MAX), "surface 0 vertices lie outside"},
        {"texture coordinates past the end", Surface(1, s::kTexCoordsOffset, end), "surface 1 texture coordinates"},
        {"shaders before the surface and the file", Surface(0, s::kShadersOffset, INT_MIN),
         "surface 0 shaders lie outside"},
        // Counts no file of this size can hold.
        {"huge frame count", Header(h::kFrameCount, INT_MAX), "2147483647 frames at offset"},
        {"huge tag count", Header(h::kTagCount, INT_MAX), "4294967294 tags at offset"},
        {"tags without frames",
         [](std::string& bytes, L) {
             // With no frames, frames * tags is 0 and a check on that product alone would let any
             // tag count through. The expected reason names all 100000000 tags, so the count has
             // to be checked even then.
             md3::PatchInt32(bytes, h::kFrameCount, 0);
             md3::PatchInt32(bytes, h::kTagCount, 100000000);
         },
         "100000000 tags at offset"},
        {"huge surface count", Header(h::kSurfaceCount, INT_MAX), "surface 2 at offset"},
        {"huge surface frame count", Surface(0, s::kFrameCount, INT_MAX), "surface 0 vertices lie outside"},
        {"a billion vertices", Surface(1, s::kVertexCount, 1000000000), "surface 1 texture coordinates lie outside"},
        {"huge triangle count", Surface(0, s::kTriangleCount, INT_MAX), "surface 0 triangles lie outside"},
        {"huge shader count", Surface(1, s::kShaderCount, INT_MAX), "surface 1 shaders lie outside"},
        {"frames and vertices both huge",
         [=](std::string& bytes, L at) {
             // Multiplied together with the 8 bytes of a vertex, these counts pass what a signed
             // 64-bit integer holds. The texture coordinates depend on the vertex count alone and
             // are checked before the vertices, so the refusal comes there.
             md3::PatchInt32(bytes, at.surfaceParts[0].start + s::kFrameCount, INT_MAX);
             md3::PatchInt32(bytes, at.surfaceParts[0].start + s::kVertexCount, INT_MAX);
         },
         "surface 0 texture coordinates lie outside"},
        // Negative counts.
        {"negative frame count", Header(h::kFrameCount, -1), "negative frame count -1"},
        {"negative tag count", Header(h::kTagCount, -2), "negative tag count -2"},
        {"negative surface count", Header(h::kSurfaceCount, INT_MIN), "negative surface count -2147483648"},
        {"negative surface frame count", Surface(0, s::kFrameCount, -1), "surface 0 has a negative frame count (-1)"},
        {"negative shader count", Surface(1, s::kShaderCount, -3), "surface 1 has a negative shader count (-3)"},
        {"negative vertex count", Surface(0, s::kVertexCount, -4), "surface 0 has a negative vertex count (-4)"},
        {"negative triangle count", Surface(1, s::kTriangleCount, -5),
         "surface 1 has a negative triangle count (-5)"},
        // Triangles naming vertices the surface lacks.
        {"index equal to the vertex count",
         Surface(1, layout.surfaceParts[1].triangles - layout.surfaceParts[1].start + 16, 4),
         "surface 1 triangle 1 names vertex 4 of 4"},
        {"negative index", Surface(0, layout.surfaceParts[0].triangles - layout.surfaceParts[0].start, -1),
         "surface 0 triangle 0 names vertex -1 of 4"},
        {"fewer vertices than the triangles use", Surface(0, s::kVertexCount, 2),
         "surface 0 triangle 0 names vertex 2 of 2"},
        {"triangles without frames", Surface(1, s::kFrameCount, 0), "surface 1 has triangles but no frames"},
        // Surface chains that would not move forward.
        {"surface end offset 0", Surface(0, s::kEndOffset, 0), "surface 0 end offset 0 does not reach past"},
        {"negative surface end offset", Surface(0, s::kEndOffset, -vertices0), "surface 0 end offset"},
        {"surface end offset inside its header", Surface(1, s::kEndOffset, 4), "surface 1 end offset 4"},
        // Wrong idents: reported, and the file is used as far as it goes.
        {"wrong ident at the second surface", Surface(1, s::kIdent, 0x41414141), nullptr, 1,
         "Error! 1094795585 != 0x33504449!"},
        {"wrong ident at the first surface", Surface(0, s::kIdent, 0), nullptr, 0, "Error! 0 != 0x33504449!"},
        {"wrong header ident", Header(h::kIdent, 0x32504449), nullptr, 2,
         "bad.md3 is not a valid MD3! ID = 844121161"},
        {"a surface with fewer frames than the header", Surface(1, s::kFrameCount, 1), nullptr, 2,
         "WARNING! Got conflicting number of frames inside MD3!"},
        {"zero surfaces claimed", Header(h::kSurfaceCount, 0), nullptr, 0, "Read 0 surfaces!"},
    };

    // One loader that read the good file, so each refusal also shows Load emptying it.
    test::WriteFile("good.md3", good);
    const auto loader = Load("good.md3");
    ASSERT_NE(nullptr, loader);

    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh copy per row keeps damage from piling up and keeps the layout, which describes
        // the good bytes, valid for the patching.
        std::string bytes = good;
        c.damage(bytes, layout);
        test::WriteFile("bad.md3", bytes);

        int result = 0;
        const std::vector<std::string> console = Console([&] { result = loader->Load("bad.md3"); });
        if (c.reason) {
            EXPECT_EQ(-1, result);
            EXPECT_TRUE(HasLineStartingWith(console, std::string("bad.md3: ") + c.reason))
                << "bad.md3: " << c.reason << "... missing from:\n"
                << Joined(console);
            EXPECT_EQ(0, loader->GetSubgroupCount());
            EXPECT_EQ(0, loader->GetFrameCount());
            EXPECT_EQ(0, loader->GetTagCount());
            EXPECT_EQ("", loader->GetTagName(0));
            EXPECT_TRUE(loader->GetAnimations().empty());
            // The \"Read N surfaces!\" line belongs to a load that got through its surfaces, so a
            // refusal must come before it is printed.
            EXPECT_FALSE(HasLineStartingWith(console, "Read ")) << Joined(console);
        } else {
            EXPECT_EQ(0, result);
            EXPECT_EQ(c.surfaces, loader->GetSubgroupCount());
            EXPECT_TRUE(HasLine(console, c.warning)) << c.warning << " missing from:\n" << Joined(console);
        }
    }

    // A refused file makes the constructor throw, as the model manager expects.
    test::WriteFile("bad.md3", good.substr(0, 200));
    // The 200 bytes hold the 108-byte header and end inside the second 56-byte frame, which spans
    // bytes 164 to 220. The helper reports the failed construction as a null pointer.
    EXPECT_EQ(nullptr, Load("bad.md3"));
}

// Bounds checks on single surfaces are not enough: many small headers can point at the same data
// and make the loader allocate far more than the file's size. The loader therefore has to limit
// the surfaces' total too.
TEST_F(MD3MalformedTest, SurfacesSharingOneArrayCannotAskForMoreThanTheFileHolds)
{
    // One real surface of 50 vertices over 8 frames, then 20 surface headers that all point back
    // at its arrays: each lies inside the file, together they would be 21 times its data.
    md3::SModel model;
    model.surfaces.push_back(test::NumberedSurface("real", 50, 8));
    md3::SLayout layout;
    std::string bytes = md3::WriteModel(model, &layout);
    const std::size_t first = layout.surfaceParts[0].start;
    const std::string header = bytes.substr(first, md3::surface::kSize);
    for (int copy = 0; copy < 20; ++copy) {
        // Taken before the header is appended, so it is the position where this copy begins.
        const std::size_t start = bytes.size();
        bytes += header;
        for (std::size_t field : {md3::surface::kTrianglesOffset, md3::surface::kShadersOffset,
                                  md3::surface::kTexCoordsOffset, md3::surface::kVerticesOffset}) {
            // Offsets count from the surface that holds them, so each copy needs its own value to
            // reach the first surface's arrays. With an offset of 108, first = 164 and start =
            // 4000 the result is 108 + 164 - 4000 = -3728. The sum is unsigned and wraps, and the
            // cast brings back the negative number.
            const std::int32_t relative = test::ReadInt32(header, field);
            md3::PatchInt32(bytes, start + field, static_cast<std::int32_t>(relative + first - start));
        }
        // A copy is nothing but its header, so the next surface starts right behind it and the
        // walk still moves forward.
        md3::PatchInt32(bytes, start + md3::surface::kEndOffset, static_cast<std::int32_t>(md3::surface::kSize));
    }
    // The real surface plus 20 copies; without this the loader would not go on to the appended
    // headers.
    md3::PatchInt32(bytes, md3::header::kSurfaceCount, 21);
    std::vector<std::string> console;
    EXPECT_EQ(nullptr, WriteAndLoadBytes("shared.md3", bytes, &console));
    // The surface at which the total goes over the limit is left open; the message only has to
    // blame a range that starts at surface 0.
    EXPECT_TRUE(HasLineStartingWith(console, "shared.md3: surfaces 0 to ")) << Joined(console);

    // Two surfaces with their own arrays are of course fine.
    model.surfaces.push_back(test::NumberedSurface("second", 50, 8));
    EXPECT_NE(nullptr, WriteAndLoad("two.md3", model));
}

// Makes 500 damaged files from one good one. No particular outcome is expected of a round, only
// that a refusal gives a reason and that a kept model's counts, arrays and indices agree.
TEST_F(MD3MalformedTest, RandomlyDamagedFilesAreRefusedWithAReasonOrHoldOnlyUsableArrays)
{
    md3::SModel model;
    for (const char* name : {"a", "b", "c"}) {
        md3::SSurface surface = test::NumberedSurface(name, 6, 3);
        surface.shaders = {""};
        model.surfaces.push_back(surface);
    }
    model.tags = {{md3::TagFromWorld("t", {})}, {md3::TagFromWorld("t", {})}, {md3::TagFromWorld("t", {})}};
    const std::string good = md3::WriteModel(model);
    // The fixed seed makes a failing round repeatable. The sequence of mt19937 is laid down by the
    // standard, and plain remainders are used instead of the library's distributions, whose
    // results may differ between implementations.
    std::mt19937 rng(20240607);
    int kept = 0, refused = 0;
    for (int round = 0; round < 500; ++round) {
        std::string bytes = good;
        // Small numbers and offsets near the real ones reach the checks deep inside a surface;
        // random words and cuts reach the early ones.
        for (unsigned edit = 0, edits = 1 + rng() % 4; edit < edits && !bytes.empty(); ++edit) {
            // The loop condition stops once a cut has emptied the bytes, so this never divides by
            // zero.
            const std::size_t at = rng() % bytes.size();
            switch (rng() % 4) {
            case 0: bytes[at] = static_cast<char>(rng()); break;
            // Clearing the two low bits moves the position down to a multiple of four, for example
            // from 1030 to 1028, so that the patch replaces a whole aligned integer such as a
            // count or an offset.
            case 1: md3::PatchInt32(bytes, at & ~std::size_t{3}, static_cast<std::int32_t>(rng())); break;
            case 2:
                // Gives values from -256 to 255, small enough to pass for real counts and offsets.
                md3::PatchInt32(bytes, at & ~std::size_t{3}, static_cast<std::int32_t>(rng() % 512) - 256);
                break;
            // The position is below the current size, so this always shortens the file, possibly
            // to nothing.
            default: bytes.resize(at); break;
            }
        }
        SCOPED_TRACE(::testing::Message() << "round " << round);
        test::WriteFile("random.md3", bytes);
        std::vector<std::string> console;
        const auto loader = Load("random.md3", &console);
        if (!loader) {
            ++refused;
            // A refusal without a line naming the file would leave the user with no explanation,
            // so it fails the test.
            ASSERT_TRUE(HasLineStartingWith(console, "random.md3: ")) << Joined(console);
            continue;
        }
        ++kept;
        // A tag takes 112 bytes in the file, so the tags claimed can never need more than the file
        // holds. The product is formed in 64 bits because two large int counts could overflow.
        ASSERT_LE(std::int64_t{loader->GetFrameCount()} * loader->GetTagCount() * 112,
                  static_cast<std::int64_t>(bytes.size()));
        for (int i = 0; i < loader->GetSubgroupCount(); ++i) {
            const CMD3Surface* surface = loader->GetSurface(i);
            // These sizes are what callers rely on when they step through the raw pointers: three
            // floats per vertex over all frames for positions and normals, two per vertex of one
            // frame for texture coordinates.
            ASSERT_EQ(static_cast<std::size_t>(loader->GetVertexCount(i)) * 3, surface->m_vertices.size());
            ASSERT_EQ(surface->m_vertices.size(), surface->m_normals.size());
            ASSERT_EQ(static_cast<std::size_t>(loader->GetFrameVertexCount(i)) * 2, surface->m_texCoords.size());
            ASSERT_EQ(static_cast<std::size_t>(loader->GetIndexCount(i)), surface->m_indices.size());
            // Indices must stay within one frame, because the same list serves each frame. They
            // are unsigned, so a negative index that slipped through would show up here as a huge
            // one.
            for (std::uint32_t index : surface->m_indices)
                ASSERT_LT(index, static_cast<std::uint32_t>(loader->GetFrameVertexCount(i)));
        }
    }
    // Both outcomes were reached, so the rounds did test the checks and the conversion.
    EXPECT_GT(kept, 50);
    EXPECT_GT(refused, 50);
}

// When a surface disagrees with the header about the number of frames, its arrays follow the
// surface's own count and the header's count is still reported for the model. Code that animates
// must therefore stay within each surface's frame count.
TEST_F(MD3MalformedTest, ASurfaceWithItsOwnFrameCountOffersOnlyTheFramesItHas)
{
    md3::SModel model;
    model.frameCount = 4;
    // One surface has fewer frames than the header's 4 and the other has more, so both directions
    // of the mismatch are covered and the warning is due twice.
    model.surfaces = {test::NumberedSurface("short", 5, 2), test::NumberedSurface("long", 3, 6)};
    std::vector<std::string> console;
    const auto loader = WriteAndLoad("mixed.md3", model, &console);
    ASSERT_NE(nullptr, loader);
    EXPECT_EQ(2, std::count(console.begin(), console.end(), "WARNING! Got conflicting number of frames inside MD3!"));
    EXPECT_EQ(4, loader->GetFrameCount());
    EXPECT_EQ(10, loader->GetVertexCount(0));
    EXPECT_EQ(5, loader->GetFrameVertexCount(0));
    EXPECT_EQ(2, loader->GetSurface(0)->m_frameCount);
    // 5 vertices * 2 frames * 3 floats = 30; nothing is padded out to the header's four frames.
    EXPECT_EQ(30u, loader->GetSurface(0)->m_vertices.size());
    EXPECT_EQ(18, loader->GetVertexCount(1));
    EXPECT_EQ(6, loader->GetSurface(1)->m_frameCount);
    // Vertex 17 is the very last one: frame 5, vertex 2, stored as (5002, -2, 5). Frame 5 lies
    // beyond the header's 4, so it shows that the extra frames are kept.
    ExpectVector(loader->GetVertices(1) + 3 * 17, 5002 / 64.0f * 0.05f, 5 / 64.0f * 0.05f, -2 / 64.0f * 0.05f);
}

TEST_F(MD3MalformedTest, AFileThatCannotBeOpenedIsRefusedByTheFileSystemsWarning)
{
    std::vector<std::string> console;
    EXPECT_EQ(nullptr, Load("models/nowhere.md3", &console));
    // The whole console is compared, so the file system's warning has to stand alone: a second
    // reason from the loader, or any step after the failed open, would add a line and fail the
    // test.
    EXPECT_EQ((std::vector<std::string>{"loading MD3: models/nowhere.md3",
                                        "WARNING: Unable to open models/nowhere.md3"}),
              console);
}

} // namespace

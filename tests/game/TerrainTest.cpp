// Height maps: blocks laid over the grid, heights from the first byte of each
// pixel, collision with the ground, and the maps that are refused.

#include "support/ImageWriter.h"
#include "support/LoadingFixture.h"
#include "support/WorldTest.h"

#include "game/Terrain.h"
#include "game/TerrainBlock.h"
#include "physics/DeferredTriMesh.h"
#include "physics/Geometry.h"
#include "physics/PhysicsSpace.h"

#include <algorithm>
#include <cstring>
#include <cmath>
#include <functional>

namespace {

using Heights = std::function<std::uint32_t(int, int)>;

// Loads height maps through the script and checks the blocks that come out. A test writes an image
// into data, calls LoadTerrainHeightmap, then reads the current block list, the log or the physics
// world. Grid points lie 10 units apart, pixel (x, z) becomes the point (10x, height, 10z), and
// neighbouring blocks share their border points. The list holds only the last map's blocks, while
// blocks of earlier maps stay in the physics world until it shuts down.
class TerrainTest : public test::CWorldTest
{
protected:
    // Writes data/<name> as a size x size 32-bit TGA whose first pixel byte is height(x, z).
    static void WriteMap(const std::string& name, int size, const Heights& height = [](int, int) { return 0u; })
    {
        test::WriteFile("data/" + name, test::RawTgaBytes(size, size, 32, height));
    }

    // This is the terrain's own list, not a copy, so what it shows changes with the next load. A
    // test that wants to compare across loads has to copy it first.
    static const std::vector<CTerrainBlock*>& Blocks() { return CTerrain::Get().GetBlocks(); }

    // The largest x and z of every block vertex, in world units.
    static CVector3 FarCorner()
    {
        // The maximum is taken for each component separately, so the result need not be a vertex
        // of any block.
        CVector3 far;
        for (const CTerrainBlock* block : Blocks())
            for (const CVector3& v : block->GetVertices())
                far = CVector3(std::max(far.x, v.x), std::max(far.y, v.y), std::max(far.z, v.z));
        return far;
    }
};

TEST_F(TerrainTest, A257MapMakes256BlocksThatTileTheGridExactly)
{
    // Heights that differ along both axes let a vertex show which grid point it came from. Block 0
    // ends at point (16, 16), which gives height 32 at (160, 160); the far corner (256, 256) gives
    // 512 % 200 = 112.
    WriteMap("map.tga", 257, [](int x, int z) { return std::uint32_t((x + z) % 200); });
    ASSERT_EQ("true", Eval("LoadTerrainHeightmap('map.tga')"));
    ASSERT_EQ(256u, Blocks().size());
    EXPECT_EQ(257, CTerrain::Get().GetSize());

    const CTerrainBlock& first = *Blocks()[0];
    ASSERT_EQ(17, first.GetSide());
    EXPECT_EQ(CVector3(0, 0, 0), first.GetVertices().front());
    EXPECT_EQ(CVector3(160, 32, 160), first.GetVertices().back()) << "block 0 covers 0..160";
    const CTerrainBlock& last = *Blocks().back();
    EXPECT_EQ(CVector3(2560, float(512 % 200), 2560), last.GetVertices().back()) << "the far corner";
    // Row by row: the second block starts where the first ends along x.
    EXPECT_EQ(CVector3(160, 16, 0), Blocks()[1]->GetVertices().front());
    EXPECT_EQ(CVector3(0, 16, 160), Blocks()[16]->GetVertices().front());

    // Texture coordinates span the map once; vertex (x, z) of a block is at x + side * z.
    const auto& uv = last.GetTexCoords();
    // Coordinates are stored in pairs, u before v, and are the grid position divided by the map's
    // size: point 256 of 257 gives 256/257, so even the far edge stays just short of 1.
    EXPECT_FLOAT_EQ(256.0f / 257.0f, uv[uv.size() - 2]);
    EXPECT_FLOAT_EQ(256.0f / 257.0f, uv.back());
    EXPECT_EQ(CVector3(10, 1, 0), first.GetVertices()[1]);
    EXPECT_EQ(CVector3(0, 1, 10), first.GetVertices()[17]);

    for (CTerrainBlock* block : Blocks()) {
        // Contacts and rays find their object through the geom's info, so each geom must name its
        // own block and sit in the shared space.
        EXPECT_EQ(block, GetGeomInfo(block->GetGeom())->owner);
        EXPECT_EQ(CPhysicsSpace::Get().GetSpaceID(), dGeomGetSpace(block->GetGeom()));
    }
    const auto& objects = CPhysicsSpace::Get().GetObjects();
    EXPECT_EQ(256, std::count_if(objects.begin(), objects.end(),
                                 [](CObject* o) { return dynamic_cast<CTerrainBlock*>(o) != nullptr; }));
}

TEST_F(TerrainTest, BlockSizesFollowTheMapAndNeverReachPastIt)
{
    // In these rows side is size / 16 + 1 in whole numbers, so 300 gives 18 + 1 = 19. Neighbours
    // share an edge, so a row of blocks reaches count x (side - 1) x 10 units: 16 x 18 x 10 = 2880
    // for 300, and 15 x 17 x 10 = 2550 for 272. The side and reach of rows with no blocks are not
    // compared.
    const struct
    {
        int size;
        std::size_t blocks;
        int side;
        float far; // the largest world coordinate any block reaches
    } cases[] = {
        {129, 64, 9, 640},   // covers grid points 0..64 only
        {16, 0, 2, 0},       // too small for one block: none, and still a success
        {1, 0, 1, 0},
        {17, 1, 2, 10},
        {271, 256, 17, 2560},
        {272, 225, 18, 2550}, // sixteen blocks of 18 would reach point 272 of 0..271
        {300, 256, 19, 2880},
    };
    for (const auto& c : cases) {
        const std::string name = "map" + std::to_string(c.size) + ".tga";
        WriteMap(name, c.size);
        ASSERT_EQ("true", Eval("LoadTerrainHeightmap('" + name + "')")) << c.size;
        ASSERT_EQ(c.blocks, Blocks().size()) << c.size;
        // With no blocks there is no first block to ask, and the load has already been checked as
        // a success.
        if (c.blocks == 0)
            continue;
        EXPECT_EQ(c.side, Blocks()[0]->GetSide()) << c.size;
        EXPECT_EQ(c.far, FarCorner().x) << c.size;
        // The last grid point is size - 1, so a block past this limit would need heights the map
        // does not have.
        EXPECT_LE(FarCorner().x, 10.0f * float(c.size - 1)) << c.size << ": inside the grid";
        EXPECT_EQ(FarCorner().x, FarCorner().z) << c.size;
    }
}

TEST_F(TerrainTest, OnlyTheFirstByteOfEachPixelIsTheHeight)
{
    // Blocks of a 17-pixel map have two points a side: vertex 1 is grid point (1, 0).
    const auto extremes = [](int x, int) -> std::uint32_t { return x == 0 ? 0u : 0xffu; };
    const struct
    {
        const char* label;
        std::string bytes;
    } cases[] = {
        {"32-bit", test::RawTgaBytes(17, 17, 32, [&](int x, int z) { return extremes(x, z) | 0x12345600u; })},
        {"16-bit", test::RawTgaBytes(17, 17, 16, [&](int x, int z) { return extremes(x, z) | 0x7f00u; })},
        {"8-bit palette", test::RawTgaBytes(17, 17, 8, extremes)},
    };
    for (const auto& c : cases) {
        test::WriteFile(std::string("data/") + c.label + ".tga", c.bytes);
        ASSERT_EQ("true", Eval(std::string("LoadTerrainHeightmap('") + c.label + ".tga')")) << c.label;
        ASSERT_EQ(1u, Blocks().size()) << c.label;
        const auto& v = Blocks()[0]->GetVertices();
        EXPECT_EQ(0.0f, v[0].y) << c.label;
        EXPECT_EQ(255.0f, v[1].y) << c.label;
    }

    // An 8-bit grey PNG is read the same way.
    ASSERT_TRUE(test::WritePngImage("data/grey.png", 17, 17, [](int x, int) { return x == 0 ? 0u : 0xffffffu; }));
    ASSERT_EQ("true", Eval("LoadTerrainHeightmap('grey.png')"));
    EXPECT_EQ(255.0f, Blocks()[0]->GetVertices()[1].y);
}

TEST_F(TerrainTest, NormalsFaceUpAndTheLastRowAndColumnCopyTheirNeighbours)
{
    // A ramp rising by 1 per grid step along x, flat along z: normals lean back against the rise.
    WriteMap("ramp.tga", 33, [](int x, int) { return std::uint32_t(x); });
    ASSERT_EQ("true", Eval("LoadTerrainHeightmap('ramp.tga')"));
    const float k = 1.0f / std::sqrt(2.0f);
    // The slope is measured per grid step and not per world unit: a rise of 1 per pixel leans the
    // normal by 45 degrees, (-1, 1, 0) / sqrt(2), though the points lie 10 units apart. Block 3
    // covers grid points 2 to 4, well away from the map's edge, so no copied normal is among
    // these.
    for (const CVector3& n : Blocks()[3]->GetNormals()) {
        EXPECT_NEAR(-k, n.x, 1e-5);
        EXPECT_NEAR(k, n.y, 1e-5);
        EXPECT_NEAR(0.0f, n.z, 1e-5);
    }

    // The grid's last column and row have no cell of their own: they take the one before.
    SHeightGrid grid;
    grid.size = 3;
    // Heights run row by row, the height of (x, z) at x + size * z, so the rows are 0 1 5, 0 2 9
    // and 4 4 4. Uneven values make the cells' normals differ, without which the equalities below
    // would prove nothing.
    grid.heights = {0, 1, 5, 0, 2, 9, 4, 4, 4};
    for (int z = 0; z < 3; ++z)
        EXPECT_EQ(grid.Normal(1, std::min(z, 1)), grid.Normal(2, z)) << z;
    EXPECT_EQ(grid.Normal(0, 1), grid.Normal(0, 2));
    EXPECT_NE(grid.Normal(0, 0), grid.Normal(1, 1));
    // A single point has no cell to take a normal from, not even a neighbour's, and gets one
    // straight up.
    SHeightGrid point;
    point.size = 1;
    point.heights = {7};
    EXPECT_EQ(CVector3(0, 1, 0), point.Normal(0, 0));
}

TEST_F(TerrainTest, TrianglesCoverEveryQuadAsStripsWouldAndFaceUp)
{
    WriteMap("flat.tga", 33);
    ASSERT_EQ("true", Eval("LoadTerrainHeightmap('flat.tga')"));
    const CTerrainBlock& block = *Blocks()[0];
    const int n = block.GetSide();
    ASSERT_EQ(3, n);
    // The rows' strips 0 3 1 4 2 5 and 3 6 4 7 5 8 as GL cuts them: every second triangle wound back.
    const std::vector<int> triangles = {0, 3, 1, 1, 3, 4, 1, 4, 2, 2, 4, 5,
                                        3, 6, 4, 4, 6, 7, 4, 7, 5, 5, 7, 8};
    EXPECT_EQ(triangles, block.GetTriangleIndices());

    // The collision mesh lies where the drawn triangles do.
    dGeomID ray = CreateRayGeom({5, 50, 5}, {0, -1, 0});
    SetRayLength(ray, 100);
    CVector3 hit;
    EXPECT_EQ(&block, CPhysicsSpace::Get().CastRay(ray, &hit, nullptr));
    EXPECT_NEAR(0.0f, hit.y, 1e-4);
    DestroyGeom(ray);
}

TEST_F(TerrainTest, ARayCastDownLandsAtThePixelsHeight)
{
    // A single raised pixel off the diagonal tells x and z apart: with the axes swapped the peak
    // would stand at (500, 1000) and the first ray would land at 40. The peak is also a vertex
    // inside its block, so the ray meets exactly 200 there.
    WriteMap("hill.tga", 257, [](int x, int z) { return std::uint32_t(x == 100 && z == 50 ? 200 : 40); });
    ASSERT_EQ("true", Eval("LoadTerrainHeightmap('hill.tga')"));
    for (const auto& [x, z, height] : {std::tuple{1000.0f, 500.0f, 200.0f}, {1500.0f, 700.0f, 40.0f}}) {
        dGeomID ray = CreateRayGeom({x, 300, z}, {0, -1, 0});
        SetRayLength(ray, 400);
        CVector3 hit;
        CObject* ground = CPhysicsSpace::Get().CastRay(ray, &hit, nullptr);
        DestroyGeom(ray);
        EXPECT_NE(nullptr, dynamic_cast<CTerrainBlock*>(ground));
        EXPECT_NEAR(height, hit.y, 1e-3) << x << ", " << z;
    }
}

TEST_F(TerrainTest, UnusableMapsAreRefusedAndLeaveTheTerrainAsItWas)
{
    WriteMap("good.tga", 33);
    ASSERT_EQ("true", Eval("LoadTerrainHeightmap('good.tga')"));
    // A copy, since the list itself would change along with the terrain. Comparing pointers then
    // shows that a refused map leaves the very same blocks, not equal ones built again.
    const std::vector<CTerrainBlock*> before = Blocks();
    test::WriteFile("data/wide.tga", test::RawTgaBytes(34, 33, 32, [](int, int) { return 0u; }));
    test::WriteFile("data/text.tga", "this is not an image");
    // 200 bytes keep the header and the first few pixels, so the size is readable but most of the
    // image is missing.
    test::WriteFile("data/cut.tga", test::RawTgaBytes(33, 33, 32, [](int, int) { return 0u; }).substr(0, 200));
    const struct
    {
        const char* call;
        const char* logged;
    } cases[] = {
        {"LoadTerrainHeightmap('missing.tga')", "Unable to load heightmap!"},
        {"LoadTerrainHeightmap('text.tga')", "Unable to load heightmap!"},
        {"LoadTerrainHeightmap('cut.tga')", "Unable to load heightmap!"},
        {"LoadTerrainHeightmap('wide.tga')", "Heightmap is not square!"},
        {"LoadTerrainHeightmap({})", nullptr},
    };
    for (const auto& c : cases) {
        // Searching from the log's old end finds only what this call wrote; two of the messages
        // are repeated across cases and would otherwise be found from an earlier one.
        const std::size_t logSize = test::ReadFile("log.html").size();
        EXPECT_EQ("false", Eval(c.call)) << c.call;
        EXPECT_EQ(before, Blocks()) << c.call;
        if (c.logged) {
            EXPECT_NE(std::string::npos, test::ReadFile("log.html").find(c.logged, logSize)) << c.call;
        }
    }
    // A wrong number of arguments is a script error, whereas an unusable value or file just
    // returns false.
    EXPECT_NE("", Run("LoadTerrainHeightmap()"));
    EXPECT_NE("", Run("LoadTerrainHeightmap('good.tga', 1)"));
    EXPECT_NE("", Run("SetTerrainMaterial()"));
    EXPECT_EQ("false", Eval("SetTerrainMaterial('missing.tga')"));
    EXPECT_EQ("false", Eval("SetTerrainMaterial(nil)"));
}

TEST_F(TerrainTest, AMapLargerThanTheLimitIsRefusedBeforeItIsDecoded)
{
    // A flat PNG of 4098 x 4098 is a few kilobytes; built, it would take some 2 GB.
    ASSERT_TRUE(test::WritePngImage("data/huge.png", CTerrain::kMaxSide + 1, CTerrain::kMaxSide + 1,
                                    [](int, int) { return 0u; }));
    const std::size_t logSize = test::ReadFile("log.html").size();
    EXPECT_EQ("false", Eval("LoadTerrainHeightmap('huge.png')"));
    const std::string log = test::ReadFile("log.html").substr(logSize);
    EXPECT_NE(std::string::npos, log.find("Unable to load heightmap!"));
    // The message names the image's own width and height, one pixel over the limit of 4097.
    EXPECT_NE(std::string::npos,
              log.find("huge.png: the image is 4098 x 4098 pixels; height maps may be at most 4097 on a side"))
        << log;
    EXPECT_TRUE(Blocks().empty());
}

TEST_F(TerrainTest, TheLogSaysHowWideABandTheBlocksLeaveBare)
{
    // Covered pixels are blocks per row x (side - 1) + 1. For 33 that is 2 x 2 + 1 = 5, leaving a
    // band of 28; for 272 it is 15 x 17 + 1 = 256, leaving 16. For 257 it comes to 16 x 16 + 1 =
    // 257, so nothing is left to report.
    const struct
    {
        int size;
        const char* said; // null: the blocks cover the whole map
    } cases[] = {
        {257, nullptr},
        {33, "the terrain covers 5 x 5 of its 33 x 33 pixels; a band 28 pixels (280 units) wide"},
        {17, "the terrain covers 2 x 2 of its 17 x 17 pixels; a band 15 pixels (150 units) wide"},
        {129, "the terrain covers 65 x 65 of its 129 x 129 pixels; a band 64 pixels (640 units) wide"},
        {272, "the terrain covers 256 x 256 of its 272 x 272 pixels; a band 16 pixels (160 units) wide"},
        {16, "the terrain covers 0 x 0 of its 16 x 16 pixels; a band 16 pixels (160 units) wide"},
    };
    for (const auto& c : cases) {
        const std::string name = "map" + std::to_string(c.size) + ".tga";
        WriteMap(name, c.size);
        const std::size_t logSize = test::ReadFile("log.html").size();
        ASSERT_EQ("true", Eval("LoadTerrainHeightmap('" + name + "')")) << c.size;
        const std::string log = test::ReadFile("log.html").substr(logSize);
        if (c.said == nullptr)
            EXPECT_EQ(std::string::npos, log.find("has no ground")) << c.size << log;
        else
            EXPECT_NE(std::string::npos, log.find(name + ": " + c.said)) << c.size << log;
    }
}

TEST_F(TerrainTest, ASecondMapReplacesTheListAndShutdownDeletesEveryBlock)
{
    WriteMap("a.tga", 33);
    WriteMap("b.tga", 17);
    ASSERT_EQ("true", Eval("LoadTerrainHeightmap('a.tga')"));
    ASSERT_EQ("true", Eval("LoadTerrainHeightmap('b.tga')"));
    EXPECT_EQ(1u, Blocks().size()) << "the list holds the last map's blocks";
    // A map of 33 pixels makes 4 blocks and one of 17 makes 1, so the world holds 5. Shutting the
    // terrain down deletes only the one in the list, and the other 4 wait for the space.
    EXPECT_EQ(5u, CPhysicsSpace::Get().GetObjects().size()) << "the first map's blocks stay in the world";

    CTerrain::Get().Shutdown();
    EXPECT_TRUE(Blocks().empty());
    EXPECT_EQ(4u, CPhysicsSpace::Get().GetObjects().size()) << "a deleted block leaves the world";
    CPhysicsSpace::Get().Shutdown();
    EXPECT_TRUE(CPhysicsSpace::Get().GetObjects().empty()) << "the rest go when the space stops";
}

// The blocks' collision meshes wait for something to come near them; what they give it is what
// the whole mesh built at once gives: the same box, the same contacts in the same order, in
// either order of the pair. Their arrays, held in one piece for the map, are those a block
// makes on its own.
TEST_F(TerrainTest, ABlocksMeshIsBuiltWhenSomethingComesAndCollidesAsTheWholeMeshWould)
{
    // Heights stay between 20 and 100, so the conversion to unsigned never meets a negative
    // number.
    const Heights hills = [](int x, int z) {
        return std::uint32_t(std::lround(60.0 + 40.0 * std::sin(x * 0.4) * std::cos(z * 0.3)));
    };
    WriteMap("hills.tga", 65, hills);
    ASSERT_EQ("true", Eval("LoadTerrainHeightmap('hills.tga')"));
    ASSERT_EQ(16u, Blocks().size());
    // The same heights are put together by hand, x running fastest, so that single blocks can be
    // built from them without the terrain. A map of 65 gives blocks 5 points wide, which is the
    // side passed to the indices.
    SHeightGrid grid;
    grid.size = 65;
    for (int z = 0; z < grid.size; ++z)
        for (int x = 0; x < grid.size; ++x)
            grid.heights.push_back(float(hills(x, z)));
    const auto indices = std::make_shared<const STerrainIndices>(5);

    // The probes belong to no space, so they meet a mesh only in the dCollide calls below. The ray
    // must stay last, because the loop recognises it by probes.back().
    std::vector<dGeomID> probes = {dCreateSphere(nullptr, 3), dCreateBox(nullptr, 6, 4, 9),
                                   dCreateCapsule(nullptr, 2, 8), dCreateRay(nullptr, 200)};
    dMatrix3 tilt;
    dRFromEulerAngles(tilt, 0.3, 0.7, -0.2);
    // Values are compared exactly, since both meshes should go through the same arithmetic. Only
    // the mesh's own geom id may differ, so ga is read as gb before comparing. The assertion on
    // the counts leaves this lambda, not the test.
    const auto sameContacts = [](const dContactGeom* a, int na, const dContactGeom* b, int nb, dGeomID ga,
                                 dGeomID gb) {
        ASSERT_EQ(na, nb);
        for (int i = 0; i < na; ++i) {
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(a[i].pos[k], b[i].pos[k]) << i;
                EXPECT_EQ(a[i].normal[k], b[i].normal[k]) << i;
            }
            EXPECT_EQ(a[i].depth, b[i].depth) << i;
            EXPECT_EQ(a[i].side1, b[i].side1) << i;
            EXPECT_EQ(a[i].side2, b[i].side2) << i;
            EXPECT_EQ(a[i].g1 == ga ? gb : a[i].g1, b[i].g1) << i;
            EXPECT_EQ(a[i].g2 == ga ? gb : a[i].g2, b[i].g2) << i;
        }
    };
    int touching = 0;
    for (std::size_t b = 0; b < Blocks().size(); ++b) {
        CTerrainBlock& block = *Blocks()[b];
        dGeomID deferred = block.GetGeom();
        EXPECT_FALSE(IsDeferredTriMeshBuilt(deferred)) << b;

        // The block's stretch of the shared arrays holds what a block with arrays of its own does.
        auto* alone = new CTerrainBlock(grid, int(b % 4), int(b / 4), indices);
        // Comparing bytes is stricter than comparing numbers: it tells 0 from -0.
        const auto same = [](auto x, auto y) {
            return x.size() == y.size() && std::memcmp(x.data(), y.data(), x.size_bytes()) == 0;
        };
        EXPECT_TRUE(same(alone->GetVertices(), block.GetVertices())) << b;
        EXPECT_TRUE(same(alone->GetNormals(), block.GetNormals())) << b;
        EXPECT_TRUE(same(alone->GetTexCoords(), block.GetTexCoords())) << b;
        delete alone;

        // The reference mesh is built at once from the block's own vertices and triangles, so any
        // difference can come only from the delay in building.
        dGeomID whole = CreateTriMeshGeom(&block.GetVertices()[0].x, block.GetTriangleIndices().data(),
                                          int(block.GetVertices().size()), int(block.GetTriangleIndices().size()),
                                          nullptr);
        // The bounding box has to be right before the mesh exists, because it is what tells that
        // something is near. Asking for it must not build the mesh, which the blocks left alone
        // confirm at the end.
        dReal wholeBox[6], deferredBox[6];
        dGeomGetAABB(whole, wholeBox);
        dGeomGetAABB(deferred, deferredBox);
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(wholeBox[k], deferredBox[k]) << b << ": " << k;
        if (b % 3 == 2) { // every third block is left alone
            DestroyGeom(whole);
            continue;
        }
        const CVector3 origin = block.GetVertices()[0];
        // Offsets are from the block's low corner and stay inside its 40 units. (20, 20) falls
        // exactly on a grid point, where several triangles meet; the others fall inside a cell.
        for (const auto& [fx, fz] : {std::pair{5.5f, 7.25f}, {20.0f, 20.0f}, {33.3f, 12.1f}}) {
            float ground = 0.0f;
            ASSERT_TRUE(block.GetHeight(origin.x + fx, origin.z + fz, &ground));
            for (dGeomID probe : probes) {
                // Solid probes are set 1 unit above the ground, less than their own extent, so
                // they overlap it. The ray starts 100 above and is 200 long, so it passes through
                // even though it is slanted.
                dGeomSetPosition(probe, origin.x + fx, ground + (probe == probes.back() ? 100.0f : 1.0f),
                                 origin.z + fz);
                if (probe == probes.back()) {
                    dGeomRaySet(probe, origin.x + fx, ground + 100.0f, origin.z + fz, 0.1, -1, 0.05);
                } else {
                    dGeomSetRotation(probe, tilt);
                }
                constexpr int kMax = 16;
                dContactGeom a[kMax], c[kMax];
                const int na = dCollide(probe, whole, kMax, a, sizeof(dContactGeom));
                const int nc = dCollide(probe, deferred, kMax, c, sizeof(dContactGeom));
                sameContacts(a, na, c, nc, whole, deferred);
                // With the pair turned round the mesh comes first, which swaps the geoms' roles in
                // each contact; both orders must work whichever geom comes first.
                const int ra = dCollide(whole, probe, kMax, a, sizeof(dContactGeom));
                const int rc = dCollide(deferred, probe, kMax, c, sizeof(dContactGeom));
                sameContacts(a, ra, c, rc, whole, deferred);
                touching += na;
            }
        }
        EXPECT_TRUE(IsDeferredTriMeshBuilt(deferred)) << b;
        DestroyGeom(whole);
    }
    // Without this, two empty contact lists would compare equal and the loop would pass even if no
    // probe ever met a mesh.
    EXPECT_GT(touching, 30) << "the probes reach the ground";
    // Blocks 2, 5, 8, 11 and 14 had only their arrays and box read, and neither that nor the
    // collisions of their neighbours may have built their meshes.
    for (std::size_t b = 2; b < Blocks().size(); b += 3)
        EXPECT_FALSE(IsDeferredTriMeshBuilt(Blocks()[b]->GetGeom())) << b;
    for (dGeomID probe : probes)
        dGeomDestroy(probe);
}

} // namespace

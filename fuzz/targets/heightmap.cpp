// Terrain height maps: an image cut into terrain blocks with collision meshes.
//
// Input: one byte choosing the image's name (".tga", no extension, ".png" or ".bmp"), then its
// bytes.
//
// Checked: every block's points lie on the map's grid with finite heights and normals, its
// arrays cover its points, its strips name its own points, and shut-down leaves no block.

#include "FuzzSupport.h"

#include "game/Terrain.h"
#include "game/TerrainBlock.h"

#include <cmath>
#include <string>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::Start(argc, argv, fuzz::EStart::Engine);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::CByteReader reader(data, size);
    const std::string name = fuzz::WriteRestUnderChosenName(reader, {"height.tga", "height", "height.png", "height.bmp"});

    CTerrain& terrain = CTerrain::Get();
    if (terrain.LoadHeightmap(name) == 0) {
        const int mapSize = terrain.GetSize();
        FUZZ_CHECK(mapSize >= 0, "a negative map size");
        const float far = SHeightGrid::kSpacing * float(std::max(mapSize - 1, 0));
        for (const CTerrainBlock* block : terrain.GetBlocks()) {
            const int side = block->GetSide();
            FUZZ_CHECK(side >= 2, "a block of fewer than two points a side");
            const std::size_t points = std::size_t(side) * std::size_t(side);
            FUZZ_CHECK(block->GetVertices().size() == points && block->GetNormals().size() == points &&
                           block->GetTexCoords().size() == points * 2,
                       "a block's arrays do not cover its points");
            for (const CVector3& v : block->GetVertices())
                FUZZ_CHECK(v.x >= 0 && v.x <= far && v.z >= 0 && v.z <= far && std::isfinite(v.y),
                           "a block point off the map");
            for (const CVector3& n : block->GetNormals())
                FUZZ_CHECK(n.IsFinite(), "a normal that is not finite");
            FUZZ_CHECK(block->GetTriangleIndices().size() == std::size_t(side - 1) * std::size_t(side - 1) * 6,
                       "the triangles do not cover the block");
            for (const int index : block->GetTriangleIndices())
                FUZZ_CHECK(index >= 0 && std::size_t(index) < points, "a triangle names a point the block lacks");
        }
    }
    // The blocks of every input go again before the next one, as at shut-down.
    terrain.Shutdown();
    FUZZ_CHECK(terrain.GetBlocks().empty(), "blocks left after shut-down");
    return 0;
}

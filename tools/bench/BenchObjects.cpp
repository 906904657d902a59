/*
 * Builds the terrain blocks and boxes that fill a benchmark's world. The terrain and the scattered
 * boxes use the same hill formula, one in grid points and the other in world units, so a change to
 * one needs the same change in the other.
 */
#include "BenchObjects.h"

#include "physics/Geometry.h"
#include "physics/PhysicsSpace.h"

#include <cmath>
#include <memory>
#include <random>

CBenchBox::CBenchBox(const CVector3& centre)
{
    m_info.owner = this;
    m_geom = CreateBoxGeom(2.0f, 2.0f, 2.0f, &m_info);
    dGeomSetPosition(m_geom, centre.x, centre.y, centre.z);
    CPhysicsSpace::Get().AddObject(this);
}

CBenchBox::~CBenchBox()
{
    // Leaves the space while the geom still exists; the geom is destroyed only afterwards.
    CPhysicsSpace::Get().RemoveObject(this);
    DestroyGeom(m_geom);
}

CVector3 CBenchBox::GetPosition()
{
    return GetGeomPosition(m_geom);
}

std::vector<CTerrainBlock*> BuildBenchTerrain()
{
    constexpr int kPoints = 257;
    constexpr int kBlockSide = 17;
    SHeightGrid grid;
    grid.size = kPoints;
    grid.heights.resize(std::size_t(kPoints) * kPoints);
    for (int z = 0; z < kPoints; ++z)
        for (int x = 0; x < kPoints; ++x)
            grid.heights[std::size_t(x) + std::size_t(z) * kPoints] =
                20.0f * std::sin(float(x) / 15.0f) * std::cos(float(z) / 17.0f);

    // Neighbouring blocks share their edge points, so a block of 17 points advances by 16: 256 /
    // 16 = 16 blocks a row.
    constexpr int kPerRow = (kPoints - 1) / (kBlockSide - 1);
    std::vector<CTerrainBlock*> blocks;
    const auto indices = std::make_shared<const STerrainIndices>(kBlockSide);
    for (int row = 0; row < kPerRow; ++row)
        for (int column = 0; column < kPerRow; ++column)
            blocks.push_back(new CBenchTerrainBlock(grid, column, row, indices));
    return blocks;
}

std::vector<CBenchBox*> ScatterBenchBoxes(std::size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> across(0.0f, kBenchTerrainSide);
    std::uniform_real_distribution<float> above(0.0f, 30.0f);
    std::vector<CBenchBox*> boxes;
    boxes.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // x and z are drawn in separate statements because the order of evaluating function
        // arguments is not fixed, and the same seed must give the same boxes.
        const float x = across(random);
        const float z = across(random);
        // A grid cell is 10 units, so the divisors are ten times the grid's: x = 300 is point 30,
        // and 300 / 150 = 30 / 15 = 2.
        const float ground = 20.0f * std::sin(x / 150.0f) * std::cos(z / 170.0f);
        // The extra 1 is half the box's height, so a draw of 0 puts its underside at ground level.
        boxes.push_back(new CBenchBox(CVector3(x, ground + 1.0f + above(random), z)));
    }
    return boxes;
}

#pragma once

#include "game/Object.h"
#include "game/TerrainBlock.h"
#include "physics/GeomInfo.h"

#include <cstddef>
#include <vector>

// The objects the table's worlds are made of. They draw nothing, so what a row times around
// drawing is the engine's own work (finding what is visible, calling Draw) and not the GL driver's.

// A 2 × 2 × 2 box with no body in the collision space and the world list, like a static prop.
// Deleted by the space's sweep after Kill, or by the engine's shut-down.
class CBenchBox : public CObject
{
public:
    // Joins the world list and the collision space at centre.
    explicit CBenchBox(const CVector3& centre);
    // Leaves the world list and the space, as the engine's own objects do.
    ~CBenchBox() override;

    void Draw() override {}
    dGeomID GetGeom() override { return m_geom; }
    dBodyID GetBody() override { return nullptr; }
    CVector3 GetPosition() override;

private:
    dGeomID m_geom = nullptr;
    CGeomInfo m_info;
};

// A real terrain block (the same triangle mesh the engine builds from a height map) that draws nothing.
class CBenchTerrainBlock : public CTerrainBlock
{
public:
    using CTerrainBlock::CTerrainBlock;
    void Draw() override {}
};

// The side of the terrain in world units: 256 grid cells of 10 units.
constexpr float kBenchTerrainSide = 2560.0f;

// Builds the 16 × 16 = 256 blocks of 17 × 17 points a 257 × 257 height map makes (rolling hills up
// to 20 units high); they live in the world list until the engine shuts down. The blocks, not owned.
std::vector<CTerrainBlock*> BuildBenchTerrain();

// Scatters count boxes over the terrain, 0 to 30 units above the ground, from a fixed seed: the
// same call always makes the same world. The boxes, owned by the world list.
std::vector<CBenchBox*> ScatterBenchBoxes(std::size_t count, unsigned seed);

#pragma once

#include <string>
#include <vector>

class CTerrainBlock;

// The ground: a square height-map image turned into terrain blocks, world
// objects the collision space draws when in view and everything collides with.
class CTerrain
{
public:
    // The largest height map, in pixels on a side.
    static constexpr int kMaxSide = 4097;

    // The process-wide terrain; lives until process exit.
    static CTerrain& Get();

    // Registers LoadTerrainHeightmap and SetTerrainMaterial; 0.
    int Init();
    // Deletes the blocks of the last height map loaded; 0.
    int Shutdown();

    // Builds the blocks of the square image fileName, replacing the list of the last load (whose
    // blocks stay in the world); 0, or -1 (logged) when the image cannot be read, is larger than
    // kMaxSide or is not square. A band the blocks leave bare at the far edges is logged.
    int LoadHeightmap(const std::string& fileName);
    // Gives every block of the last load material fileName (through the material manager); 0, or -1
    // when it cannot be loaded (nothing changes).
    int SetMaterial(const std::string& fileName);

    // Pixels per side of the last height map loaded.
    int GetSize() const { return m_size; }
    // The blocks of the last load, row by row; owned by the terrain until Shutdown.
    const std::vector<CTerrainBlock*>& GetBlocks() const { return m_blocks; }
    // Drops block from the list (it is being destroyed); nothing happens for one not listed.
    void Forget(const CTerrainBlock* block);
    // The height of the ground the last load drew under world point (x, z), into height; false
    // (height untouched) outside its blocks: beyond the map, in a band the blocks leave bare, or
    // where a block has been deleted.
    bool GetHeight(float x, float z, float* height) const;

private:
    CTerrain() = default;

    int m_size = 0;
    std::vector<CTerrainBlock*> m_blocks;
    // The blocks of the last load by place, row by row, m_blocksPerRow on a side, each
    // m_blockQuads grid cells wide; a deleted block leaves null.
    std::vector<CTerrainBlock*> m_grid;
    int m_blocksPerRow = 0;
    int m_blockQuads = 0;
};

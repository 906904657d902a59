#pragma once

#include "game/Object.h"
#include "physics/GeomInfo.h"

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

class CMaterial;

// A square height grid read from a height-map image: one height per pixel,
// row by row. Grid point (X, Z) lies at world (10 X, height, 10 Z).
struct SHeightGrid
{
    static constexpr float kSpacing = 10.0f;

    int size = 0; // points per side
    std::vector<float> heights;

    float Height(int x, int z) const { return heights[std::size_t(x) + std::size_t(z) * std::size_t(size)]; }
    // The upward unit normal at (x, z), worked out in grid units from the cell that starts there;
    // the last row and column use the cell before them, and a grid of one point faces straight up.
    CVector3 Normal(int x, int z) const;
};

// The index arrays of a block of side vertices per side, the same for every block of that side:
// the blocks of one map share one.
struct STerrainIndices
{
    explicit STerrainIndices(int side);

    int side;
    std::vector<int> triangles; // two triangles per quad, row by row: drawn, and the physics mesh
};

// The vertex, normal and texture-coordinate arrays of a number of blocks of one side, each block's
// stretch after the last's: a map's blocks share one set, made in one piece (in huge pages where
// the system has them) instead of three arrays per block. It lives as long as a block using it.
struct STerrainArrays
{
    STerrainArrays(int side, std::size_t blocks);

    std::size_t perBlock; // vertices per block
    std::vector<CVector3> vertices;
    std::vector<CVector3> normals;
    std::vector<float> texCoords; // two per vertex
};

// One square piece of the terrain: n x n grid points drawn as a list of triangles
// with the terrain's texture stretched over the whole map, and a triangle
// mesh the physics collides with. A world object with no body.
class CTerrainBlock : public CObject
{
public:
    const char* GetKindName() const override { return "terrain"; }
    // Builds the block of indices->side vertices whose first grid point is (column, row) of grid,
    // and joins the world list and the collision space. The side must be at least 2 and the block
    // must lie inside the grid. The block keeps a share of indices, and of arrays, whose stretch
    // number slot it fills (arrays of its side); without arrays it makes its own.
    CTerrainBlock(const SHeightGrid& grid, int column, int row, std::shared_ptr<const STerrainIndices> indices,
                  std::shared_ptr<STerrainArrays> arrays = nullptr, std::size_t slot = 0);
    // Leaves the world list and the terrain's list, and destroys the mesh.
    ~CTerrainBlock() override;

    void Draw() override;
    dGeomID GetGeom() override { return m_geom; }
    dBodyID GetBody() override { return nullptr; }

    // The texture bound when drawing (null: whatever is bound); owned by the material manager.
    void SetMaterial(CMaterial* material) { m_material = material; }
    CMaterial* GetMaterial() const { return m_material; }
    int GetSide() const { return m_side; }
    // Vertex (x, z) of the block is at index x + side * z in each array; they live as long as the block.
    std::span<const CVector3> GetVertices() const { return {m_vertices, m_count}; }
    std::span<const CVector3> GetNormals() const { return {m_normals, m_count}; }
    // Two floats (u, v) per vertex.
    std::span<const float> GetTexCoords() const { return {m_texCoords, 2 * m_count}; }
    // Three indices per triangle, two triangles per quad, quads row by row: what is drawn and collided with.
    const std::vector<int>& GetTriangleIndices() const { return m_indices->triangles; }
    // The height of the drawn triangle under world point (x, z), into height; false (height
    // untouched) when the point lies outside the block. Points on an edge shared with a neighbour
    // get the same height from both.
    bool GetHeight(float x, float z, float* height) const;

private:
    CMaterial* m_material = nullptr;
    int m_side = 0;
    std::shared_ptr<const STerrainIndices> m_indices; // the physics mesh reads them as long as it lives
    std::shared_ptr<STerrainArrays> m_arrays;
    std::size_t m_count = 0;
    CVector3* m_vertices = nullptr;
    CVector3* m_normals = nullptr;
    float* m_texCoords = nullptr;
    dGeomID m_geom = nullptr;
    CGeomInfo m_info;
};

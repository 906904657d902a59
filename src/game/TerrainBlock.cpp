#include "game/TerrainBlock.h"

#include "core/LargeArrays.h"
#include "game/Terrain.h"
#include "model/Model.h"
#include "physics/DeferredTriMesh.h"
#include "physics/Geometry.h"
#include "physics/PhysicsSpace.h"
#include "render/Material.h"

#include <GL/gl.h>

#include <algorithm>
#include <utility>

// The arrays are handed to GL and ODE as packed float triples.
static_assert(sizeof(CVector3) == 3 * sizeof(float));

CVector3 SHeightGrid::Normal(int x, int z) const
{
    if (size < 2)
        return {0.0f, 1.0f, 0.0f};
    const int cx = std::min(x, size - 2);
    const int cz = std::min(z, size - 2);
    const float h = Height(cx, cz);
    // (V(x, z + 1) - V(x, z)) x (V(x + 1, z) - V(x, z)) with V = (x, height, z).
    return CVector3(h - Height(cx + 1, cz), 1.0f, h - Height(cx, cz + 1)).Normalized();
}

STerrainIndices::STerrainIndices(int side) : side(side)
{
    const int n = side;
    const int quads = n - 1;
    // Each quad's two triangles, in the order and with the corners GL gives a row of quads drawn
    // as a triangle strip (the second wound back, its last corner leading): the whole block goes
    // to GL in one call and draws as strips would, where a strip per row costs a call per row.
    triangles.reserve(std::size_t(quads) * std::size_t(quads) * 6);
    for (int z = 0; z < quads; ++z) {
        for (int x = 0; x < quads; ++x) {
            const int k = x + n * z;
            triangles.insert(triangles.end(), {k, k + n, k + 1, k + 1, k + n, k + n + 1});
        }
    }
}

STerrainArrays::STerrainArrays(int side, std::size_t blocks) : perBlock(std::size_t(side) * std::size_t(side))
{
    large_arrays::Resize(vertices, perBlock * blocks);
    large_arrays::Resize(normals, perBlock * blocks);
    large_arrays::Resize(texCoords, 2 * perBlock * blocks);
}

CTerrainBlock::CTerrainBlock(const SHeightGrid& grid, int column, int row,
                             std::shared_ptr<const STerrainIndices> indices, std::shared_ptr<STerrainArrays> arrays,
                             std::size_t slot)
    : m_side(indices->side), m_indices(std::move(indices)), m_arrays(std::move(arrays))
{
    if (m_arrays == nullptr) {
        m_arrays = std::make_shared<STerrainArrays>(m_side, 1);
        slot = 0;
    }
    const int n = m_side;
    const int quads = n - 1;
    m_count = std::size_t(n) * std::size_t(n);
    m_vertices = m_arrays->vertices.data() + slot * m_count;
    m_normals = m_arrays->normals.data() + slot * m_count;
    m_texCoords = m_arrays->texCoords.data() + 2 * slot * m_count;
    std::size_t i = 0;
    for (int z = 0; z < n; ++z) {
        for (int x = 0; x < n; ++x, ++i) {
            const int gx = column * quads + x;
            const int gz = row * quads + z;
            m_vertices[i] = CVector3(SHeightGrid::kSpacing * float(gx), grid.Height(gx, gz),
                                     SHeightGrid::kSpacing * float(gz));
            m_normals[i] = grid.Normal(gx, gz);
            m_texCoords[2 * i] = float(gx) / float(grid.size);
            m_texCoords[2 * i + 1] = float(gz) / float(grid.size);
        }
    }

    m_info.owner = this;
    const std::vector<int>& triangles = m_indices->triangles;
    // Deferred: on a large map most blocks never meet anything, and ODE's tree over a block's
    // triangles costs more than twice its drawn arrays and most of the load's time.
    m_geom = CreateDeferredTriMeshGeom(&m_vertices[0].x, triangles.data(), int(m_count), int(triangles.size()),
                                       nullptr);
    SetGeomInfo(m_geom, &m_info);
    CPhysicsSpace::Get().AddObject(this);
}

CTerrainBlock::~CTerrainBlock()
{
    CTerrain::Get().Forget(this);
    CPhysicsSpace::Get().RemoveObject(this);
    DestroyGeom(m_geom);
}

bool CTerrainBlock::GetHeight(float x, float z, float* height) const
{
    const int n = m_side;
    const CVector3& first = m_vertices[0];
    const CVector3& last = m_vertices[m_count - 1];
    if (!(x >= first.x && x <= last.x && z >= first.z && z <= last.z))
        return false;
    // The quad under the point, and where in it the point lies (0..1 each way); the far edge
    // belongs to the last quad.
    const float gx = (x - first.x) / SHeightGrid::kSpacing;
    const float gz = (z - first.z) / SHeightGrid::kSpacing;
    const int cx = std::clamp(int(gx), 0, n - 2);
    const int cz = std::clamp(int(gz), 0, n - 2);
    const float fx = gx - float(cx);
    const float fz = gz - float(cz);
    const int k = cx + n * cz;
    const float h00 = m_vertices[std::size_t(k)].y;
    const float h10 = m_vertices[std::size_t(k + 1)].y;
    const float h01 = m_vertices[std::size_t(k + n)].y;
    const float h11 = m_vertices[std::size_t(k + n + 1)].y;
    // The drawn triangles, which the physics mesh shares, cut each quad from (x + 1, z) to (x, z + 1).
    if (fx + fz <= 1.0f)
        *height = h00 + fx * (h10 - h00) + fz * (h01 - h00);
    else
        *height = h11 + (1.0f - fx) * (h01 - h11) + (1.0f - fz) * (h10 - h11);
    return true;
}

void CTerrainBlock::Draw()
{
    CVertexArrays arrays;
    BindMaterial(m_material);
    glVertexPointer(3, GL_FLOAT, 0, m_vertices);
    glTexCoordPointer(2, GL_FLOAT, 0, m_texCoords);
    glNormalPointer(GL_FLOAT, 0, m_normals);
    glColor3f(1.0f, 1.0f, 1.0f);
    // The indices are never negative, so GL reads the ints as the unsigned values they hold.
    const std::vector<int>& triangles = m_indices->triangles;
    glDrawElements(GL_TRIANGLES, GLsizei(triangles.size()), GL_UNSIGNED_INT, triangles.data());
}

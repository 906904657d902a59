// Size: a map may be at most kMaxSide pixels on a side. Each pixel costs 32 bytes once built (its
// vertex, normal and texture coordinates, in one set of arrays for the whole map), and about 80
// more in ODE's tree of boxes over the triangles of each block something has come near (the trees
// wait until then: see DeferredTriMesh.h). A 4097 map takes some 540 MB, up to 2 GB once every
// block has been met; 8192 would take four times as much, so a larger image is refused before it
// is decoded.
//
// Blocks: a map of S pixels per side is cut into blocks of S / 16 + 1 points
// per side, neighbours sharing their edge points, B = (S - 1) / 16 blocks per
// row and column. That tiles the grid exactly at 257 and leaves the far part
// bare at 129 (8 x 8 blocks of 9 points cover points 0..64). From 272 pixels
// on, B such blocks would reach past the grid: only the blocks that lie wholly
// inside it are made, so the far edge may stay bare there too. Whenever blocks leave a band bare,
// the log says how wide.

#include "game/Terrain.h"

#include "core/Log.h"
#include "game/TerrainBlock.h"
#include "render/Image.h"
#include "render/Material.h"
#include "render/MaterialManager.h"
#include "script/ScriptSystem.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace {

using S = CScriptSystem;

int ScriptLoadTerrainHeightmap(lua_State* L)
{
    S::CheckArgCount(L, 1);
    const char* name = S::GetString(L, -1);
    S::PushBoolean(L, name != nullptr && CTerrain::Get().LoadHeightmap(name) == 0);
    return 1;
}

int ScriptSetTerrainMaterial(lua_State* L)
{
    S::CheckArgCount(L, 1);
    const char* name = S::GetString(L, -1);
    S::PushBoolean(L, name != nullptr && CTerrain::Get().SetMaterial(name) == 0);
    return 1;
}

// The first byte of every pixel, whatever the pixel format.
SHeightGrid ReadHeights(SDL_Surface* surface)
{
    SHeightGrid grid;
    grid.size = surface->w;
    grid.heights.resize(std::size_t(grid.size) * std::size_t(grid.size));
    SDL_LockSurface(surface);
    const auto* pixels = static_cast<const unsigned char*>(surface->pixels);
    const std::size_t bytesPerPixel = surface->format->BytesPerPixel;
    for (int z = 0; z < grid.size; ++z)
        for (int x = 0; x < grid.size; ++x)
            grid.heights[std::size_t(x) + std::size_t(z) * grid.size] =
                float(pixels[std::size_t(x) * bytesPerPixel + std::size_t(z) * surface->pitch]);
    SDL_UnlockSurface(surface);
    return grid;
}

} // namespace

CTerrain& CTerrain::Get()
{
    static CTerrain terrain;
    return terrain;
}

int CTerrain::Init()
{
    CScriptSystem& script = CScriptSystem::Get();
    script.RegisterFunction("LoadTerrainHeightmap", ScriptLoadTerrainHeightmap);
    script.RegisterFunction("SetTerrainMaterial", ScriptSetTerrainMaterial);
    return 0;
}

int CTerrain::Shutdown()
{
    // Each block leaves the list as it goes (Forget).
    while (!m_blocks.empty())
        delete m_blocks.back();
    return 0;
}

void CTerrain::Forget(const CTerrainBlock* block)
{
    const auto found = std::find(m_blocks.rbegin(), m_blocks.rend(), block);
    if (found != m_blocks.rend())
        m_blocks.erase(std::next(found).base());
    std::replace(m_grid.begin(), m_grid.end(), const_cast<CTerrainBlock*>(block), static_cast<CTerrainBlock*>(nullptr));
}

bool CTerrain::GetHeight(float x, float z, float* height) const
{
    if (m_blocksPerRow <= 0 || !(x >= 0.0f) || !(z >= 0.0f))
        return false;
    // Compared as doubles first: a huge coordinate would not fit an int.
    const double span = double(m_blockQuads) * SHeightGrid::kSpacing;
    const double column = std::min(std::floor(double(x) / span), double(m_blocksPerRow - 1));
    const double row = std::min(std::floor(double(z) / span), double(m_blocksPerRow - 1));
    const CTerrainBlock* block = m_grid[std::size_t(row) * std::size_t(m_blocksPerRow) + std::size_t(column)];
    return block != nullptr && block->GetHeight(x, z, height);
}

int CTerrain::LoadHeightmap(const std::string& fileName)
{
    SDL_Surface* surface = LoadSurface(fileName, kMaxSide, "height maps");
    if (surface == nullptr) {
        CLog::Get().Error("Unable to load heightmap!");
        CLog::Get().Warning(fileName + ": " + SDL_GetError());
        return -1;
    }
    if (surface->w != surface->h) {
        SDL_FreeSurface(surface);
        CLog::Get().Error("Heightmap is not square!");
        return -1;
    }
    const SHeightGrid grid = ReadHeights(surface);
    SDL_FreeSurface(surface);

    m_size = grid.size;
    const int side = m_size / 16 + 1;
    const int quads = side - 1;
    const int perRow = quads > 0 ? std::min((m_size - 1) / 16, (m_size - 1) / quads) : 0;
    const int covered = perRow > 0 ? perRow * quads + 1 : 0;
    if (covered < m_size) {
        const int band = m_size - covered;
        CLog::Get().Warning(fileName + ": the terrain covers " + std::to_string(covered) + " x " +
                            std::to_string(covered) + " of its " + std::to_string(m_size) + " x " +
                            std::to_string(m_size) + " pixels; a band " + std::to_string(band) + " pixels (" +
                            std::to_string(band * int(SHeightGrid::kSpacing)) +
                            " units) wide along the far x and z edges has no ground");
    }
    m_blocks.clear();
    m_blocks.reserve(std::size_t(perRow) * std::size_t(perRow));
    if (perRow > 0) {
        const auto indices = std::make_shared<const STerrainIndices>(side);
        const auto arrays = std::make_shared<STerrainArrays>(side, std::size_t(perRow) * std::size_t(perRow));
        for (int row = 0; row < perRow; ++row)
            for (int column = 0; column < perRow; ++column)
                m_blocks.push_back(new CTerrainBlock(grid, column, row, indices, arrays, m_blocks.size()));
    }
    m_grid = m_blocks;
    m_blocksPerRow = perRow;
    m_blockQuads = quads;
    return 0;
}

int CTerrain::SetMaterial(const std::string& fileName)
{
    auto* material = dynamic_cast<CMaterial*>(CMaterialManager::Get().LoadMaterial(fileName));
    if (material == nullptr)
        return -1;
    for (CTerrainBlock* block : m_blocks)
        block->SetMaterial(material);
    CLog::Get().Message("Terrain texture set to " + fileName);
    return 0;
}

/*
 * Times loading generated height maps of three sizes as terrain, beside merely decoding the same
 * image and reading its heights. Each row writes its map into a temporary folder, mounts that
 * folder for PhysFS and removes both afterwards. Besides the time, the subject's untimed steps
 * compare resident memory before the load and while the terrain stands. Those figures and the
 * counts go into a shared state, each sample overwriting the last, and the remark reads them at
 * the end.
 */
#include "TerrainRows.h"

#include "TablePrinter.h"

#include "game/Terrain.h"
#include "game/TerrainBlock.h"
#include "render/Image.h"
#include "support/ImageWriter.h"

#include <SDL.h>
#include <malloc.h>
#include <physfs.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kRounds = 5;
const char* const kFolder = "terrain-rows";

std::string MapName(int side)
{
    return "heightmap" + std::to_string(side) + ".tga";
}

// Resident memory of this process, in bytes.
long long ResidentBytes()
{
    // The line looks like "VmRSS: 1234 kB": the label's 6 characters are skipped, atoll passes
    // over the blanks, and the factor turns kilobytes into bytes. Without such a line the result
    // is -1.
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atoll(line.c_str() + 6) * 1024;
    return -1;
}

// Rolling hills and a ridge: every height from 0 to 255 occurs, and no two neighbouring blocks
// are alike.
void WriteMap(int side)
{
    std::filesystem::create_directory(kFolder);
    const std::string bytes = test::RawTgaBytes(side, side, 24, [](int x, int z) {
        const double h = 127.5 + 80.0 * std::sin(x * 0.011) * std::cos(z * 0.017) + 47.0 * std::sin((x + z) * 0.05);
        const auto grey = std::uint32_t(std::lround(std::fmin(255.0, std::fmax(0.0, h))));
        // The multiplication copies the grey byte into all three colour channels, 0x80 becoming
        // 0x808080, so a reader gets the same height from whichever channel it takes.
        return grey * 0x010101u;
    });
    std::ofstream(std::string(kFolder) + "/" + MapName(side), std::ios::binary)
        .write(bytes.data(), std::streamsize(bytes.size()));
    const std::string folder = std::filesystem::absolute(kFolder).string();
    // The folder goes at the end of the search path, so a file of the same name in an earlier
    // entry would win. tearDown has to unmount it by this same absolute path.
    if (!PHYSFS_mount(folder.c_str(), nullptr, 1))
        throw std::runtime_error("cannot add " + folder + " to the search path");
}

struct STerrainRowState
{
    long long before = 0;       // resident bytes before the last subject sample
    long long held = 0;         // resident bytes the last load added, measured while it stood
    std::size_t vertices = 0;   // block vertices of the last load
    std::size_t blocks = 0;
    std::size_t heights = 0;    // heights the reference read
};

std::string Bytes(double bytes)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", bytes);
    return text;
}

} // namespace

namespace {

SBenchRow MakeTerrainRow(int side, const std::string& name)
{
    const std::string map = MapName(side);
    auto state = std::make_shared<STerrainRowState>();
    SBenchRow row;
    row.name = name;
    row.maxRepetitions = kRounds;
    row.setUp = [side] { WriteMap(side); };
    row.tearDown = [] {
        // Unmounted before the files are deleted, so the search path never names a folder that is
        // gone.
        PHYSFS_unmount(std::filesystem::absolute(kFolder).string().c_str());
        std::filesystem::remove_all(kFolder);
    };

    // Neighbouring blocks share their edge points: 2049 / 16 + 1 is 129, and 16 blocks of 128
    // steps plus the last point make 2049 again. Likewise 1025 gives 65 and 513 gives 33.
    const int points = side / 16 + 1;
    row.subject.name = "`CTerrain::LoadHeightmap`: 256 blocks of " + std::to_string(points) + " × " +
                       std::to_string(points) + " points";
    // Memory handed back before each sample: a load in a fresh game pays its page faults.
    row.subject.prepare = [state] {
        malloc_trim(0);
        state->before = ResidentBytes();
    };
    row.subject.run = [map] {
        if (CTerrain::Get().LoadHeightmap(map) != 0)
            throw std::runtime_error("the terrain did not load");
    };
    row.subject.finish = [state] {
        // What the load freed (the image, the height grid) may sit in the heap until trimmed.
        malloc_trim(0);
        // Has to be read before Shutdown below, while the blocks still exist; the same goes for
        // the counts.
        state->held = ResidentBytes() - state->before;
        state->vertices = 0;
        // Shared edge points count once per block, so the total exceeds the map's own: 256 blocks
        // of 129 × 129 are 4,260,096 vertices, against 4,198,401 heights.
        for (const CTerrainBlock* block : CTerrain::Get().GetBlocks())
            state->vertices += std::size_t(block->GetSide()) * std::size_t(block->GetSide());
        state->blocks = CTerrain::Get().GetBlocks().size();
        CTerrain::Get().Shutdown();
        malloc_trim(0);
    };

    row.reference.name = "the image decoded and its heights read";
    // Trimmed like the subject, so that the reference also starts without spare heap pages.
    row.reference.prepare = [] { malloc_trim(0); };
    row.reference.run = [state, map] {
        SDL_Surface* surface = LoadSurface(map, CTerrain::kMaxSide, "height maps");
        if (surface == nullptr)
            throw std::runtime_error("the height map did not decode");
        std::vector<float> heights(std::size_t(surface->w) * std::size_t(surface->h));
        SDL_LockSurface(surface);
        const auto* pixels = static_cast<const unsigned char*>(surface->pixels);
        const std::size_t bytesPerPixel = surface->format->BytesPerPixel;
        // Rows are stepped by pitch, not by width times pixel size, because SDL may pad them: 1025
        // pixels of 3 bytes take 3075 bytes, which a 4-byte alignment makes 3076. The first byte
        // of a pixel is enough, as the map is grey.
        for (int z = 0; z < surface->h; ++z)
            for (int x = 0; x < surface->w; ++x)
                heights[std::size_t(x) + std::size_t(z) * std::size_t(surface->w)] =
                    float(pixels[std::size_t(x) * bytesPerPixel + std::size_t(z) * std::size_t(surface->pitch)]);
        SDL_UnlockSurface(surface);
        SDL_FreeSurface(surface);
        state->heights = heights.size();
    };

    row.remark = [state, map] {
        const double perVertex = state->vertices > 0 ? double(state->held) / double(state->vertices) : 0.0;
        // The file still exists at this point because RunBenchRow asks for the remark before
        // tearDown deletes the folder.
        const double fileMib = double(std::filesystem::file_size(std::string(kFolder) + "/" + map)) / (1024.0 * 1024.0);
        return "medians of at most " + std::to_string(kRounds) + "; " + Bytes(fileMib) + " MiB file; " +
               FormatCount(state->blocks) + " blocks, " +
               FormatCount(state->vertices) + " block vertices from " + FormatCount(state->heights) +
               " heights; resident memory the loaded terrain holds: " +
               Bytes(double(state->held) / (1024.0 * 1024.0)) + " MiB, " + Bytes(perVertex) +
               " bytes per block vertex";
    };
    return row;
}

} // namespace

// The rows use one folder name, so each must be torn down before the next is set up.
std::vector<SBenchRow> MakeTerrainRows()
{
    // The smaller maps draw the load's curve against the file's size.
    return {MakeTerrainRow(513, "Height map 513²"), MakeTerrainRow(1025, "Height map 1025²"),
            MakeTerrainRow(2049, "Height map 2049²: memory and time")};
}

#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Where one glyph cell sits on the sheet, in pixels from the top-left corner.
struct SSheetCell
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// A coverage image holding glyph cells side by side on a power-of-two sheet, kept
// one blank pixel apart (and off the edges) so that linear filtering of one cell never
// picks up its neighbour. Cells are laid in rows in the order given, so the sheet reads
// like the character table it came from.
class CGlyphSheet
{
public:
    // Side limit: larger textures are not safe to assume on old GL drivers.
    static constexpr int kMaxSide = 2048;

    // Lays out cells of the given sizes (width, height) on the smallest power-of-two sheet
    // that holds them all, and clears it. Returns false, leaving the sheet empty, when none up
    // to kMaxSide does or a size is negative.
    bool Pack(const std::vector<SSheetCell>& sizes);

    // Sheet extent in pixels; 0 before a successful Pack.
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    // The placed cell for the index-th size passed to Pack.
    const SSheetCell& GetCell(std::size_t index) const { return m_cells.at(index); }
    // How many cells were placed: the number of sizes passed to the last successful Pack.
    std::size_t GetCellCount() const { return m_cells.size(); }

    // Sets the coverage of one sheet pixel; coordinates outside the sheet are ignored.
    void SetCoverage(int x, int y, std::uint8_t coverage);
    // The coverage of one sheet pixel, 0 outside the sheet.
    std::uint8_t GetCoverage(int x, int y) const;

    // The whole sheet as an uncompressed 32-bit TGA file: white everywhere, coverage in
    // alpha, rows stored top row first. Returns empty bytes for an empty sheet.
    std::vector<std::uint8_t> EncodeTga() const;

private:
    bool TryLayout(int width, int height, const std::vector<SSheetCell>& sizes);

    int m_width = 0;
    int m_height = 0;
    std::vector<SSheetCell> m_cells;
    std::vector<std::uint8_t> m_coverage;
};

#include "GlyphSheet.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

constexpr int kPadding = 1;
constexpr int kMinSide = 8;

}

bool CGlyphSheet::Pack(const std::vector<SSheetCell>& sizes)
{
    m_width = 0;
    m_height = 0;
    m_cells.clear();
    m_coverage.clear();
    for (const SSheetCell& size : sizes)
        if (size.width < 0 || size.height < 0)
            return false;

    std::vector<std::pair<int, int>> candidates;
    for (int w = kMinSide; w <= kMaxSide; w *= 2)
        for (int h = kMinSide; h <= kMaxSide; h *= 2)
            candidates.emplace_back(w, h);
    // Least memory first; at equal area the squarer sheet, then the wider one, since
    // rows of cells read more naturally than columns.
    std::sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) {
        const long areaA = long(a.first) * a.second;
        const long areaB = long(b.first) * b.second;
        if (areaA != areaB)
            return areaA < areaB;
        const int skewA = std::abs(a.first - a.second);
        const int skewB = std::abs(b.first - b.second);
        if (skewA != skewB)
            return skewA < skewB;
        return a.first > b.first;
    });

    for (const auto& [w, h] : candidates) {
        if (TryLayout(w, h, sizes)) {
            m_width = w;
            m_height = h;
            m_coverage.assign(std::size_t(w) * std::size_t(h), 0);
            return true;
        }
    }
    m_cells.clear();
    return false;
}

bool CGlyphSheet::TryLayout(int width, int height, const std::vector<SSheetCell>& sizes)
{
    m_cells.clear();
    m_cells.reserve(sizes.size());
    int x = kPadding;
    int y = kPadding;
    int rowHeight = 0;
    for (const SSheetCell& size : sizes) {
        if (size.width + 2 * kPadding > width)
            return false;
        if (x + size.width + kPadding > width) {
            x = kPadding;
            y += rowHeight + kPadding;
            rowHeight = 0;
        }
        if (y + size.height + kPadding > height)
            return false;
        m_cells.push_back(SSheetCell{x, y, size.width, size.height});
        x += size.width + kPadding;
        rowHeight = std::max(rowHeight, size.height);
    }
    return true;
}

void CGlyphSheet::SetCoverage(int x, int y, std::uint8_t coverage)
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return;
    m_coverage[std::size_t(y) * std::size_t(m_width) + std::size_t(x)] = coverage;
}

std::uint8_t CGlyphSheet::GetCoverage(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return 0;
    return m_coverage[std::size_t(y) * std::size_t(m_width) + std::size_t(x)];
}

std::vector<std::uint8_t> CGlyphSheet::EncodeTga() const
{
    if (m_width <= 0 || m_height <= 0)
        return {};

    constexpr std::uint8_t kTrueColour = 2;
    constexpr std::uint8_t kBitsPerPixel = 32;
    // 8 alpha bits, and bit 5 set: rows run top to bottom, matching the coverage buffer
    // and the texture coordinates written alongside the sheet (v = 0 at the top).
    constexpr std::uint8_t kDescriptor = 0x28;

    std::vector<std::uint8_t> out;
    out.reserve(18 + m_coverage.size() * 4);
    auto put16 = [&out](int value) {
        out.push_back(std::uint8_t(value & 0xff));
        out.push_back(std::uint8_t((value >> 8) & 0xff));
    };
    out.push_back(0); // no image id
    out.push_back(0); // no colour map
    out.push_back(kTrueColour);
    for (int i = 0; i < 5; ++i)
        out.push_back(0); // colour map fields, unused
    put16(0); // x origin
    put16(0); // y origin
    put16(m_width);
    put16(m_height);
    out.push_back(kBitsPerPixel);
    out.push_back(kDescriptor);

    // White, so that any colour the text is drawn with comes through unchanged; the
    // shape lives in the alpha alone.
    for (std::uint8_t coverage : m_coverage) {
        out.push_back(0xff); // blue
        out.push_back(0xff); // green
        out.push_back(0xff); // red
        out.push_back(coverage);
    }
    return out;
}

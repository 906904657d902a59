#pragma once

#include "Image.h"
#include "Mesh.h"

#include <functional>

// A texture shared by the pieces of one model, cut into a grid of square cells:
// each piece is painted into its own cells and mapped onto them.
namespace demo {

class CAtlas
{
public:
    // A side x side picture cut into grid x grid cells.
    CAtlas(int side, int grid) : m_image(side, side), m_grid(grid) {}

    // Paints the block of cells wide x high whose top-left cell is (column, row)
    // with paint(u, v) (0..1 across the block, v = 0 at its top); the block's
    // texture rectangle, drawn in a little from its edges so that mip-maps do not
    // mix in the neighbouring cells.
    SUvRect Paint(int column, int row, int wide, int high, const std::function<SColour(double u, double v)>& paint);

    const CImage& Image() const { return m_image; }

private:
    CImage m_image;
    int m_grid;
};

} // namespace demo

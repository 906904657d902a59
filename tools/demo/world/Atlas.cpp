#include "Atlas.h"

namespace demo {

SUvRect CAtlas::Paint(int column, int row, int wide, int high, const std::function<SColour(double u, double v)>& paint)
{
    const int cell = m_image.Width() / m_grid;
    m_image.Paint(column * cell, row * cell, wide * cell, high * cell, paint);
    // Two pixels in: the first mip-map levels then still sample only this block.
    const float side = float(m_image.Width()), inset = 2.0f / side;
    const float top = 1.0f - float(row * cell) / side, bottom = 1.0f - float((row + high) * cell) / side;
    return {float(column * cell) / side + inset, bottom + inset, float((column + wide) * cell) / side - inset,
            top - inset};
}

} // namespace demo

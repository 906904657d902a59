/*
 * Centres a canvas once, from the screen size at construction: a width of 1024 gives x = 448.
 */
#include "render/GUICanvas.h"

#include "render/Renderer.h"

CGUICanvas::CGUICanvas(const std::string& name) : CGUIWidget(name)
{
    const CRenderer& renderer = CRenderer::Get();
    m_width = 128.0f;
    m_height = 128.0f;
    m_x = m_absX = (float(renderer.GetScreenWidth()) - 128.0f) * 0.5f;
    m_y = m_absY = (float(renderer.GetScreenHeight()) - 128.0f) * 0.5f;
}

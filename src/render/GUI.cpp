#include "render/GUI.h"

#include "core/Input.h"
#include "render/Font.h"
#include "render/GUICanvas.h"
#include "render/GUILabel.h"
#include "render/MaterialManager.h"
#include "render/Renderer.h"

#include <SDL.h>

CGUI& CGUI::Get()
{
    static CGUI root;
    return root;
}

CGUI::CGUI() : CGUIWidget("BASE GUI WIDGET") {}

CGUI::~CGUI() = default;

int CGUI::Init()
{
    CMaterialManager::Get().LoadMaterial("defaultfont.ozf");
    return 0;
}

void CGUI::ProcessMouse()
{
    int x = 0, y = 0;
    CInput& input = CInput::Get();
    input.GetMouseState(&x, &y);
    if (!input.IsLeftButtonDown())
        return;
    for (auto& [name, child] : m_children)
        if (child->Contains(float(x), float(y)))
            child->OnClick(float(x), float(y));
}

CGUICanvas* CGUI::CreateCanvas(const std::string& name)
{
    if (!name.empty() && m_canvases.count(name) != 0)
        return nullptr;
    auto& slot = m_canvases[name];
    // A replaced unnamed canvas stays alive: someone may still hold it.
    if (slot)
        m_orphans.push_back(std::move(slot));
    slot = std::make_unique<CGUICanvas>(name);
    return slot.get();
}

CGUI_Label* CGUI::CreateLabel(const std::string& text, const std::string& name, float x, float y, CGUIWidget* parent)
{
    auto* label = new CGUI_Label(text, name);
    if ((parent ? parent : this)->AddChild(label) != 0)
        m_orphans.emplace_back(label);
    label->Move(x, y);
    return label;
}

void CGUI::DrawText(float x, float y, std::string_view text, CFont* font)
{
    CRenderer& renderer = CRenderer::Get();
    if (font == nullptr || !renderer.HasWindow())
        return;
    if (renderer.Begin2D(font) != 0)
        return;
    float pen = x;
    for (const char c : text) {
        const CGlyph glyph = font->GetGlyph(static_cast<unsigned char>(c));
        const CTexRect rect{glyph.u, glyph.v, glyph.width, glyph.height};
        renderer.DrawQuad2D(pen, y, &rect);
        pen += float(glyph.advance);
    }
    renderer.End2D();
}

#include "render/GUILabel.h"

#include "render/Font.h"
#include "render/GUI.h"
#include "render/MaterialManager.h"

namespace {
const char* const kDefaultFont = "defaultfont.ozf";
}

CGUI_Label::CGUI_Label(const std::string& text, const std::string& name) : CGUIWidget(name), m_text(text)
{
    m_font = dynamic_cast<CFont*>(CMaterialManager::Get().FindResource(kDefaultFont));
}

void CGUI_Label::Draw()
{
    if (m_font == nullptr)
        m_font = dynamic_cast<CFont*>(CMaterialManager::Get().LoadMaterial(kDefaultFont));
    CGUI::Get().DrawText(m_absX, m_absY, m_text, m_font);
}

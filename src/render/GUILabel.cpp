/*
 * Keeps a line of text with its colour and font and passes them to CGUI::DrawText at the absolute
 * position. The constructor takes the font only if it is already loaded; Draw loads it otherwise,
 * so a label can be made first.
 */
#include "render/GUILabel.h"

#include "render/Font.h"
#include "render/GUI.h"
#include "render/MaterialManager.h"
#include "script/Handle.h"

namespace {
const char* const kDefaultFont = "defaultfont.ozf";

float ClampChannel(float value)
{
    return value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f;
}
} // namespace

CGUI_Label::CGUI_Label(const std::string& text, const std::string& name) : CGUIWidget(name), m_text(text)
{
    m_font = dynamic_cast<CFont*>(CMaterialManager::Get().FindResource(kDefaultFont));
}

CGUI_Label::~CGUI_Label()
{
    CHandleRegistry::Get().Release(this);
}

bool CGUI_Label::SetText(std::string_view text)
{
    if (text.size() <= kMaxTextBytes) {
        m_text.assign(text);
        return true;
    }
    // text[cut] is the first byte dropped: a three-byte character begun at byte 4095 has a
    // continuation byte at 4096, so the cut moves back to 4095.
    std::size_t cut = kMaxTextBytes;
    // A continuation byte at the cut belongs to a character begun before it: that one goes too.
    for (int back = 0; back < 3 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80; ++back)
        --cut;
    m_text.assign(text.substr(0, cut));
    return false;
}

void CGUI_Label::SetColor(float r, float g, float b)
{
    m_color = SColor{ClampChannel(r), ClampChannel(g), ClampChannel(b)};
}

void CGUI_Label::Draw()
{
    if (!m_visible || m_deleted)
        return;
    if (m_font == nullptr)
        m_font = dynamic_cast<CFont*>(CMaterialManager::Get().LoadMaterial(kDefaultFont));
    CGUI::Get().DrawText(m_absX, m_absY, m_text, m_font, m_color);
}

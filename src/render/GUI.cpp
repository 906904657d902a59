/*
 * Owns the canvases and two kinds of label, and turns text into textured quads. CreateLabel hangs
 * a label in the tree, where it stays; AddLabel keeps it in a separate list, where DeleteLabel
 * only marks it and SweepDeletedLabels later frees it. Draw walks the tree and then that list,
 * each label calling back into DrawText, which brackets its quads with Begin2D and End2D.
 */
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
    // operator[] makes an empty slot for a new name, so the slot is already filled only when the
    // empty name is used again.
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
    // Adoption comes before Move because Move adds the parent's absolute position. A refused label
    // has no parent, so its x and y count from the screen's corner.
    if ((parent ? parent : this)->AddChild(label) != 0)
        m_orphans.emplace_back(label);
    label->Move(x, y);
    return label;
}

namespace {

bool IsControlCodePoint(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

} // namespace

void CGUI::DrawText(float x, float y, std::string_view text, CFont* font, const SColor& color)
{
    CRenderer& renderer = CRenderer::Get();
    if (font == nullptr || !renderer.HasWindow())
        return;
    // A cell is never taller than the sheet (see CFont), so a line that far off the screen shows nothing.
    const float right = float(renderer.GetScreenWidth());
    if (x >= right || y >= float(renderer.GetScreenHeight()) || y + float(font->GetHeight()) <= 0.0f)
        return;
    if (renderer.Begin2D(font) != 0)
        return;
    renderer.SetOverlayColor(color);
    const CGlyph* replacement = font->FindGlyph(U'?');
    const float sheetWidth = float(font->GetWidth());
    float pen = x;
    for (std::size_t at = 0; at < text.size() && pen < right;) {
        const char32_t c = ReadCodePoint(text, at);
        const CGlyph* glyph = font->FindGlyph(c);
        if (glyph == nullptr && !IsControlCodePoint(c))
            glyph = replacement;
        // A skipped character leaves the pen where it is; ReadCodePoint has already moved at, so
        // the loop still ends.
        if (glyph == nullptr)
            continue;
        // Empty cells (the space) and cells wholly left of the screen only move the pen.
        if (glyph->width > 0.0f && glyph->height > 0.0f && pen + glyph->width * sheetWidth > 0.0f) {
            const CTexRect rect{glyph->u, glyph->v, glyph->width, glyph->height};
            renderer.DrawQuad2D(pen, y, &rect);
        }
        pen += float(glyph->advance);
    }
    renderer.End2D();
}

CGUI_Label* CGUI::AddLabel(std::string_view text, float x, float y, bool* whole)
{
    auto label = std::make_unique<CGUI_Label>(std::string(), std::string());
    // The constructor stores its text uncut, so the label starts empty and SetText applies the
    // byte limit.
    const bool kept = label->SetText(text);
    if (whole != nullptr)
        *whole = kept;
    label->m_deletable = true;
    label->SetPosition(x, y);
    m_labels.push_back(std::move(label));
    return m_labels.back().get();
}

bool CGUI::DeleteLabel(CGUI_Label* label)
{
    if (label == nullptr || !label->m_deletable || label->m_deleted)
        return false;
    // Marking leaves the object and the list intact, so pointers to the label stay valid until the
    // sweep.
    label->m_deleted = true;
    ++m_markedLabels;
    return true;
}

int CGUI::SweepDeletedLabels()
{
    if (m_markedLabels == 0)
        return 0;
    // The labels left keep their order, and with it the order of drawing; each freed one releases
    // its handles in its destructor.
    const std::size_t freed = std::erase_if(m_labels, [](const auto& label) { return label->m_deleted; });
    m_markedLabels = 0;
    return int(freed);
}

bool CGUI::SetChildVisible(const std::string& name, bool visible)
{
    CGUIWidget* child = FindChild(name);
    if (child == nullptr)
        return false;
    child->m_visible = visible;
    return true;
}

int CGUI::Shutdown()
{
    m_labels.clear();
    m_markedLabels = 0;
    SetChildVisible(kFrameRateLabelName, true);
    return 0;
}

void CGUI::Draw()
{
    // Checked here too, since the base class's own check would not keep the listed labels from
    // drawing.
    if (!m_visible)
        return;
    CGUIWidget::Draw();
    for (const auto& label : m_labels)
        label->Draw();
}

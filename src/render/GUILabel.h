#pragma once

#include "render/GUIWidget.h"
#include "render/Renderer.h"

#include <cstddef>
#include <string>
#include <string_view>

class CFont;

// A line of UTF-8 text in the engine's default font, drawn with its top-left corner at the
// widget's absolute position (see CGUI::DrawText for the characters the font lacks).
class CGUI_Label : public CGUIWidget
{
public:
    // The longest text SetText keeps, in bytes: a line of the widest screen shows some hundreds of
    // characters, and a label's memory and drawing stay small whatever a script hands it.
    static constexpr std::size_t kMaxTextBytes = 4096;

    // A label showing text in white; finds "defaultfont.ozf" if it is already loaded.
    CGUI_Label(const std::string& text, const std::string& name);
    // Every handle naming the label reads as gone from now on.
    ~CGUI_Label() override;

    // Replaces the text with at most kMaxTextBytes of text, cut before a UTF-8 character that would
    // straddle the limit; true when the whole text was kept.
    bool SetText(std::string_view text);
    // Sets the colour the glyphs are tinted with; each channel is clamped to 0..1 (NaN reads as 0).
    void SetColor(float r, float g, float b);
    const SColor& GetColor() const { return m_color; }
    // True once CGUI::DeleteLabel marked the label: it draws no more and is freed at the next sweep.
    bool IsDeleted() const { return m_deleted; }

    // When visible and not deleted, draws the text (loading the default font on first use);
    // labels draw no children.
    void Draw() override;

    std::string m_text;
    CFont* m_font = nullptr;

private:
    friend class CGUI;

    SColor m_color;
    bool m_deletable = false; // made by CGUI::AddLabel
    bool m_deleted = false;
};

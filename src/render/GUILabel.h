#pragma once

#include "render/GUIWidget.h"

#include <string>

class CFont;

// A line of text in the engine's default font, drawn with its top-left corner at the
// widget's absolute position.
class CGUI_Label : public CGUIWidget
{
public:
    // A label showing text; finds "defaultfont.ozf" if it is already loaded.
    CGUI_Label(const std::string& text, const std::string& name);

    // Draws the text (loading the default font on first use); labels draw no children.
    void Draw() override;

    std::string m_text;
    CFont* m_font = nullptr;
};

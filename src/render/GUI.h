#pragma once

#include "render/GUIWidget.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CFont;
class CGUICanvas;
class CGUI_Label;

// The root of the widget tree ("BASE GUI WIDGET"): draws the overlay text and
// hands left-button presses to its children.
class CGUI : public CGUIWidget
{
public:
    // The process-wide root; it and every widget it owns live until process exit.
    static CGUI& Get();
    ~CGUI() override;

    // Loads the default font; the renderer calls it after each video mode change. Returns 0.
    int Init();
    // The root's direct child of that name, or null; owned by the tree.
    CGUIWidget* FindWidget(const std::string& name) const { return FindChild(name); }
    // Hands a held left button to every direct child under the mouse.
    void ProcessMouse();
    // A new canvas kept by name outside the tree, or null when a canvas of that non-empty
    // name exists; owned by the root.
    CGUICanvas* CreateCanvas(const std::string& name);
    // A new label at (x, y) relative to parent (the root when null). Owned by the parent; when
    // the name is taken there, by the root's list of unadopted widgets.
    CGUI_Label* CreateLabel(const std::string& text, const std::string& name, float x, float y,
                            CGUIWidget* parent = nullptr);
    // Draws text with its first cell's top-left corner at (x, y) pixels; nothing for a null font.
    void DrawText(float x, float y, std::string_view text, CFont* font);

private:
    CGUI();

    std::map<std::string, std::unique_ptr<CGUICanvas>> m_canvases;
    // Labels whose parent refused them; kept so they are neither leaked nor freed under a caller.
    std::vector<std::unique_ptr<CGUIWidget>> m_orphans;
};

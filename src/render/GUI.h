#pragma once

#include "render/GUIWidget.h"
#include "render/Renderer.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CFont;
class CGUICanvas;
class CGUI_Label;

// The root of the widget tree ("BASE GUI WIDGET"): draws the overlay text and
// hands left-button presses to its children. Beside the tree it keeps the labels scripts make
// (AddLabel): drawn over the tree in the order made, and the only widgets ever freed before
// process exit.
class CGUI : public CGUIWidget
{
public:
    // The widget name of the engine's frame-rate label, a child of the root.
    static constexpr const char* kFrameRateLabelName = "txtFPS";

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
    // Draws UTF-8 text in color with its first cell's top-left corner at (x, y) pixels; nothing
    // for a null font. A character the font has no cell for shows as the font's "?", a control
    // character as nothing; drawing stops at the screen's right edge.
    void DrawText(float x, float y, std::string_view text, CFont* font, const SColor& color = SColor{});

    // A new label at (x, y) outside the tree, its text as CGUI_Label::SetText keeps it (the whole
    // text was kept when *whole is left true); owned by the root until SweepDeletedLabels frees it
    // after DeleteLabel, or Shutdown.
    CGUI_Label* AddLabel(std::string_view text, float x, float y, bool* whole = nullptr);
    // Marks a label AddLabel made for deletion: it draws no more from now on and is freed (every
    // handle to it then reading as gone) at the next SweepDeletedLabels. True when marked; false for
    // null, a label of the tree and one already marked.
    bool DeleteLabel(CGUI_Label* label);
    // Frees every label DeleteLabel marked (the frame's deletion step); how many.
    int SweepDeletedLabels();
    // How many labels AddLabel made are alive, marked ones included.
    std::size_t GetAddedLabelCount() const { return m_labels.size(); }
    // Shows or hides the root's child of that name; false when there is none.
    bool SetChildVisible(const std::string& name, bool visible);
    // The end of an engine run: frees every label AddLabel made and shows the frame-rate label
    // again, so that nothing a run's scripts did to the GUI reaches the next run. The tree lives on.
    // Returns 0.
    int Shutdown();

    // The tree, then the labels AddLabel made, in the order made.
    void Draw() override;

private:
    CGUI();

    std::map<std::string, std::unique_ptr<CGUICanvas>> m_canvases;
    // Labels whose parent refused them; kept so they are neither leaked nor freed under a caller.
    std::vector<std::unique_ptr<CGUIWidget>> m_orphans;
    std::vector<std::unique_ptr<CGUI_Label>> m_labels;
    std::size_t m_markedLabels = 0;
};

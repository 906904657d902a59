/*
 * Builds small widget trees and checks that adding, finding, clicking, moving and drawing act on
 * the right widgets in the right order. A probe widget writes its name into a journal, so the
 * order in which clicks and draws travel down the tree can be compared with a list of names. The
 * first tests own their trees, while the later ones work on the single CGUI instance, whose labels
 * and canvases stay from one test to the next, so each uses names of its own. The last test also
 * needs the default font to be unloaded when it starts.
 */
#include "render/Font.h"
#include "render/GUI.h"
#include "render/GUICanvas.h"
#include "render/GUILabel.h"
#include "support/LoadingFixture.h"
#include "render/MaterialManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A widget that writes its name into a shared journal when it is clicked or drawn.
class CProbe : public CGUIWidget
{
public:
    // Move adds to the present position, and a new widget stands at (0, 0), so here it places the
    // probe at exactly (x, y).
    CProbe(const std::string& name, std::vector<std::string>& journal, float x, float y, float w, float h)
        : CGUIWidget(name), m_journal(journal)
    {
        m_width = w;
        m_height = h;
        Move(x, y);
    }

    void OnClick(float, float) override { m_journal.push_back(GetName()); }
    void DrawSelf() override { m_journal.push_back(GetName()); }

private:
    // Held by reference, so the journal has to outlive the probes; the tests declare it before the
    // root, which is therefore destroyed first.
    std::vector<std::string>& m_journal;
};

// Adds a probe under parent at (x, y) relative to it; the parent owns it.
CProbe* AddProbe(CGUIWidget& parent, const std::string& name, std::vector<std::string>& journal, float x, float y,
                 float w = 64, float h = 64)
{
    // Built at the origin and moved only after it is attached, when the parent's position can
    // count: under a parent at (10, 20), Move(5, 6) gives the absolute position (15, 26).
    auto* probe = new CProbe(name, journal, 0, 0, w, h);
    // ASSERT_EQ works only in functions returning void, so a refusal is recorded as a failure and
    // the probe is returned all the same.
    EXPECT_EQ(0, parent.AddChild(probe)) << name;
    probe->Move(x, y);
    return probe;
}

TEST(GUIWidgetTest, AChildNameIsTakenOnlyOnce)
{
    std::vector<std::string> journal;
    CProbe root("root", journal, 0, 0, 100, 100);
    auto* first = new CProbe("twin", journal, 0, 0, 10, 10);
    // AddChild takes ownership only when it answers 0. This probe will be refused, so the test has
    // to free it itself, while first is left to root.
    auto second = std::make_unique<CProbe>("twin", journal, 0, 0, 10, 10);

    EXPECT_EQ(-1, root.AddChild(nullptr));
    EXPECT_EQ(0, root.AddChild(first));
    EXPECT_EQ(&root, first->GetParent());
    EXPECT_EQ(-1, root.AddChild(second.get()));
    // A refusal leaves the widget untouched, with no pointer to a parent that does not own it.
    EXPECT_EQ(nullptr, second->GetParent());
    EXPECT_EQ(first, root.FindChild("twin"));
    EXPECT_EQ(nullptr, root.FindChild("Twin"));
}

TEST(GUIWidgetTest, ClicksReachEnabledWidgetsUnderThePointEdgesIncluded)
{
    std::vector<std::string> journal;
    CProbe root("root", journal, 0, 0, 200, 200);
    CProbe* a = AddProbe(root, "a", journal, 10, 10, 50, 50);       // 10..60
    CProbe* inner = AddProbe(*a, "a.inner", journal, 5, 5, 10, 10); // 15..25
    AddProbe(root, "b", journal, 100, 100, 20, 20);                 // 100..120
    // Added after "c" but named before it: children are visited by name.
    AddProbe(root, "d", journal, 150, 150, 10, 10);
    AddProbe(root, "c", journal, 150, 150, 10, 10);

    // The expected names stand in the order of delivery: the widget itself, then those of its
    // children that contain the point, each followed by its own. At (25.01, 20) the point is past
    // a.inner's right edge, 15 + 10 = 25, but still within a's 10..60, so the click ends at a.
    const struct
    {
        float x, y;
        std::vector<std::string> clicked;
    } cases[] = {
        {20, 20, {"root", "a", "a.inner"}},
        {25, 25, {"root", "a", "a.inner"}}, // the inner widget's right and bottom edges
        {15, 15, {"root", "a", "a.inner"}},
        {25.01f, 20, {"root", "a"}},
        {60, 60, {"root", "a"}},
        {60.01f, 30, {"root"}},
        {120, 120, {"root", "b"}},
        {120, 100, {"root", "b"}},
        {99.99f, 110, {"root"}},
        {155, 155, {"root", "c", "d"}},
        // The widget that receives the click first does not check the point itself.
        {500, 500, {"root"}},
    };
    for (const auto& c : cases) {
        journal.clear();
        root.HandleClick(c.x, c.y);
        EXPECT_EQ(c.clicked, journal) << "click at " << c.x << ", " << c.y;
    }

    // A disabled widget takes no click and passes none on.
    a->m_enabled = false;
    journal.clear();
    root.HandleClick(20, 20);
    EXPECT_EQ(std::vector<std::string>{"root"}, journal);
    a->m_enabled = true;
    // With a enabled again, disabling inner takes out that widget alone.
    inner->m_enabled = false;
    journal.clear();
    root.HandleClick(20, 20);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ((std::vector<std::string>{"root", "a"}), journal);
    // The widget that receives the click first does check its own flag, though it skips the test
    // of the point.
    root.m_enabled = false;
    journal.clear();
    root.HandleClick(20, 20);
    EXPECT_EQ(std::vector<std::string>{}, journal);
}

TEST(GUIWidgetTest, MovingAWidgetCarriesItsDescendantsAlong)
{
    std::vector<std::string> journal;
    // Without a parent, the relative and absolute positions are the same.
    CProbe root("root", journal, 10, 20, 64, 64);
    CProbe* child = AddProbe(root, "child", journal, 5, 6);
    CProbe* grandchild = AddProbe(*child, "grandchild", journal, 1, 2);
    EXPECT_FLOAT_EQ(15, child->m_absX);
    EXPECT_FLOAT_EQ(26, child->m_absY);
    // Offsets add up along the chain: 10 + 5 + 1 = 16 across and 20 + 6 + 2 = 28 down.
    EXPECT_FLOAT_EQ(16, grandchild->m_absX);
    EXPECT_FLOAT_EQ(28, grandchild->m_absY);

    // The arguments are a difference, not a target: 10 + 100 = 110 and 20 - 10 = 10. The
    // descendants keep their relative positions and only their absolute ones change.
    root.Move(100, -10);
    EXPECT_FLOAT_EQ(110, root.m_x);
    EXPECT_FLOAT_EQ(10, root.m_y);
    EXPECT_FLOAT_EQ(110, root.m_absX);
    EXPECT_FLOAT_EQ(10, root.m_absY);
    EXPECT_FLOAT_EQ(5, child->m_x);
    EXPECT_FLOAT_EQ(6, child->m_y);
    EXPECT_FLOAT_EQ(115, child->m_absX);
    EXPECT_FLOAT_EQ(16, child->m_absY);
    EXPECT_FLOAT_EQ(1, grandchild->m_x);
    EXPECT_FLOAT_EQ(2, grandchild->m_y);
    EXPECT_FLOAT_EQ(116, grandchild->m_absX);
    EXPECT_FLOAT_EQ(18, grandchild->m_absY);

    // A later move of the child starts from where its parent now is.
    child->Move(-5, 4);
    // The child's offset becomes (5 - 5, 6 + 4) = (0, 10), which on the root's (110, 10) gives
    // (110, 20).
    EXPECT_FLOAT_EQ(110, child->m_absX);
    EXPECT_FLOAT_EQ(20, child->m_absY);
    EXPECT_FLOAT_EQ(111, grandchild->m_absX);
    EXPECT_FLOAT_EQ(22, grandchild->m_absY);
}

TEST(GUIWidgetTest, DrawVisitsVisibleWidgetsParentFirstInByteWiseNameOrder)
{
    std::vector<std::string> journal;
    CProbe root("root", journal, 0, 0, 64, 64);
    AddProbe(root, "b", journal, 0, 0);
    CProbe* a = AddProbe(root, "a", journal, 0, 0);
    AddProbe(*a, "a2", journal, 0, 0);
    AddProbe(*a, "a1", journal, 0, 0);
    AddProbe(root, "B", journal, 0, 0);
    CProbe* hidden = AddProbe(root, "c", journal, 0, 0);
    AddProbe(*hidden, "c1", journal, 0, 0);
    // c1 stays visible itself, yet is not drawn, because a hidden widget does not pass the draw
    // on.
    hidden->m_visible = false;

    root.Draw();
    // Upper case sorts before lower case by byte value ('B' is 0x42, 'a' is 0x61), and a's
    // children come before its sibling b.
    EXPECT_EQ((std::vector<std::string>{"root", "B", "a", "a1", "a2", "b"}), journal);

    journal.clear();
    root.m_visible = false;
    root.Draw();
    EXPECT_EQ(std::vector<std::string>{}, journal);
}

TEST(GUITest, LabelsArePlacedRelativeToTheirParent)
{
    CGUI& gui = CGUI::Get();
    EXPECT_EQ("BASE GUI WIDGET", gui.GetName());

    CGUI_Label* top = gui.CreateLabel("FPS: ", "labels.top", 3, 20);
    ASSERT_NE(nullptr, top);
    EXPECT_EQ("FPS: ", top->m_text);
    EXPECT_EQ(&gui, top->GetParent());
    EXPECT_EQ(top, gui.FindWidget("labels.top"));
    EXPECT_FLOAT_EQ(3, top->m_absX);
    EXPECT_FLOAT_EQ(20, top->m_absY);

    CGUI_Label* nested = gui.CreateLabel("inner", "labels.nested", 4, 5, top);
    EXPECT_EQ(top, nested->GetParent());
    EXPECT_EQ(nested, top->FindChild("labels.nested"));
    EXPECT_FLOAT_EQ(4, nested->m_x);
    // The nested label's offset is added to its parent's place: 3 + 4 = 7 and 20 + 5 = 25.
    EXPECT_FLOAT_EQ(7, nested->m_absX);
    EXPECT_FLOAT_EQ(25, nested->m_absY);
    // The root looks only at its own children.
    EXPECT_EQ(nullptr, gui.FindWidget("labels.nested"));

    // A taken name still gives a usable label, owned by the root rather than leaked.
    CGUI_Label* refused = gui.CreateLabel("second", "labels.top", 8, 9);
    ASSERT_NE(nullptr, refused);
    EXPECT_NE(top, refused);
    // The refused label does not replace the holder of the name, so lookups still find the first
    // one.
    EXPECT_EQ(top, gui.FindWidget("labels.top"));
    EXPECT_EQ("FPS: ", top->m_text);
    EXPECT_EQ("second", refused->m_text);
    EXPECT_FLOAT_EQ(8, refused->m_absX);
    EXPECT_FLOAT_EQ(9, refused->m_absY);
}

TEST(GUITest, CanvasesAreKeptByNameOutsideTheTree)
{
    CGUI& gui = CGUI::Get();
    CGUICanvas* canvas = gui.CreateCanvas("canvas.one");
    ASSERT_NE(nullptr, canvas);
    EXPECT_EQ("canvas.one", canvas->GetName());
    EXPECT_EQ(nullptr, gui.CreateCanvas("canvas.one"));
    // A canvas is no child of the root, so the widget lookup misses it.
    EXPECT_EQ(nullptr, gui.FindWidget("canvas.one"));
    EXPECT_EQ(nullptr, canvas->GetParent());
    EXPECT_FLOAT_EQ(128, canvas->m_width);
    EXPECT_FLOAT_EQ(128, canvas->m_height);
    // No video mode: the screen is 0 x 0, so centring puts the canvas half off it.
    EXPECT_FLOAT_EQ(-64, canvas->m_x);
    // Centring gives (0 - 128) / 2 = -64, and with no parent the absolute position is the same.
    EXPECT_FLOAT_EQ(-64, canvas->m_absY);

    // Unnamed canvases never clash; the earlier one stays usable.
    CGUICanvas* unnamed = gui.CreateCanvas("");
    CGUICanvas* unnamedAgain = gui.CreateCanvas("");
    ASSERT_NE(nullptr, unnamed);
    ASSERT_NE(nullptr, unnamedAgain);
    EXPECT_NE(unnamed, unnamedAgain);
    EXPECT_EQ("", unnamed->GetName());
    EXPECT_FLOAT_EQ(128, unnamed->m_width);
}

TEST(GUITest, ALabelLoadsTheDefaultFontWhenFirstDrawn)
{
    test::CLoadingScope loading;
    CMaterialManager& materials = CMaterialManager::Get();
    // Were the font loaded already, the label would find it on creation and the loading at first
    // draw would go untested.
    ASSERT_EQ(nullptr, materials.FindResource("defaultfont.ozf"));

    CGUI_Label* early = CGUI::Get().CreateLabel("early", "font.early", 0, 0);
    EXPECT_EQ(nullptr, early->m_font);
    test::Console([&] { early->Draw(); });
    CResource* font = materials.FindResource("defaultfont.ozf");
    // dynamic_cast gives null for a null pointer as well as for another type, so one check covers
    // a missing font and a resource of the wrong kind.
    ASSERT_NE(nullptr, dynamic_cast<CFont*>(font));
    EXPECT_EQ(font, early->m_font);

    // A label made once the font is loaded finds it at once.
    CGUI_Label* late = CGUI::Get().CreateLabel("late", "font.late", 0, 0);
    EXPECT_EQ(font, late->m_font);
}

} // namespace

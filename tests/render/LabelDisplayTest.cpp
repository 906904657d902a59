// Labels made by scripts, checked by drawing whole engine frames and reading the pixels back.

#include "support/VideoTest.h"

#include "render/Font.h"
#include "render/GUI.h"
#include "render/GUILabel.h"
#include "render/MaterialManager.h"
#include "script/ScriptSystem.h"

#include <lua.hpp>

#include <algorithm>
#include <string>

namespace {

using test::ColourText;
using test::Near;
using test::kSkyB;
using test::kSkyG;
using test::kSkyR;

class LabelDisplayTest : public test::CVideoTest
{
protected:
    // One whole engine frame, as it was drawn before the swap.
    SImage DrawFrame()
    {
        SImage frame;
        CRenderer::Get().CaptureNextFrame(&frame);
        m_clock += 16;
        EXPECT_EQ(0, Frame(m_clock));
        EXPECT_EQ(kWidth, frame.width);
        return frame;
    }

    // The pixels in [x0, x1) x [y0, y1) (clipped to the frame) within a small distance of (r, g, b).
    static int Count(const SImage& image, int r, int g, int b, int x0 = 0, int y0 = 0, int x1 = kWidth, int y1 = kHeight)
    {
        int count = 0;
        for (int y = std::max(y0, 0); y < std::min(y1, int(image.height)); ++y)
            for (int x = std::max(x0, 0); x < std::min(x1, int(image.width)); ++x)
                if (Near(image.At(unsigned(x), unsigned(y)), r, g, b, 8))
                    ++count;
        return count;
    }

    // The pixels that are not sky.
    static int CountInk(const SImage& image, int x0, int y0, int x1, int y1)
    {
        return (x1 - x0) * (y1 - y0) - Count(image, kSkyR, kSkyG, kSkyB, x0, y0, x1, y1);
    }

    // The label behind the script global name, or null.
    static CGUI_Label* Label(const char* name)
    {
        lua_State* L = CScriptSystem::Get().GetState();
        lua_getglobal(L, name);
        auto* label = static_cast<CGUI_Label*>(CScriptSystem::GetHandle(L, -1, EHandleKind::Label));
        lua_pop(L, 1);
        return label;
    }

    std::uint32_t m_clock = 1000;
};

// The engine's font: "Score: 12" is nine cells of 8 x 15 pixels.
TEST_F(LabelDisplayTest, ALabelShowsWherePutInItsColourUntilHiddenOrDeleted)
{
    OpenWindow();
    ASSERT_EQ("", Run("score = CreateLabel('Score: 12', 100, 60) SetLabelColor(score, 1, 0, 0)"));
    SImage frame = DrawFrame();
    // The font's strokes are smoothed: their cores are the colour itself, their edges blend.
    const int red = Count(frame, 255, 0, 0, 100, 60, 172, 76);
    EXPECT_GT(red, 25) << "the glyphs, in red";
    EXPECT_GT(CountInk(frame, 100, 60, 172, 76), 100);
    EXPECT_EQ(red, Count(frame, 255, 0, 0)) << "red only where the label was put";
    EXPECT_GT(CountInk(frame, 0, 20, 40, 36), 40) << "the frame rate is still shown";

    ASSERT_EQ("", Run("SetLabelColor(score, 0, 0, 1) SetLabelPosition(score, 200, 150)"));
    frame = DrawFrame();
    EXPECT_EQ(0, Count(frame, 255, 0, 0));
    EXPECT_EQ(0, CountInk(frame, 100, 60, 172, 76)) << "nothing left where it was";
    const int blue = Count(frame, 0, 0, 255, 200, 150, 272, 166);
    EXPECT_GT(blue, 25);
    EXPECT_EQ(blue, Count(frame, 0, 0, 255));

    ASSERT_EQ("", Run("ShowLabel(score, false)"));
    EXPECT_EQ(0, CountInk(DrawFrame(), 100, 40, kWidth, kHeight)) << "hidden";
    ASSERT_EQ("", Run("ShowLabel(score, true)"));
    EXPECT_EQ(blue, Count(DrawFrame(), 0, 0, 255)) << "shown again";

    // Deleted: gone from the frame the deletion step frees it in.
    ASSERT_TRUE(CGUI::Get().DeleteLabel(Label("score")));
    EXPECT_EQ(0, CountInk(DrawFrame(), 100, 40, kWidth, kHeight));
    EXPECT_EQ("handle (gone)", Eval("tostring(score)"));
}

TEST_F(LabelDisplayTest, ShowFrameRateFalseRemovesTheFrameRateText)
{
    OpenWindow();
    EXPECT_GT(CountInk(DrawFrame(), 0, 20, 40, 36), 40) << "\"FPS: \" shows at start";
    ASSERT_EQ("", Run("assert(ShowFrameRate(false) == true)"));
    EXPECT_EQ(0, CountInk(DrawFrame(), 0, 0, kWidth, kHeight)) << "nothing drawn at all";
    ASSERT_EQ("", Run("ShowFrameRate(true)"));
    EXPECT_GT(CountInk(DrawFrame(), 0, 20, 40, 36), 40);
}

// A font made here, whose cells tell the glyphs apart: "A" is a full 8 x 8 block, "?" its top half
// and the Latin-1 "é" (0xE9) its bottom half.
TEST_F(LabelDisplayTest, TextIsReadAsUTF8AndWhatTheFontLacksShowsAsAQuestionMark)
{
    OpenWindow();
    test::WriteFile("data/labelsheet.tga", test::RawTgaBytes(32, 8, 32, [](int x, int y) -> std::uint32_t {
                        const bool opaque = x < 8 || (x < 16 && y < 4) || (x < 24 && x >= 16 && y >= 4);
                        return opaque ? 0xffffffffu : 0x00000000u;
                    }));
    // Fonts live until process exit, their textures only as long as the window: a name of its own
    // for each run of the test.
    static int s_run = 0;
    const std::string fontName = "labelfont" + std::to_string(++s_run) + ".ozf";
    test::WriteFile("data/" + fontName,
                    "a font for label tests\nlabelsheet.tga\n3\nA 8 0 0 0.25 1\n? 8 0.25 0 0.25 1\n\xE9 8 0.5 0 0.25 1\n");
    auto* font = dynamic_cast<CFont*>(CMaterialManager::Get().LoadMaterial(fontName));
    ASSERT_NE(nullptr, font);
    ASSERT_NE(0u, font->GetTextureId());

    // A, é in UTF-8, a check mark (not in the font), NUL and a tab (controls: nothing), é as one
    // Latin-1 byte, A.
    ASSERT_EQ("", Run("ShowFrameRate(false)\n"
                      "text = CreateLabel('A\\195\\169\\226\\156\\147\\0\\t\\233A', 40, 100)\n"
                      "edge = CreateLabel('AAA', -12, 140)\n"
                      "long = CreateLabel(string.rep('A', 65536), 0, 200)\n"
                      "for _, l in ipairs({text, edge, long}) do SetLabelColor(l, 0, 1, 0) end"));
    for (const char* name : {"text", "edge", "long"})
        Label(name)->m_font = font;
    const SImage frame = DrawFrame();

    enum EShape { kFull, kTop, kBottom, kNone };
    const EShape shapes[] = {kFull, kBottom, kTop, kBottom, kFull, kNone};
    for (int slot = 0; slot < 6; ++slot) {
        SCOPED_TRACE(::testing::Message() << "cell " << slot);
        const unsigned x = 40 + 8 * unsigned(slot) + 4;
        const std::uint32_t top = frame.At(x, 101), bottom = frame.At(x, 106);
        const bool topInk = shapes[slot] == kFull || shapes[slot] == kTop;
        const bool bottomInk = shapes[slot] == kFull || shapes[slot] == kBottom;
        EXPECT_TRUE(topInk ? Near(top, 0, 255, 0) : Near(top, kSkyR, kSkyG, kSkyB)) << ColourText(top);
        EXPECT_TRUE(bottomInk ? Near(bottom, 0, 255, 0) : Near(bottom, kSkyR, kSkyG, kSkyB)) << ColourText(bottom);
    }
    EXPECT_EQ(64 + 32 + 32 + 32 + 64, Count(frame, 0, 255, 0, 30, 95, 100, 115)) << "two full cells, three halves";

    // Begun left of the screen: the second A shows its right half, the third whole.
    EXPECT_EQ(4 * 8 + 8 * 8, Count(frame, 0, 255, 0, 0, 135, 30, 155));
    EXPECT_TRUE(Near(frame.At(0, 142), 0, 255, 0)) << ColourText(frame.At(0, 142));
    EXPECT_TRUE(Near(frame.At(12, 142), kSkyR, kSkyG, kSkyB)) << ColourText(frame.At(12, 142));

    // 64 KiB of text: kept cut, and drawn across the whole width.
    EXPECT_EQ(CGUI_Label::kMaxTextBytes, Label("long")->m_text.size());
    EXPECT_EQ(int(kWidth) * 8, Count(frame, 0, 255, 0, 0, 200, kWidth, 208));
}

} // namespace

// The text-on-screen functions through scripts, on a started engine without a window.

#include "support/LoadingFixture.h"
#include "support/VideoTest.h"
#include "support/WorldTest.h"

#include "app/Engine.h"
#include "render/GUI.h"
#include "render/GUILabel.h"
#include "script/ScriptSystem.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using S = CScriptSystem;

// Gives each test a set of script globals to pass as arguments: a live label, one marked for
// deletion, one already freed, and handles of other kinds that the label functions have to refuse.
class LabelFunctionsTest : public test::CWorldTest
{
protected:
    void SetUp() override
    {
        // Runs first because the lines below already need the script state.
        test::CWorldTest::SetUp();
        SetGlobal("object", &m_object);
        lua_State* L = S::Get().GetState();
        // The handle wraps the address of a plain int, so nothing may use it as a joint; it serves
        // to show that a handle of the wrong kind is refused.
        S::PushHandle(L, EHandleKind::Joint, &m_jointStandIn);
        lua_setglobal(L, "joint");
        ASSERT_EQ("", Run("entity = CreateScriptableEntity()\n"
                          "label = CreateLabel('Score: 0', 10, 20)\n"
                          "marked = CreateLabel('marked', 0, 0)\n"
                          "gone = CreateLabel('gone', 0, 0)"));
        // Marking alone leaves the label alive; the sweep below frees it, and its handle then
        // reads as gone.
        ASSERT_TRUE(CGUI::Get().DeleteLabel(Label("gone")));
        ASSERT_EQ(1, CGUI::Get().SweepDeletedLabels());
        // Marked after the sweep, so this label stays in the state between deleted and freed until
        // the next deletion step. Marked any earlier, it would have been swept along with gone.
        ASSERT_TRUE(CGUI::Get().DeleteLabel(Label("marked")));
    }

    // The label behind the script global name, or null.
    static CGUI_Label* Label(const std::string& name)
    {
        lua_State* L = S::Get().GetState();
        lua_getglobal(L, name.c_str());
        // The cast relies on asking for EHandleKind::Label, the kind under which labels are handed
        // to scripts.
        auto* label = static_cast<CGUI_Label*>(S::GetHandle(L, -1, EHandleKind::Label));
        // Leaves the Lua stack as it was found. The pointer stays good after the pop because the
        // GUI owns the label, not the script value.
        lua_pop(L, 1);
        return label;
    }

    // Evaluates expression; its value as tostring shows it, and the warnings it logged.
    std::string EvalWarned(const std::string& expression, std::vector<std::string>& warnings)
    {
        std::string value;
        warnings.clear();
        // Console runs the callback and returns the logged lines, so the value has to come out
        // through the captured variable. Finding the prefix at position 0 with rfind means the
        // line starts with it.
        for (const std::string& line : test::Console([&] { value = Eval(expression); }))
            if (line.rfind("WARNING: ", 0) == 0)
                warnings.push_back(line);
        return value;
    }

    test::CCameraHolder m_object;
    // Only its address is used, as the target of the joint handle.
    int m_jointStandIn = 0;
};

// A bad argument value does not raise a script error: the call answers nil or false and logs
// exactly one warning, and a good call logs none unless it had to cut the text.
TEST_F(LabelFunctionsTest, AnswersRefusalsAndTheirOneWarning)
{
    struct Case
    {
        const char* call;
        const char* value;   // as tostring shows it; "label" for any label handle
        const char* warning; // the one warning's text after "WARNING: ", up to the script line; "" for none
    };
    // The cases run in order on one engine, so changes to label carry over to later rows. The
    // 90000 bytes in one warning are 30000 check marks of three bytes each in UTF-8.
    const Case cases[] = {
        {"CreateLabel('Score: 10', 5, 6)", "label", ""},
        {"CreateLabel('', 0, 0)", "label", ""},
        {"CreateLabel(12, '3', '4')", "label", ""}, // numbers as text, numeric strings as numbers
        {"CreateLabel('off screen', -1e30, 1e30)", "label", ""},
        {"CreateLabel('h\\195\\169llo \\226\\156\\147 \\0 \\255', 0, 0)", "label", ""},
        {"CreateLabel(string.rep('x', 65536), 0, 0)", "label", "CreateLabel: text of 65536 bytes cut to 4096"},
        {"CreateLabel(nil, 0, 0)", "nil", "CreateLabel: the text must be a string, got nil"},
        {"CreateLabel({}, 0, 0)", "nil", "CreateLabel: the text must be a string, got table"},
        {"CreateLabel(true, 0, 0)", "nil", "CreateLabel: the text must be a string, got boolean"},
        {"CreateLabel(label, 0, 0)", "nil", "CreateLabel: the text must be a string, got label "},
        {"CreateLabel('a', 0/0, 0)", "nil", "CreateLabel: x is not finite"},
        {"CreateLabel('a', 0, math.huge)", "nil", "CreateLabel: y is not finite"},
        {"CreateLabel('a', -math.huge, 0)", "nil", "CreateLabel: x is not finite"},
        {"CreateLabel('a', 1e39, 0)", "nil", "CreateLabel: x is not finite"}, // beyond single precision
        {"CreateLabel('a', 'left', 0)", "nil", "CreateLabel: x must be a number, got string"},
        {"CreateLabel('a', 0, nil)", "nil", "CreateLabel: y must be a number, got nil"},

        {"SetLabelText(label, 'Score: 20')", "true", ""},
        {"SetLabelText(label, '')", "true", ""},
        {"SetLabelText(label, 7)", "true", ""},
        {"SetLabelText(label, string.rep('\\226\\156\\147', 30000))", "true",
         "SetLabelText: text of 90000 bytes cut to 4096"},
        {"SetLabelText(label, nil)", "false", "SetLabelText: the text must be a string, got nil"},
        {"SetLabelText(label, {})", "false", "SetLabelText: the text must be a string, got table"},
        {"SetLabelText(nil, 'a')", "false", "SetLabelText: wants a label, got nil"},
        {"SetLabelText('label', 'a')", "false", "SetLabelText: wants a label, got string"},
        {"SetLabelText(entity, 'a')", "false", "SetLabelText: wants a label, got entity "},
        {"SetLabelText(object, 'a')", "false", "SetLabelText: wants a label, got "},
        {"SetLabelText(joint, 'a')", "false", "SetLabelText: wants a label, got joint "},
        {"SetLabelText(gone, 'a')", "false", "SetLabelText: wants a label, got a handle to something gone"},
        {"SetLabelText(marked, 'a')", "false", "SetLabelText: the label is deleted"},

        {"SetLabelPosition(label, 30, 40.5)", "true", ""},
        {"SetLabelPosition(label, -5000, 1e9)", "true", ""},
        {"SetLabelPosition(label, 0/0, 0)", "false", "SetLabelPosition: x is not finite"},
        {"SetLabelPosition(label, 0, -math.huge)", "false", "SetLabelPosition: y is not finite"},
        {"SetLabelPosition(label, {1, 2}, 0)", "false", "SetLabelPosition: x must be a number, got table"},
        {"SetLabelPosition(entity, 1, 2)", "false", "SetLabelPosition: wants a label, got entity "},
        {"SetLabelPosition(gone, 1, 2)", "false", "SetLabelPosition: wants a label, got a handle to something gone"},

        {"SetLabelColor(label, 0.25, 0.5, 1)", "true", ""},
        {"SetLabelColor(label, -3, 2, 1e30)", "true", ""}, // clamped to 0..1
        {"SetLabelColor(label, 0/0, 0, 0)", "false", "SetLabelColor: red is not finite"},
        {"SetLabelColor(label, 0, math.huge, 0)", "false", "SetLabelColor: green is not finite"},
        {"SetLabelColor(label, 0, 0, -math.huge)", "false", "SetLabelColor: blue is not finite"},
        {"SetLabelColor(label, 0, 0, 'blue')", "false", "SetLabelColor: blue must be a number, got string"},
        {"SetLabelColor(joint, 1, 1, 1)", "false", "SetLabelColor: wants a label, got joint "},
        {"SetLabelColor(marked, 1, 1, 1)", "false", "SetLabelColor: the label is deleted"},

        {"ShowLabel(label, false)", "true", ""},
        {"ShowLabel(label, true)", "true", ""},
        {"ShowLabel(label, nil)", "false", "ShowLabel: the flag must be true or false, got nil"},
        {"ShowLabel(label, 1)", "false", "ShowLabel: the flag must be true or false, got number"},
        {"ShowLabel(object, true)", "false", "ShowLabel: wants a label, got "},
        {"ShowLabel(gone, true)", "false", "ShowLabel: wants a label, got a handle to something gone"},

        {"ShowFrameRate(false)", "true", ""},
        {"ShowFrameRate(true)", "true", ""},
        {"ShowFrameRate('no')", "false", "ShowFrameRate: the flag must be true or false, got string"},
        {"ShowFrameRate(nil)", "false", "ShowFrameRate: the flag must be true or false, got nil"},
    };
    std::vector<std::string> warnings;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        const std::string value = EvalWarned(c.call, warnings);
        // A label's text form goes on after the word with something that differs by label, so only
        // the start is compared.
        if (std::string(c.value) == "label")
            EXPECT_EQ(0u, value.rfind("label ", 0)) << value;
        else
            EXPECT_EQ(c.value, value);
        if (*c.warning == '\0') {
            EXPECT_TRUE(warnings.empty()) << ::testing::PrintToString(warnings);
            continue;
        }
        // Has to stop the test on failure, since the next line reads the first element.
        ASSERT_EQ(1u, warnings.size()) << ::testing::PrintToString(warnings);
        // Compared as a prefix because the logged line goes on with the place in the script.
        EXPECT_EQ(0u, warnings[0].rfind(std::string("WARNING: ") + c.warning, 0)) << warnings[0];
    }
}

// Unlike a bad value, a wrong number of arguments raises an error that ends the calling script
// unless it is caught.
TEST_F(LabelFunctionsTest, AWrongArgumentCountIsAScriptError)
{
    const struct
    {
        const char* name;
        int count;
        const char* argument; // a good value for every position
    } functions[] = {
        {"CreateLabel", 3, "1"},     {"SetLabelText", 2, "label"}, {"SetLabelPosition", 3, "label"},
        {"SetLabelColor", 4, "label"}, {"ShowLabel", 2, "label"},  {"ShowFrameRate", 1, "true"},
    };
    // Taken before the calls, to show at the end that none of them made a label before it was
    // refused.
    const std::size_t before = CGUI::Get().GetAddedLabelCount();
    for (const auto& f : functions)
        for (const int count : {0, f.count - 1, f.count + 1}) {
            // SetLabelPosition, for example, is tried with 0, 2 and 4 arguments, the last as
            // "SetLabelPosition(label, label, label, label)".
            std::string call = std::string(f.name) + "(";
            for (int i = 0; i < count; ++i)
                call += std::string(i ? ", " : "") + f.argument;
            call += ")";
            if (count == f.count)
                continue;
            SCOPED_TRACE(call);
            // pcall answers false only when the function raised an error. A call that merely
            // warned and returned false would make pcall answer true, so this tells the two kinds
            // of refusal apart.
            EXPECT_EQ("false", Eval("pcall(function() return " + call + " end)"));
        }
    EXPECT_EQ(before, CGUI::Get().GetAddedLabelCount()) << "a refused count made a label";
}

TEST_F(LabelFunctionsTest, TheCallsChangeTheLabelTheHandleNames)
{
    // The pointer may be kept through the whole test because nothing below deletes this label.
    CGUI_Label* label = Label("label");
    ASSERT_NE(nullptr, label);
    EXPECT_EQ("Score: 0", label->m_text);
    EXPECT_FLOAT_EQ(10, label->m_absX);
    EXPECT_FLOAT_EQ(20, label->m_absY);
    EXPECT_TRUE(label->m_visible);

    ASSERT_EQ("", Run("SetLabelText(label, 'a\\0b\\0')"));
    // The length has to be given: built from the literal alone, the string would end at the first
    // NUL and hold just "a".
    EXPECT_EQ(std::string("a\0b\0", 4), label->m_text) << "a Lua string's NULs are kept";
    ASSERT_EQ("", Run("SetLabelPosition(label, 0.1, 300.7)"));
    // The label stood at 10. Adding the difference 0.1 - 10 in single precision would give about
    // 0.1000004, too far from 0.1f for this comparison.
    EXPECT_FLOAT_EQ(0.1f, label->m_absX) << "placed exactly, not moved by a difference";
    EXPECT_FLOAT_EQ(300.7f, label->m_absY);
    ASSERT_EQ("", Run("SetLabelColor(label, -0.5, 0.25, 7)"));
    // Each component is clamped to 0..1 by itself: -0.5 becomes 0, 7 becomes 1, and 0.25 is kept.
    EXPECT_FLOAT_EQ(0.0f, label->GetColor().r);
    EXPECT_FLOAT_EQ(0.25f, label->GetColor().g);
    EXPECT_FLOAT_EQ(1.0f, label->GetColor().b);
    ASSERT_EQ("", Run("ShowLabel(label, false)"));
    EXPECT_FALSE(label->m_visible);

    // Long text is cut at 4096 bytes, never inside a character: "x" then two-byte characters
    // puts a character across the limit.
    ASSERT_EQ("", Run("SetLabelText(label, 'x' .. string.rep('\\195\\169', 40000))"));
    // One byte for "x" and 2047 characters of two bytes make 4095; the next character would need
    // bytes 4096 and 4097, so it is dropped whole.
    EXPECT_EQ(4095u, label->m_text.size());
    // This is the second byte of the two-byte character, so the text ends on a complete one.
    EXPECT_EQ('\xA9', label->m_text.back());
    ASSERT_EQ("", Run("SetLabelText(label, string.rep('y', 4096))"));
    EXPECT_EQ(4096u, label->m_text.size()) << "the limit itself is kept whole";

    // The frame-rate label is the tree's; its visibility is all ShowFrameRate touches.
    CGUIWidget* fps = CGUI::Get().FindWidget(CGUI::kFrameRateLabelName);
    ASSERT_NE(nullptr, fps);
    ASSERT_EQ("", Run("ShowFrameRate(false)"));
    EXPECT_FALSE(fps->m_visible);
    ASSERT_EQ("", Run("ShowFrameRate(true)"));
    EXPECT_TRUE(fps->m_visible);
    // The frame-rate label is a real label in the tree but was not added by a script, so
    // DeleteLabel answers false and leaves it alone.
    EXPECT_FALSE(CGUI::Get().DeleteLabel(dynamic_cast<CGUI_Label*>(fps))) << "only scripts' labels are deletable";
    EXPECT_FALSE(CGUI::Get().DeleteLabel(nullptr));
}

// Deleted labels are freed at the frame's deletion step and their handles then read as gone;
// whatever is left goes when the engine stops, which also shows the frame rate again.
TEST_F(LabelFunctionsTest, DeletedLabelsGoAtTheDeletionStepAndAllAtShutDown)
{
    CGUI& gui = CGUI::Get();
    // Keeps the same handle in a second variable and as a table key, to check later that freeing
    // the label does not change the handle's identity.
    ASSERT_EQ("", Run("same = label; kept = {[label] = 'score'}"));
    ASSERT_TRUE(gui.DeleteLabel(Label("label")));
    // The marked label can still be reached through its handle, but a second deletion is refused,
    // so it cannot be queued twice.
    EXPECT_FALSE(gui.DeleteLabel(Label("label"))) << "already marked";
    EXPECT_EQ("label", Eval("tostring(label):match('^%a+')")) << "marked, not yet gone";
    // Still counts both marked labels, because marking does not lower the count.
    const std::size_t alive = gui.GetAddedLabelCount();
    // The deletion step is part of the frame, so no explicit sweep is needed here.
    ASSERT_EQ(0, Frame(16));
    EXPECT_EQ(alive - 2, gui.GetAddedLabelCount()) << "label and the fixture's marked one freed";
    EXPECT_EQ("handle (gone)", Eval("tostring(label)"));
    // A table entry stored under the handle can still be found after the label is freed, so
    // scripts may go on using handles as keys.
    EXPECT_EQ("true", Eval("same == label and kept[label] == 'score'")) << "the value stays one value";
    EXPECT_EQ("false", Eval("SetLabelText(same, 'x')"));

    // Many labels made and deleted over frames: none is left behind.
    const std::size_t before = gui.GetAddedLabelCount();
    // Makes 20 x 500 = 10000 labels in all, each with text of the full 4096 bytes. As every round
    // is freed by its own frame, no more than 500 of them are alive at once.
    for (int frame = 0; frame < 20; ++frame) {
        ASSERT_EQ("", Run("batch = {} for i = 1, 500 do batch[i] = CreateLabel(string.rep('z', 4096), i, i) end"));
        lua_State* L = S::Get().GetState();
        lua_getglobal(L, "batch");
        for (int i = 1; i <= 500; ++i) {
            // Pushes the entry above the table. It has to be popped before the next turn, or index
            // -1 would no longer be the table.
            lua_rawgeti(L, -1, i);
            ASSERT_TRUE(gui.DeleteLabel(static_cast<CGUI_Label*>(S::GetHandle(L, -1, EHandleKind::Label))));
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        // Frame times go on from the 16 used above, in steps of 16: 32, 48 and so on up to 336.
        ASSERT_EQ(0, Frame(32 + 16 * frame));
    }
    EXPECT_EQ(before, gui.GetAddedLabelCount());
    // The script still holds the handles of the last round; they now read as gone, so the pattern
    // finds no "label" at the start and gives nil.
    EXPECT_EQ("nil", Eval("tostring(batch[1]):match('^label')"));

    // Hidden first, so that finding it visible after the shut-down proves that stopping the engine
    // restores it.
    ASSERT_EQ("", Run("ShowFrameRate(false)"));
    velmar::ShutdownEngine();
    // The CGUI object and its frame-rate label outlast the shut-down, so the reference is still
    // good; the labels made by scripts do not.
    EXPECT_EQ(0u, gui.GetAddedLabelCount());
    EXPECT_TRUE(gui.FindWidget(CGUI::kFrameRateLabelName)->m_visible);
    // Started again for the fixture's own shut-down.
    const std::string app = std::filesystem::read_symlink("/proc/self/exe").string();
    // Passes the running program's own path, which Linux offers as the link /proc/self/exe.
    ASSERT_EQ(0, velmar::InitEngine(app.c_str()));
}

} // namespace

// The window's script functions without a window: the title and the full-screen wish are kept
// for the window to come, and bad arguments are refused with one warning.

#include "render/Renderer.h"
#include "support/WorldTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

class WindowFunctionsTest : public test::CWorldTest
{
};

TEST_F(WindowFunctionsTest, TheTitleAndTheFullScreenWishWaitForTheWindow)
{
    CRenderer& renderer = CRenderer::Get();
    // The default uses the last part of the working directory: started in /tmp/crates, the title
    // is "Velmar: crates".
    EXPECT_EQ("Velmar: " + std::filesystem::current_path().filename().string(), renderer.GetWindowTitle())
        << "by default the game folder's name";
    EXPECT_FALSE(renderer.IsFullscreen());

    // The doubled backslashes leave the decimal escapes to the script, which turns 195 and 169
    // into the bytes C3 and A9, the UTF-8 form of one accented letter.
    EXPECT_EQ("true", Eval("SetWindowTitle('Crates \\195\\169t robots')"));
    EXPECT_EQ("Crates \xc3\xa9t robots", renderer.GetWindowTitle());
    EXPECT_EQ("true", Eval("SetWindowTitle('')"));
    EXPECT_EQ("", renderer.GetWindowTitle());
    EXPECT_EQ("true", Eval("SetFullscreen(true)"));
    EXPECT_TRUE(renderer.IsFullscreen());
    EXPECT_EQ("true", Eval("SetFullscreen(false)"));
    EXPECT_FALSE(renderer.IsFullscreen());
}

TEST_F(WindowFunctionsTest, BadArgumentsAreRefusedWithOneWarningAndChangeNothing)
{
    // A known title to start from, so that a refused call which still changed it would be noticed
    // at the end.
    ASSERT_EQ("true", Eval("SetWindowTitle('kept')"));
    // Nothing is converted: the number 1 and the text 'true' are no booleans, and a number is no
    // title. A string with a zero byte inside is refused as well.
    const char* const calls[] = {
        "SetWindowTitle(7)", "SetWindowTitle(nil)", "SetWindowTitle({})", "SetWindowTitle(true)",
        "SetWindowTitle('a\\0b')", "SetFullscreen(1)", "SetFullscreen('true')", "SetFullscreen(nil)",
    };
    for (const char* call : calls) {
        // The text before the parenthesis, "SetWindowTitle" for "SetWindowTitle(7)", is the name
        // the warning must carry.
        const std::string function = std::string(call).substr(0, std::string(call).find('('));
        testing::internal::CaptureStdout();
        const std::string answer = Eval(call);
        const std::string console = testing::internal::GetCapturedStdout();
        EXPECT_EQ("false", answer) << call;
        EXPECT_NE(std::string::npos, console.find("WARNING: " + function + ": ")) << call << "\n" << console;
        // The first and the last hit are at the same position only if the word occurs once.
        EXPECT_EQ(console.find("WARNING"), console.rfind("WARNING")) << "one warning: " << console;
    }
    EXPECT_EQ("kept", CRenderer::Get().GetWindowTitle());
    EXPECT_FALSE(CRenderer::Get().IsFullscreen());
    for (const char* call : {"SetWindowTitle()", "SetWindowTitle('a', 'b')", "SetFullscreen()", "SetFullscreen(true, 1)"})
        EXPECT_NE(std::string::npos, Eval(call).find("error: ")) << call << ": a wrong count is a script error";
}

} // namespace

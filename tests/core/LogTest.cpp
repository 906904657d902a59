/*
 * Checks the text CLog leaves in log.html and on standard output, byte for byte. The log and its
 * indent level belong to the whole process, so the fixture reopens the file and resets the level
 * before each test, then notes the file's length. Body returns what was written past that length,
 * which keeps the header out of the comparisons. Console text is captured separately, as the two
 * outputs differ in markup, escaping and indentation.
 */
#include "core/Log.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

class LogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The header is measured last, so Body also leaves out anything the level reset might
        // write. Steps of -2 change the level without a tag; steps of -1 would each add a closing
        // blockquote.
        CLog::Get().Open();
        // The level is process-wide: bring it back to 0 whatever an earlier test left.
        for (int i = 0; i < CLog::kMaxIndent; ++i)
            CLog::Get().ChangeIndent(-2);
        m_headerSize = test::ReadFile("log.html").size();
    }
    void TearDown() override { CLog::Get().Close(); }

    // The lines written to log.html since SetUp.
    std::vector<std::string> Body() const
    {
        // The file is read afresh on each call, so a test can look at it several times while it
        // grows.
        std::istringstream in(test::ReadFile("log.html").substr(m_headerSize));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    // As a member it exists before SetUp opens the log and outlives the Close in TearDown.
    test::CTempDir m_dir;
    std::size_t m_headerSize = 0;
};

TEST_F(LogTest, OpenWritesTheHeader)
{
    // Comparing the whole file also shows that the level reset in SetUp wrote nothing.
    EXPECT_EQ("<html><head><title>VELMAR Log File</title>\n"
              "<style type=\"text/css\">body {font-family: sans-serif; font-size:11}\n"
              "</style></head>\n"
              "<body><h1>Velmar Log</h1><p>\n"
              "Version: 0.0.4<p>\n",
              test::ReadFile("log.html"));
}

TEST_F(LogTest, EachLevelWritesItsFileLineAndConsoleLine)
{
    struct Case
    {
        // A pointer to member carries no default arguments, so the call below has to pass the
        // indent 0 itself.
        void (CLog::*write)(std::string_view, int);
        const char* file;
        const char* console;
    };
    const Case cases[] = {
        {&CLog::Message, "text <br>", "text\n"},
        {&CLog::Error, "<font color=\"red\"><b>ERROR:</b> text </font><br>", "ERROR: text\n"},
        {&CLog::Warning, "<font color=\"green\"><b>WARNING:</b> text </font><br>", "WARNING: text\n"},
        {&CLog::Info, "<font color=\"blue\">text </font><br>", "text\n"},
    };
    for (const Case& c : cases) {
        // Measures the header again, so that Body holds this case's line alone and not those of
        // earlier cases.
        SetUp();
        testing::internal::CaptureStdout();
        (CLog::Get().*c.write)("text", 0);
        EXPECT_EQ(c.console, testing::internal::GetCapturedStdout());
        EXPECT_EQ(std::vector<std::string>{c.file}, Body());
    }
}

TEST_F(LogTest, IndentationNestsBlockQuotesAndConsoleTabs)
{
    // The plain calls write first and then change the level: "outer" has no tab although it passes
    // +1. The Indent calls change it first: "deeper" goes from level 1 to 2 and gets two tabs,
    // "back" drops to 1 and gets one.
    testing::internal::CaptureStdout();
    CLog::Get().Message("outer", +1);
    CLog::Get().Info("inner", 0);
    CLog::Get().IndentWarning(+1, "deeper");
    CLog::Get().IndentError(0, "error gets no tabs");
    CLog::Get().IndentMessage(-1, "back");
    CLog::Get().Message("out", -1);
    CLog::Get().Message("top");
    EXPECT_EQ("outer\n\tinner\n\t\tWARNING: deeper\nERROR: error gets no tabs\n\tback\n\tout\ntop\n",
              testing::internal::GetCapturedStdout());
    // In the file the level shows as tags, each after an empty line, and not as tabs.
    EXPECT_EQ((std::vector<std::string>{
                  "outer <br>", "", "<blockquote>", "<font color=\"blue\">inner </font><br>",
                  "", "<blockquote>", "<font color=\"green\"><b>WARNING:</b> deeper </font><br>",
                  "<font color=\"red\"><b>ERROR:</b> error gets no tabs </font><br>",
                  "", "</blockquote>", "back <br>", "out <br>", "", "</blockquote>", "top <br>"}),
              Body());
}

TEST_F(LogTest, LevelIsClampedButTagsFollowTheCalls)
{
    auto count = [&](const std::string& tag) {
        int n = 0;
        for (const std::string& line : Body())
            n += line == tag;
        return n;
    };
    // The eleventh call finds the level at 10 and leaves it there, but still writes its tag: 11
    // tags for 10 levels.
    for (int i = 0; i < 11; ++i)
        CLog::Get().ChangeIndent(+1);
    EXPECT_EQ(10, CLog::Get().GetIndent());
    EXPECT_EQ(11, count("<blockquote>"));

    for (int i = 0; i < 11; ++i)
        CLog::Get().ChangeIndent(-1);
    EXPECT_EQ(0, CLog::Get().GetIndent());
    EXPECT_EQ(11, count("</blockquote>"));

    CLog::Get().ChangeIndent(-1);
    EXPECT_EQ(0, CLog::Get().GetIndent());
    EXPECT_EQ(12, count("</blockquote>"));

    // A jump of two changes the level without a tag.
    CLog::Get().ChangeIndent(2);
    // The level is still 2 when the test ends; the next SetUp brings it down.
    EXPECT_EQ(2, CLog::Get().GetIndent());
    EXPECT_EQ(11, count("<blockquote>"));
}

TEST_F(LogTest, MessageTextIsEscapedInTheFileOnly)
{
    testing::internal::CaptureStdout();
    // The ampersand has to be escaped before the other characters, or "&lt;" would come out as
    // "&amp;lt;".
    CLog::Get().Warning("Unable to open <script>alert(\"x\")</script> & more.png");
    EXPECT_EQ("WARNING: Unable to open <script>alert(\"x\")</script> & more.png\n",
              testing::internal::GetCapturedStdout());
    EXPECT_EQ(std::vector<std::string>{"<font color=\"green\"><b>WARNING:</b> Unable to open "
                                       "&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt; &amp; more.png </font><br>"},
              Body());
}

TEST_F(LogTest, BreakAndClosedFile)
{
    // A closed log still prints to the console. TearDown then closes it a second time.
    testing::internal::CaptureStdout();
    CLog::Get().Break();
    CLog::Get().Close();
    CLog::Get().Message("console only");
    EXPECT_EQ("\nconsole only\n", testing::internal::GetCapturedStdout());
    EXPECT_EQ(std::vector<std::string>{"<br>"}, Body());
}

} // namespace

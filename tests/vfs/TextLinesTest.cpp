/*
 * Checks how SplitLines cuts a text into lines by running a table of texts and expected lines
 * through one loop, which compares first the contents and then the addresses of the returned
 * views.
 */
#include "vfs/TextLines.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

// A line end closes a line and does not open another: "one\n" gives one line, and an empty text
// gives none.
TEST(TextLinesTest, SplitsOnEveryLineEndKeepingEmptyLines)
{
    const struct
    {
        // A view with its own length lets the last case carry a NUL byte: its 12 characters
        // include it.
        std::string_view text;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"one", {"one"}},
        {"one\n", {"one"}},
        {"one\ntwo", {"one", "two"}},
        {"one\r\ntwo\r\n", {"one", "two"}},
        {"one\rtwo\r", {"one", "two"}},
        {"one\rtwo", {"one", "two"}},
        {"a\nb\r\nc\rd", {"a", "b", "c", "d"}},
        {"\n", {""}},
        {"\r\n", {""}},
        {"\n\n", {"", ""}},
        {"a\n\nb", {"a", "", "b"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\r\rb", {"a", "", "b"}},
        // LF then CR is two line ends, not one.
        {"a\n\rb", {"a", "", "b"}},
        {"a\r\r\n", {"a", ""}},
        {"  padded \t\n", {"  padded \t"}},
        {std::string_view("nul\0inside\nx", 12), {std::string("nul\0inside", 10), "x"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.text)));
        const std::vector<std::string_view> lines = SplitLines(c.text);
        EXPECT_EQ(c.lines, std::vector<std::string>(lines.begin(), lines.end()));
        // The lines are views into the text itself, not copies.
        for (const std::string_view line : lines) {
            // The end may equal the text's end, as it does for a last line with no line end.
            EXPECT_GE(line.data(), c.text.data());
            EXPECT_LE(line.data() + line.size(), c.text.data() + c.text.size());
        }
    }
}

} // namespace

/*
 * Checks the loading of font files, the measuring of text with them and the reading of UTF-8. A
 * font file is a title line, the name of the glyph sheet, a glyph count and then one line per
 * glyph: the character itself, its advance, and u, v, width and height on the sheet. The tests
 * write such a file from a list of lines, load it, and compare both the glyphs and the captured
 * console lines. The sheet is not there to be opened, so a warning about it is normal and the
 * glyphs must load regardless.
 */
#include "render/Font.h"
#include "support/LoadingFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using test::Console;

class FontTest : public ::testing::Test
{
protected:
    // Writes the font file from its lines, each followed by end (the last one only when finalEnd),
    // and loads it; the console lines of the load go to console.
    std::unique_ptr<CFont> LoadFont(const std::string& name, const std::vector<std::string>& lines,
                                    const test::SLineEnding& ending = test::kLineEndings[0],
                                    std::vector<std::string>* console = nullptr)
    {
        return test::WriteAndLoad<CFont>(name, test::JoinLines(lines, ending), console);
    }

    // A member, so that it is in place before a test's body loads a font and stays until the body
    // is done.
    test::CLoadingScope m_loading;
};

struct SGlyphCase
{
    unsigned char c;
    CGlyph glyph;
};

// A case with an empty CGlyph stands for a character the font does not have: GetGlyph then returns
// zeros and does not fail.
void ExpectGlyphs(const CFont& font, const std::vector<SGlyphCase>& cases)
{
    for (const SGlyphCase& g : cases) {
        SCOPED_TRACE(::testing::Message() << "character " << int(g.c));
        const CGlyph actual = font.GetGlyph(g.c);
        EXPECT_EQ(g.glyph.advance, actual.advance);
        EXPECT_FLOAT_EQ(g.glyph.u, actual.u);
        EXPECT_FLOAT_EQ(g.glyph.v, actual.v);
        EXPECT_FLOAT_EQ(g.glyph.width, actual.width);
        EXPECT_FLOAT_EQ(g.glyph.height, actual.height);
    }
}

bool Has(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The count of 5 is a count of lines, so the second A uses up one of them. The carriage return and
// line feed are looked up as characters too, because a line end split wrongly could be taken for a
// glyph.
TEST_F(FontTest, GlyphLinesSetTheirCharacterWhateverTheLineEnds)
{
    const std::vector<std::string> lines = {
        "a font for tests",
        "sheet.tga",
        "5",
        "A 10 0.0 0.0 0.25 0.5",
        " 4 0.25 0 0.125 0.5", // the space character's own line
        "\xE9 7 0.5 0.5 0.0625 0.25",
        "Q 3 0 0 1 1",
        "A 12 0.1 0.2 0.3 0.4", // replaces the first line for A
    };
    for (const test::SLineEnding& e : test::kLineEndings) {
        SCOPED_TRACE(e.label);
        std::vector<std::string> console;
        const std::unique_ptr<CFont> font = LoadFont("ends.ozf", lines, e, &console);
        ExpectGlyphs(*font, {
                                {'A', {12, 0.1f, 0.2f, 0.3f, 0.4f}},
                                {' ', {4, 0.25f, 0.0f, 0.125f, 0.5f}},
                                {0xE9, {7, 0.5f, 0.5f, 0.0625f, 0.25f}},
                                {'Q', {3, 0, 0, 1, 1}},
                                {'a', {}},
                                {0, {}},
                                {'\r', {}},
                                {'\n', {}},
                                {0xFF, {}},
                            });
        // The sheet name is cut clean of its line end before it is opened.
        EXPECT_TRUE(Has(console, "WARNING: Unable to open sheet.tga")) << ::testing::PrintToString(console);
        for (const std::string& line : console)
            EXPECT_EQ(std::string::npos, line.find("ends.ozf")) << line;
    }
}

// The advances are a 10, b 5 and c 20, so "abc" is 35 wide. A character without a glyph adds
// nothing, and d gets none because reading stops after the announced three lines.
TEST_F(FontTest, TextWidthAndCharacterIndexFollowTheAdvances)
{
    const std::unique_ptr<CFont> font =
        LoadFont("widths.ozf", {"", "sheet.tga", "3", "a 10 0 0 0 0", "b 5 0 0 0 0", "c 20 0 0 0 0", "d 7 0 0 0 0"});
    // d lies past the announced count.
    EXPECT_EQ(0u, font->GetGlyph('d').advance);
    EXPECT_FLOAT_EQ(0.0f, font->GetTextWidth(""));
    EXPECT_FLOAT_EQ(35.0f, font->GetTextWidth("abc"));
    EXPECT_FLOAT_EQ(40.0f, font->GetTextWidth("cxc")); // x is not in the font
    EXPECT_FLOAT_EQ(20.0f, font->GetTextWidth("bab"));

    // The right edge of a span belongs to its character: offset 10 is still a, 11 is b. An offset
    // at or before the start gives 0, and so does one past the end, so the result 0 does not prove
    // that the first character was hit.
    const struct
    {
        const char* text;
        int offset;
        int index;
    } cases[] = {
        // Spans of "abc": a (0, 10], b (10, 15], c (15, 35].
        {"abc", -5, 0}, {"abc", 0, 0},  {"abc", 1, 0},  {"abc", 10, 0}, {"abc", 11, 1},
        {"abc", 15, 1}, {"abc", 16, 2}, {"abc", 35, 2}, {"abc", 36, 0}, {"abc", 1000, 0},
        // The absent x has an empty span, so the offset just past a belongs to b.
        {"axb", 10, 0}, {"axb", 11, 2}, {"cab", 25, 1}, {"", 1, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.index, font->GetCharIndexAt(c.text, c.offset)) << "\"" << c.text << "\" at " << c.offset;
}

TEST_F(FontTest, BrokenFilesWarnAndKeepWhatCouldBeRead)
{
    const CGlyph b{3, 0.5f, 0.25f, 1, 1};
    struct Case
    {
        const char* label;
        std::vector<std::string> lines;
        std::string warning; // after "WARNING: " and the font's name
        std::vector<SGlyphCase> glyphs;
    };
    const Case cases[] = {
        {"empty file", {}, " is missing its glyph sheet or glyph count line", {{'B', {}}}},
        {"no count line", {"title", "sheet.tga"}, " is missing its glyph sheet or glyph count line", {}},
        {"count is a word", {"", "sheet.tga", "many", "B 3 0.5 0.25 1 1"}, " has no valid glyph count: \"many\"",
         {{'B', {}}}},
        {"negative count", {"", "sheet.tga", "-1", "B 3 0.5 0.25 1 1"}, " has no valid glyph count: \"-1\"",
         {{'B', {}}}},
        {"count beyond any size", {"", "sheet.tga", "99999999999999999999999", "B 3 0.5 0.25 1 1"},
         " has no valid glyph count: \"99999999999999999999999\"", {{'B', {}}}},
        {"more glyphs announced than present", {"", "sheet.tga", "5", "A 2 0 0 1 1", "B 3 0.5 0.25 1 1"},
         " announces 5 glyphs but has 2 glyph lines", {{'A', {2, 0, 0, 1, 1}}, {'B', b}}},
        {"a glyph line short of a field", {"", "sheet.tga", "2", "A 2 0 0 1", "B 3 0.5 0.25 1 1"},
         ": glyph line 4 is malformed", {{'A', {}}, {'B', b}}},
        {"an empty glyph line", {"", "sheet.tga", "3", "B 3 0.5 0.25 1 1", "", "C 1 0 0 1 1"},
         ": glyph line 5 is malformed", {{'B', b}, {'C', {1, 0, 0, 1, 1}}}},
        {"a glyph line of words", {"", "sheet.tga", "2", "A wide 0 0 1 1", "B 3 0.5 0.25 1 1"},
         ": glyph line 4 is malformed", {{'A', {}}, {'B', b}}},
        // A cell must lie on the sheet: a huge or non-finite one would stretch its quad over the screen.
        {"a cell wider than the sheet", {"", "sheet.tga", "2", "A 2 0 0 1e30 1", "B 3 0.5 0.25 1 1"},
         ": glyph line 4 is malformed", {{'A', {}}, {'B', b}}},
        {"a cell left of the sheet", {"", "sheet.tga", "2", "A 2 -0.5 0 0.5 1", "B 3 0.5 0.25 1 1"},
         ": glyph line 4 is malformed", {{'A', {}}, {'B', b}}},
        {"a cell of NaN", {"", "sheet.tga", "2", "A 2 0 nan 1 1", "B 3 0.5 0.25 1 1"},
         ": glyph line 4 is malformed", {{'A', {}}, {'B', b}}},
        {"an infinite cell", {"", "sheet.tga", "2", "A 2 0 0 1 inf", "B 3 0.5 0.25 1 1"},
         ": glyph line 4 is malformed", {{'A', {}}, {'B', b}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::string> console;
        const std::unique_ptr<CFont> font = LoadFont("broken.ozf", c.lines, test::kLineEndings[0], &console);
        ASSERT_NE(nullptr, font);
        const std::string warning = "WARNING: Font broken.ozf" + c.warning;
        EXPECT_TRUE(Has(console, warning)) << warning << " not in " << ::testing::PrintToString(console);
        ExpectGlyphs(*font, c.glyphs);
    }
}

// Text on screen finds its cells by code point: only the characters the file lists have one.
TEST_F(FontTest, OnlyListedCharactersHaveAGlyph)
{
    const std::unique_ptr<CFont> font =
        LoadFont("listed.ozf", {"", "sheet.tga", "4", "a 10 0 0 0 0", "\xE9 6 0.5 0.5 0.25 0.25", "b 1 0 0 9 9", "\xFF 2 0 0 1 1"});
    ASSERT_NE(nullptr, font->FindGlyph(U'a'));
    EXPECT_EQ(10u, font->FindGlyph(U'a')->advance);
    ASSERT_NE(nullptr, font->FindGlyph(0xE9));
    EXPECT_FLOAT_EQ(0.5f, font->FindGlyph(0xE9)->u);
    EXPECT_NE(nullptr, font->FindGlyph(0xFF));
    // Besides b, whose cell is off the sheet, and c, which is not listed, these are values a cut
    // to one byte would confuse: 0x1E9 would become the listed 0xE9, and 0x10FFFF and 0xFFFFFFFF
    // would become 0xFF.
    for (const char32_t absent : {char32_t(U'b'), char32_t(U'c'), char32_t(0), char32_t(0x100), char32_t(0x1E9),
                                  char32_t(0x10FFFF), char32_t(0xFFFFFFFF)})
        EXPECT_EQ(nullptr, font->FindGlyph(absent)) << std::hex << std::uint32_t(absent);
}

// The bytes C3 A9 are valid and give 3 * 64 + 0x29 = 0xE9. In a sequence that is not valid, each
// byte counts as its own code, so Latin-1 text, where E9 stands alone, comes out as the same
// character. The overlong C0 AF therefore stays two codes and does not turn into a slash.
TEST(CodePointTest, UTF8ReadsAsCodePointsAndAnythingElseByteByByte)
{
    // The text with the NUL is given its length of 4, or it would end at the NUL. The one literal
    // in two pieces keeps the b out of the hex escape before it, since b is a hex digit.
    const struct
    {
        const char* label;
        std::string text;
        std::vector<std::uint32_t> codes;
    } cases[] = {
        {"ASCII", "Az ~", {'A', 'z', ' ', '~'}},
        {"two bytes", "\xC3\xA9\xC2\x80\xDF\xBF", {0xE9, 0x80, 0x7FF}},
        {"three bytes", "\xE2\x9C\x93\xE0\xA0\x80\xEF\xBF\xBF", {0x2713, 0x800, 0xFFFF}},
        {"four bytes", "\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF", {0x1F600, 0x10FFFF}},
        {"NUL and controls", std::string("a\0\n\x7F", 4), {'a', 0, '\n', 0x7F}},
        {"Latin-1 bytes", "caf\xE9 \xFF", {'c', 'a', 'f', 0xE9, ' ', 0xFF}},
        {"stray continuation bytes", "\x80\xBF", {0x80, 0xBF}},
        {"overlong forms", "\xC0\xAF\xE0\x80\xAF", {0xC0, 0xAF, 0xE0, 0x80, 0xAF}},
        {"a surrogate", "\xED\xA0\x80", {0xED, 0xA0, 0x80}},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80\xF5\x80", {0xF4, 0x90, 0x80, 0x80, 0xF5, 0x80}},
        {"cut short at the end", "a\xE2\x9C", {'a', 0xE2, 0x9C}},
        {"cut short by the next character", "\xE2\x9C" "b\xC3", {0xE2, 0x9C, 'b', 0xC3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::uint32_t> codes;
        for (std::size_t at = 0; at < c.text.size();) {
            const std::size_t before = at;
            codes.push_back(ReadCodePoint(c.text, at));
            // ReadCodePoint moves at itself. Without progress the loop would not end, so this
            // check has to stop the test, as does the next one against running past the text.
            ASSERT_GT(at, before);
            ASSERT_LE(at, c.text.size());
        }
        EXPECT_EQ(c.codes, codes);
    }
}

// The constructor does not throw for a missing file: it warns twice and leaves a font in which
// every lookup gives zero. A caller who needs to know has to call Load, which returns -1.
TEST_F(FontTest, AMissingFileStillMakesAnEmptyFont)
{
    std::unique_ptr<CFont> font;
    EXPECT_EQ((std::vector<std::string>{"WARNING: Unable to open nowhere.ozf", "WARNING: Unable to open font: nowhere.ozf"}),
              Console([&] { font = std::make_unique<CFont>("nowhere.ozf"); }));
    ASSERT_NE(nullptr, font);
    EXPECT_EQ(0u, font->GetTextureId());
    // The counter is an int because an unsigned char wraps from 255 to 0 and would never reach
    // 256.
    for (int c = 0; c < 256; ++c)
        EXPECT_EQ(0u, font->GetGlyph(static_cast<unsigned char>(c)).advance) << c;
    EXPECT_FLOAT_EQ(0.0f, font->GetTextWidth("anything"));
    int result = 0;
    Console([&] { result = font->Load("nowhere.ozf"); });
    EXPECT_EQ(-1, result);
}

} // namespace

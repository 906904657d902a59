// Bitmap font files (".ozf"): a glyph sheet image named on the second line, a glyph count, and
// one line per glyph.
//
// Input: the text of "font.ozf", optionally followed by "\n#sheet\n" and the bytes of "sheet.tga"
// (which the font names on its second line).
//
// Checked: text measures add up to the glyphs' advances, finding a character by offset answers
// an index inside the text, every listed cell lies on the sheet, and the file's text read as
// UTF-8 moves on at every character.

#include "FuzzSupport.h"

#include "render/Font.h"

#include <string>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::Start(argc, argv, fuzz::EStart::Files);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto pieces = fuzz::Split({reinterpret_cast<const char*>(data), size}, "\n#sheet\n", 2);
    fuzz::WriteFile("font.ozf", pieces[0]);
    if (pieces.size() > 1)
        fuzz::WriteFile("sheet.tga", pieces[1]);
    else
        fuzz::Remove("sheet.tga");

    CFont font("font.ozf");
    const std::string text = "The quick brown fox \x01\xff";
    float sum = 0.0f;
    for (const char c : text)
        sum += float(font.GetGlyph(static_cast<unsigned char>(c)).advance);
    FUZZ_CHECK(font.GetTextWidth(text) == sum, "the width is not the sum of the advances");
    for (int offset : {-1, 0, 1, 7, 100, 1 << 30}) {
        const int index = font.GetCharIndexAt(text, offset);
        FUZZ_CHECK(index >= 0 && std::size_t(index) < text.size(), "a character index outside the text");
    }
    for (char32_t c = 0; c < 256; ++c)
        if (const CGlyph* glyph = font.FindGlyph(c))
            for (const float value : {glyph->u, glyph->v, glyph->width, glyph->height})
                FUZZ_CHECK(value >= 0.0f && value <= 1.0f, "a listed cell off the sheet");
    for (std::size_t at = 0; at < pieces[0].size();) {
        const std::size_t before = at;
        ReadCodePoint(pieces[0], at);
        FUZZ_CHECK(at > before && at <= pieces[0].size(), "reading a character did not move on within the text");
    }
    return 0;
}

#pragma once

#include "render/Material.h"

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>

// Where one character's cell lies in the glyph sheet and how far the pen moves after it.
struct CGlyph
{
    std::uint32_t advance = 0;
    float u = 0.0f, v = 0.0f, width = 0.0f, height = 0.0f;
};

// A bitmap font: a glyph sheet texture plus 256 glyphs indexed by byte value, which text drawn on
// screen reads as Latin-1 code points. Characters the font file does not list have an empty cell
// and no advance. A glyph line whose cell is not within the sheet (each number finite, in 0..1)
// is malformed: the glyph stays unlisted, so no cell can stretch a quad beyond the sheet's size.
class CFont : public CMaterial
{
public:
    // Loads fileName; a missing or broken file still gives a font (without texture, with
    // the glyphs read so far).
    explicit CFont(const std::string& fileName);

    // Reads the font file and its glyph sheet; 0, or -1 when the file cannot be opened.
    int Load(const std::string& fileName) override;
    // A copy of c's glyph.
    CGlyph GetGlyph(unsigned char c) const { return m_glyphs[c]; }
    // The glyph of a code point, or null when the font lists none for it (every code point past
    // 255 included); owned by the font.
    const CGlyph* FindGlyph(char32_t codePoint) const
    {
        return codePoint < m_listed.size() && m_listed[codePoint] ? &m_glyphs[codePoint] : nullptr;
    }
    // The sum of the advances of text's characters, in pixels.
    float GetTextWidth(std::string_view text) const;
    // The index of the character whose span (advances before it, advances including it]
    // contains offset; 0 when none does.
    int GetCharIndexAt(std::string_view text, int offset) const;

private:
    CGlyph m_glyphs[256];
    std::bitset<256> m_listed;
};

// The code point of the UTF-8 character at text[at], moving at past it. A byte that does not begin
// a well-formed character (a stray continuation byte, an overlong form, a surrogate, a character
// cut short) is read as its own Latin-1 code point, one byte on, so that Latin-1 text still
// finds the font's cells. at must lie below text.size().
char32_t ReadCodePoint(std::string_view text, std::size_t& at);

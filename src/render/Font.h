#pragma once

#include "render/Material.h"

#include <cstdint>
#include <string>
#include <string_view>

// Where one character's cell lies in the glyph sheet and how far the pen moves after it.
struct CGlyph
{
    std::uint32_t advance = 0;
    float u = 0.0f, v = 0.0f, width = 0.0f, height = 0.0f;
};

// A bitmap font: a glyph sheet texture plus 256 glyphs indexed by byte value.
// Characters the font file does not list have an empty cell and no advance.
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
    // The sum of the advances of text's characters, in pixels.
    float GetTextWidth(std::string_view text) const;
    // The index of the character whose span (advances before it, advances including it]
    // contains offset; 0 when none does.
    int GetCharIndexAt(std::string_view text, int offset) const;

private:
    CGlyph m_glyphs[256];
};

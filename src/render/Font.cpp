/*
 * Reads a line-based font file into a table of 256 glyphs and measures text with it. Load takes
 * the sheet's name from the second line, the glyph count from the third and a glyph from each line
 * after that. The two measuring methods take one glyph per byte, while ReadCodePoint lets a caller
 * walk UTF-8 text and look glyphs up by code point.
 */
#include "render/Font.h"

#include "core/Log.h"
#include "vfs/FileSystem.h"
#include "vfs/TextLines.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// NaN fails every comparison, so it is refused with the rest.
bool IsGlyphWithinSheet(const CGlyph& glyph)
{
    for (const float value : {glyph.u, glyph.v, glyph.width, glyph.height})
        if (!(value >= 0.0f && value <= 1.0f))
            return false;
    return true;
}

} // namespace

CFont::CFont(const std::string& fileName)
{
    // A broken font file still makes a font: what was read is kept and the rest stays empty.
    Load(fileName);
}

int CFont::Load(const std::string& fileName)
{
    CLog& log = CLog::Get();
    std::unique_ptr<CFile> file = CFileSystem::Get().OpenUnique(fileName);
    if (!file) {
        log.Warning("Unable to open font: " + fileName);
        return -1;
    }
    std::string text;
    if (file->ReadAll(text) != 0) {
        log.Warning("Unable to read font: " + fileName);
        return 0;
    }
    file.reset();

    const std::vector<std::string_view> lines = SplitLines(text);
    if (lines.size() < 3) {
        log.Warning("Font " + fileName + " is missing its glyph sheet or glyph count line");
        if (lines.size() == 2)
            CMaterial::Load(std::string(lines[1]));
        return 0;
    }
    CMaterial::Load(std::string(lines[1]));

    const std::string countText(lines[2]);
    char* end = nullptr;
    errno = 0;
    const unsigned long long count = std::strtoull(countText.c_str(), &end, 10);
    // strtoull accepts a minus sign and wraps, so -1 would pass as a huge count without the search
    // for '-'. An overflowing number sets errno, while digits followed by other text still count:
    // 95abc reads as 95.
    if (end == countText.c_str() || errno != 0 || countText.find('-') != std::string::npos) {
        log.Warning("Font " + fileName + " has no valid glyph count: \"" + countText + "\"");
        return 0;
    }
    const std::size_t available = lines.size() - 3;
    if (count > available)
        log.Warning("Font " + fileName + " announces " + std::to_string(count) + " glyphs but has " +
                    std::to_string(available) + " glyph lines");

    const std::size_t glyphLines = count < available ? std::size_t(count) : available;
    for (std::size_t i = 0; i < glyphLines; ++i) {
        const std::string line(lines[3 + i]);
        char character = 0;
        unsigned advance = 0;
        CGlyph glyph;
        // %c skips no white space, so a line that begins with a space describes the space
        // character itself. All six fields must convert.
        if (std::sscanf(line.c_str(), "%c %u %f %f %f %f", &character, &advance, &glyph.u, &glyph.v,
                        &glyph.width, &glyph.height) != 6 ||
            !IsGlyphWithinSheet(glyph)) {
            log.Warning("Font " + fileName + ": glyph line " + std::to_string(4 + i) + " is malformed");
            continue;
        }
        glyph.advance = advance;
        // Where char is signed, byte 0xE9 is -23; the cast makes it index 233. A later line for
        // the same character replaces the earlier one.
        m_glyphs[static_cast<unsigned char>(character)] = glyph;
        m_listed.set(static_cast<unsigned char>(character));
    }
    return 0;
}

float CFont::GetTextWidth(std::string_view text) const
{
    float width = 0.0f;
    for (const char c : text)
        width += float(m_glyphs[static_cast<unsigned char>(c)].advance);
    return width;
}

int CFont::GetCharIndexAt(std::string_view text, int offset) const
{
    long long before = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // With advances 8 and 6, offsets 1 to 8 give index 0 and 9 to 14 give 1; a glyph without
        // advance spans nothing and is never matched.
        const long long including = before + m_glyphs[static_cast<unsigned char>(text[i])].advance;
        if (offset > before && offset <= including)
            return int(i);
        before = including;
    }
    return 0;
}

char32_t ReadCodePoint(std::string_view text, std::size_t& at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    // 0xC0 and 0xC1 could begin only overlong forms, and 0xF5 upwards only values past 0x10FFFF,
    // so they count as single bytes.
    const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                              : 1;
    if (length == 1 || text.size() - at < length) {
        ++at;
        return lead;
    }
    // The mask keeps the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for four.
    // 0xC3 0xA9 gives 3, then 3 << 6 | 0x29 = 0xE9.
    char32_t code = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char next = byte(at + i);
        if ((next & 0xC0) != 0x80) {
            ++at;
            return lead;
        }
        code = (code << 6) | (next & 0x3F);
    }
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    if (overlong || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
        ++at;
        return lead;
    }
    at += length;
    return code;
}

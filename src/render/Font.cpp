#include "render/Font.h"

#include "core/Log.h"
#include "vfs/FileSystem.h"
#include "vfs/TextLines.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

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
        if (std::sscanf(line.c_str(), "%c %u %f %f %f %f", &character, &advance, &glyph.u, &glyph.v,
                        &glyph.width, &glyph.height) != 6) {
            log.Warning("Font " + fileName + ": glyph line " + std::to_string(4 + i) + " is malformed");
            continue;
        }
        glyph.advance = advance;
        m_glyphs[static_cast<unsigned char>(character)] = glyph;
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
        const long long including = before + m_glyphs[static_cast<unsigned char>(text[i])].advance;
        if (offset > before && offset <= including)
            return int(i);
        before = including;
    }
    return 0;
}

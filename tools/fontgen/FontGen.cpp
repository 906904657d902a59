// velmar-fontgen: renders a TrueType font with FreeType into the engine's bitmap font,
// a .ozf glyph table plus the .tga sheet it points at.
//
// The engine places every character quad with its top-left corner at the pen and knows
// nothing of baselines, so each cell here spans one whole line, ascender to descender,
// with the glyph already sitting at its height on a baseline common to all cells.

#include "GlyphSheet.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

constexpr const char* kDefaultFont = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
// 13 px em gives a 15 px line: the smallest DejaVu Sans Mono whose lower case stays
// clearly readable when the engine blits the sheet unscaled.
constexpr int kDefaultSize = 13;
constexpr const char* kDefaultOutDir = "data";
constexpr const char* kDefaultName = "defaultfont";
constexpr int kMinSize = 4;
constexpr int kMaxSize = 256;
// Printable ASCII; the engine's text is plain bytes and nothing past 126 is drawn yet.
constexpr unsigned kFirstChar = 32;
constexpr unsigned kLastChar = 126;

struct SOptions
{
    std::string font = kDefaultFont;
    int size = kDefaultSize;
    std::string outDir = kDefaultOutDir;
    std::string name = kDefaultName;
};

// One rendered character: its 8-bit coverage, top row first, and where that bitmap sits
// relative to the pen on the baseline (top is upwards from the baseline).
struct SGlyph
{
    char character = 0;
    int advance = 0;
    int left = 0;
    int top = 0;
    int width = 0;
    int rows = 0;
    std::vector<std::uint8_t> coverage;
};

// FreeType only carries its own error texts when built with them; this table is the
// library's documented way to have them regardless.
#undef FTERRORS_H_
#define FT_ERRORDEF(e, v, s) {e, s},
#define FT_ERROR_START_LIST {
#define FT_ERROR_END_LIST {0, nullptr}};
const struct
{
    int code;
    const char* text;
} kFreeTypeErrors[] =
#include FT_ERRORS_H

const char* FreeTypeErrorText(FT_Error error)
{
    for (const auto& entry : kFreeTypeErrors)
        if (entry.text && entry.code == error)
            return entry.text;
    return "unknown FreeType error";
}

void PrintUsage(std::FILE* to)
{
    std::fprintf(to,
        "Usage: velmar-fontgen [--font FILE.ttf] [--size PX] [--out-dir DIR] [--name NAME]\n"
        "\n"
        "Renders printable ASCII (32..126) of a font with FreeType into a Velmar bitmap\n"
        "font: DIR/NAME.ozf, the glyph table, and DIR/NAME.tga, its glyph sheet.\n"
        "\n"
        "  --font FILE   font file to render (default %s)\n"
        "  --size PX     em size in pixels, %d..%d (default %d)\n"
        "  --out-dir DIR folder to write to, made if missing (default %s)\n"
        "  --name NAME   base name of both files (default %s)\n"
        "  -h, --help    show this help and exit\n",
        kDefaultFont, kMinSize, kMaxSize, kDefaultSize, kDefaultOutDir, kDefaultName);
}

bool ParseSize(const std::string& text, int& size)
{
    const char* first = text.data();
    const char* last = first + text.size();
    auto [end, ec] = std::from_chars(first, last, size);
    return ec == std::errc() && end == last && size >= kMinSize && size <= kMaxSize;
}

// Fills options from argv. Returns -1 to go on, otherwise the exit status to end with
// (0 after --help, 2 after a usage error, which has been reported).
int ParseArguments(int argc, char** argv, SOptions& options)
{
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            PrintUsage(stdout);
            return 0;
        }
        // Both "--size 13" and "--size=13".
        std::string value;
        bool hasValue = false;
        if (const auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg.resize(eq);
            hasValue = true;
        }
        if (arg != "--font" && arg != "--size" && arg != "--out-dir" && arg != "--name") {
            std::fprintf(stderr, "velmar-fontgen: unknown option '%s'\n", argv[i]);
            PrintUsage(stderr);
            return 2;
        }
        if (!hasValue) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "velmar-fontgen: option '%s' needs a value\n", arg.c_str());
                return 2;
            }
            value = argv[++i];
        }

        if (arg == "--font") {
            options.font = value;
        } else if (arg == "--size") {
            if (!ParseSize(value, options.size)) {
                std::fprintf(stderr, "velmar-fontgen: --size wants a whole number of pixels from %d to %d, not '%s'\n",
                    kMinSize, kMaxSize, value.c_str());
                return 2;
            }
        } else if (arg == "--out-dir") {
            options.outDir = value;
        } else {
            options.name = value;
        }
    }

    if (options.font.empty() || options.outDir.empty()) {
        std::fprintf(stderr, "velmar-fontgen: --font and --out-dir must not be empty\n");
        return 2;
    }
    // The name goes on a line of the .ozf as the sheet's file name, looked up beside it.
    if (options.name.empty()
        || options.name.find_first_of("/\\\r\n") != std::string::npos) {
        std::fprintf(stderr, "velmar-fontgen: --name must be a plain file name, not '%s'\n",
            options.name.c_str());
        return 2;
    }
    return -1;
}

struct SFreeTypeDeleter
{
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using FreeTypeLibrary = std::unique_ptr<FT_LibraryRec_, SFreeTypeDeleter>;
using FreeTypeFace = std::unique_ptr<FT_FaceRec_, SFreeTypeDeleter>;

bool ReportFreeType(FT_Error error, const std::string& what)
{
    if (!error)
        return true;
    std::fprintf(stderr, "velmar-fontgen: %s: %s (FreeType error 0x%02x)\n", what.c_str(),
        FreeTypeErrorText(error), unsigned(error));
    return false;
}

// Renders one character at the face's current size into glyph; false after reporting.
bool RenderGlyph(FT_Library library, FT_Face face, unsigned character, SGlyph& glyph)
{
    const std::string what = "character " + std::to_string(character) + " ('"
        + std::string(1, char(character)) + "')";
    const FT_UInt index = FT_Get_Char_Index(face, character);
    if (index == 0)
        std::fprintf(stderr, "velmar-fontgen: warning: the font has no glyph for %s; its missing-glyph box is used\n",
            what.c_str());
    if (!ReportFreeType(FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL),
            "cannot render " + what))
        return false;

    const FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_BITMAP) {
        std::fprintf(stderr, "velmar-fontgen: %s did not render to a bitmap\n", what.c_str());
        return false;
    }

    glyph.character = char(character);
    // Hinting leaves the advance on whole pixels; rounding only guards unhinted faces.
    glyph.advance = int((slot->advance.x + 32) >> 6);
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;

    // Outline fonts render 8-bit grey already; a bitmap-only face may hand back other
    // depths, brought to one byte a pixel here and scaled to full range below.
    FT_Bitmap converted;
    FT_Bitmap_Init(&converted);
    const FT_Bitmap* bitmap = &slot->bitmap;
    if (bitmap->pixel_mode != FT_PIXEL_MODE_GRAY) {
        if (!ReportFreeType(FT_Bitmap_Convert(library, &slot->bitmap, &converted, 1),
                "cannot convert the bitmap of " + what)) {
            FT_Bitmap_Done(library, &converted);
            return false;
        }
        bitmap = &converted;
    }
    const int levels = std::max(2, int(bitmap->num_grays));
    const int pitch = std::abs(bitmap->pitch);
    glyph.width = int(bitmap->width);
    glyph.rows = int(bitmap->rows);
    glyph.coverage.assign(std::size_t(glyph.width) * std::size_t(glyph.rows), 0);
    for (int row = 0; row < glyph.rows; ++row) {
        // A negative pitch stores the bottom row first.
        const int stored = bitmap->pitch < 0 ? glyph.rows - 1 - row : row;
        const std::uint8_t* src = bitmap->buffer + std::size_t(stored) * std::size_t(pitch);
        for (int x = 0; x < glyph.width; ++x) {
            const int value = std::min(int(src[x]), levels - 1);
            glyph.coverage[std::size_t(row) * std::size_t(glyph.width) + std::size_t(x)] =
                std::uint8_t(value * 255 / (levels - 1));
        }
    }
    FT_Bitmap_Done(library, &converted);
    return true;
}

// Shortest decimal that reads back as the same float; sheet sides are powers of two, so
// the fractions written are exact and a quad comes out the cell's exact pixel size.
std::string FormatCoordinate(float value)
{
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (ec != std::errc())
        return "0";
    return std::string(buffer, end);
}

// Writes bytes to path through a temporary file beside it, so a failed run never leaves
// a half-written font where the engine would pick it up. False after reporting.
bool WriteFile(const std::filesystem::path& path, const void* data, std::size_t size)
{
    std::filesystem::path temporary = path;
    temporary += ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "velmar-fontgen: cannot create %s: %s\n", temporary.c_str(),
            std::strerror(errno));
        return false;
    }
    const bool written = std::fwrite(data, 1, size, file) == size && std::fflush(file) == 0;
    const int writeErrno = errno;
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        std::fprintf(stderr, "velmar-fontgen: cannot write %s: %s\n", temporary.c_str(),
            std::strerror(written ? errno : writeErrno));
        std::remove(temporary.c_str());
        return false;
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        std::fprintf(stderr, "velmar-fontgen: cannot move %s to %s: %s\n", temporary.c_str(),
            path.c_str(), ec.message().c_str());
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

int Run(const SOptions& options)
{
    FT_Library rawLibrary = nullptr;
    if (!ReportFreeType(FT_Init_FreeType(&rawLibrary), "cannot start FreeType"))
        return 1;
    FreeTypeLibrary library(rawLibrary);

    FT_Face rawFace = nullptr;
    if (!ReportFreeType(FT_New_Face(library.get(), options.font.c_str(), 0, &rawFace),
            "cannot open font " + options.font))
        return 1;
    FreeTypeFace face(rawFace);
    if (!ReportFreeType(FT_Set_Pixel_Sizes(face.get(), 0, FT_UInt(options.size)),
            "font " + options.font + " has no " + std::to_string(options.size) + " px size"))
        return 1;

    std::vector<SGlyph> glyphs(kLastChar - kFirstChar + 1);
    for (unsigned c = kFirstChar; c <= kLastChar; ++c)
        if (!RenderGlyph(library.get(), face.get(), c, glyphs[c - kFirstChar]))
            return 1;

    // The line is the font's own ascender to descender, widened if some glyph's ink
    // reaches past them, so no cell ever cuts a stroke off at the top or bottom. The
    // design values are rounded rather than taken from the size metrics, which FreeType
    // rounds outwards on both sides: at small sizes that adds two blank rows to a line.
    const FT_Size_Metrics& metrics = face->size->metrics;
    FT_Pos ascender = metrics.ascender;
    FT_Pos descender = metrics.descender;
    if (FT_IS_SCALABLE(face.get())) {
        ascender = FT_MulFix(face->ascender, metrics.y_scale);
        descender = FT_MulFix(face->descender, metrics.y_scale);
    }
    int ascent = int((ascender + 32) >> 6);
    int descent = int((-descender + 32) >> 6);
    for (const SGlyph& glyph : glyphs) {
        if (glyph.rows == 0)
            continue;
        ascent = std::max(ascent, glyph.top);
        descent = std::max(descent, glyph.rows - glyph.top);
    }
    const int lineHeight = ascent + descent;

    // A cell starts at the pen, since the engine has no left bearing to apply, and is as
    // wide as the advance unless the ink runs on to the right of it. Ink left of the pen
    // cannot be placed and is dropped, with a warning.
    std::vector<SSheetCell> sizes;
    sizes.reserve(glyphs.size());
    for (SGlyph& glyph : glyphs) {
        if (glyph.left < 0)
            std::fprintf(stderr, "velmar-fontgen: warning: '%c' starts %d px left of the pen; that part is cut off\n",
                glyph.character, -glyph.left);
        const int width = std::max(glyph.advance, glyph.left + glyph.width);
        sizes.push_back(SSheetCell{0, 0, width, lineHeight});
    }

    CGlyphSheet sheet;
    if (!sheet.Pack(sizes)) {
        std::fprintf(stderr, "velmar-fontgen: the glyphs do not fit on a %dx%d sheet; try a smaller --size\n",
            CGlyphSheet::kMaxSide, CGlyphSheet::kMaxSide);
        return 1;
    }
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        const SGlyph& glyph = glyphs[i];
        const SSheetCell& cell = sheet.GetCell(i);
        const int originY = ascent - glyph.top;
        for (int row = 0; row < glyph.rows; ++row) {
            for (int x = 0; x < glyph.width; ++x) {
                const int cx = glyph.left + x;
                const int cy = originY + row;
                if (cx < 0 || cx >= cell.width || cy < 0 || cy >= cell.height)
                    continue;
                sheet.SetCoverage(cell.x + cx, cell.y + cy,
                    glyph.coverage[std::size_t(row) * std::size_t(glyph.width) + std::size_t(x)]);
            }
        }
    }

    std::error_code ec;
    std::filesystem::create_directories(options.outDir, ec);
    if (ec) {
        std::fprintf(stderr, "velmar-fontgen: cannot make folder %s: %s\n", options.outDir.c_str(),
            ec.message().c_str());
        return 1;
    }
    const std::filesystem::path outDir(options.outDir);
    const std::string sheetName = options.name + ".tga";

    const std::vector<std::uint8_t> tga = sheet.EncodeTga();
    if (!WriteFile(outDir / sheetName, tga.data(), tga.size()))
        return 1;

    const float sheetWidth = float(sheet.GetWidth());
    const float sheetHeight = float(sheet.GetHeight());
    std::string family = face->family_name ? face->family_name : "unnamed font";
    if (face->style_name && std::string_view(face->style_name) != "Book"
        && std::string_view(face->style_name) != "Regular")
        family += std::string(" ") + face->style_name;
    std::replace(family.begin(), family.end(), '\n', ' ');
    std::replace(family.begin(), family.end(), '\r', ' ');

    std::string ozf;
    ozf += "Velmar bitmap font " + options.name + ": " + family + " " + std::to_string(options.size)
        + " px, made by velmar-fontgen\n";
    ozf += sheetName + "\n";
    ozf += std::to_string(glyphs.size()) + "\n";
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        const SSheetCell& cell = sheet.GetCell(i);
        ozf += glyphs[i].character;
        ozf += " " + std::to_string(glyphs[i].advance);
        ozf += " " + FormatCoordinate(float(cell.x) / sheetWidth);
        ozf += " " + FormatCoordinate(float(cell.y) / sheetHeight);
        ozf += " " + FormatCoordinate(float(cell.width) / sheetWidth);
        ozf += " " + FormatCoordinate(float(cell.height) / sheetHeight);
        ozf += "\n";
    }
    if (!WriteFile(outDir / (options.name + ".ozf"), ozf.data(), ozf.size()))
        return 1;

    const auto [narrowest, widest] = std::minmax_element(sizes.begin(), sizes.end(),
        [](const SSheetCell& a, const SSheetCell& b) { return a.width < b.width; });
    std::printf("velmar-fontgen: %s %d px: %zu glyphs, cells %d px high and %d..%d px wide, sheet %dx%d -> %s, %s\n",
        family.c_str(), options.size, glyphs.size(), lineHeight, narrowest->width, widest->width,
        sheet.GetWidth(), sheet.GetHeight(),
        (outDir / (options.name + ".ozf")).c_str(), (outDir / sheetName).c_str());
    return 0;
}

}

int main(int argc, char** argv)
{
    SOptions options;
    const int status = ParseArguments(argc, argv, options);
    if (status >= 0)
        return status;
    return Run(options);
}

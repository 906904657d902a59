#include "model/ModelLoader_OBJ.h"

#include "core/LargeArrays.h"

#include "core/Log.h"
#include "render/Material.h"
#include "render/MaterialManager.h"
#include "vfs/FileSystem.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif


// How this loader answers what the OBJ format leaves open or a damaged file gets wrong:
// - "f" or "usemtl" before any "g": an implicit group with the empty name is created at the
//   first such line, so the faces are kept (and a material named before the first "g"
//   applies to them).
// - "map_Kd" before any "newmtl", or without a name: skipped with a warning.
// - a face with fewer than three corners: skipped with a warning; more than three corners:
//   only the first triangle a, b, c is kept, with a warning.
// - a corner without a texture-coordinate or normal field ("1", "1/2", "1//3"): the corner
//   gets texture coordinate (0, 0) or a zero normal, with a warning; a missing position
//   field skips the face.
// - a negative index counts back from the end of its list as read so far (-1 is the last
//   element), as the OBJ format defines; one reaching before the first element skips the face.
// - index 0, a field that is not a decimal number, or a corner with more than three fields:
//   the face is skipped with a warning.
// - a positive index may name an element defined further down the file; one past the end of
//   its list once the whole file is read skips that face's triangle (its corners stay in the
//   arrays, zeroed and unreferenced), with a warning.
// - fields have no length limit: a number too large for 32 bits is past the end of any list.
// - a coordinate that is missing, does not parse, or is not finite reads as 0 with a
//   warning; the element is still added, so the numbering of the ones after it holds.
// - "mtllib" without a name is skipped; a "usemtl" naming no known material is warned about.
// Warnings are counted per reason and written once per file, with the first line affected,
// so a damaged million-line file cannot flood the log.
//
// How it reads a large file quickly (a million-triangle mesh is about 100 MB of text):
// - The file is read 256 KiB at a time through the virtual file system, and only whole lines
//   are parsed; a line cut by a block's end waits for the next block. Mapping the file whole
//   would fault every page of it in and keep it counted in the process's memory (mapping it a
//   few MiB at a time was measured no cheaper than the reads' copy). Every piece parsed ends
//   with a line end and has readable bytes after it (PadText), so that no loop over a line
//   watches for the text's end as well, and the quick readers below may look 64 bytes ahead.
// - Each line is read in one pass: a face's corners and a coordinate's digits are taken
//   straight from the text. The usual forms are read by quick paths: a "p/t/n" corner by
//   QuickCorner, the numbers of a "v", "vt" or "vn" line by CTextCursor::QuickFloats. Both find
//   where every number ends from one mask of the digits among the next 32 or 64 bytes, then
//   compute each number from one 8-byte word (DigitsValue). Read a byte at a time, each number's
//   end had to be found before the next number could be started, and the loop's exit was guessed
//   wrong about once a number; with the quick paths (and the corner table below) the grid's load
//   takes a fifth less CPU time here. Tried and not kept, as no faster here: each number read
//   from its own 8-byte word, the next word's place waiting for the last one's digits (a tenth
//   faster for corners than bytes, slower for coordinates); a whole face's nine fields from one
//   mask (the same as a corner at a time); multiplying by 10^-k instead of dividing (division is
//   not what the numbers wait for).
//   Any other form goes the long way, by ParseCorner and CTextCursor::FastFloat: a face that
//   turns out to be damaged is read again word by word to say what is wrong; a number that is
//   not a plain decimal small enough for the exact quick computation (see
//   CTextCursor::NearestFloat) goes to std::from_chars, so every float is the one from_chars
//   gives.
// - Lists of the whole file (positions, texture coordinates, normals, every group's corners)
//   are reserved from the file's length, so they do not move as they grow, and large arrays
//   ask for huge pages: page faults, not parsing, were the larger cost. A group's triangles go
//   to its own index array when the next group starts, so only one group's are held twice.
// - Corners are de-duplicated through a chain per position, with a hash table for the rest
//   (CCornerTable); a new group clears only what the last one used.
// - Each group's arrays are made once, at their final size, and CModel::LoadMesh takes them
//   over (TakeArrays) instead of copying them. Every group's vertex arrays are carved from one
//   block of huge pages (CArrayBlock), and every group's index array from another, sized as the
//   triangle list is: a group's arrays alone are mostly too small to fill a huge page, and in
//   4 KiB pages their first writes were a tenth of the grid's load (0.25 of tinyobjloader's time
//   before the blocks, 0.21-0.22 after, as measured before the quick paths).
// - Where the time goes (perf on the benchmark machine, 15 cores of a virtual machine): about a
//   third of the grid's load is the system's: the reads' copy of the file (15-17 %; reading
//   64 KiB to 1 MiB at a time makes no difference), first writes to fresh pages (13-14 %) and
//   handing them back (2 %). The rest is reading: coordinates about a sixth, turning digits into
//   numbers an eighth, the line loop an eighth, finding corners a tenth, a corner's fields a
//   twelfth. Before the quick paths, corners read byte by byte were over a quarter of the load.
//   On the machine these notes were first written on, a first write to a fresh 4 KiB page cost
//   about 12 us, half the grid's load, most of it in the groups' own arrays, which are too small
//   for huge pages (about 1.5 MB each). So the pages of an array about to be filled whole were
//   made in one request, and the corner tables are handed back before the groups' arrays are
//   made; the groups' arrays now come in blocks of huge pages instead.
//   Keeping every group's triangles to the end, so that the index arrays could take the lists'
//   pages, was tried there and measured slower: the longer triangle list touches more fresh
//   memory than it saves.
// - A file whose reading fails part-way keeps no group, as before; material libraries named
//   above the failure have been read by then.

namespace {

constexpr std::uint32_t kAbsent = 0;
// Also the value of any index too large for 32 bits: no list can be that long, since every
// element takes at least two bytes of a file whose length fits in an int.
constexpr std::uint32_t kHugeIndex = std::numeric_limits<std::uint32_t>::max();

enum EProblem
{
    PROBLEM_BAD_NUMBER,
    PROBLEM_MTLLIB_WITHOUT_NAME,
    PROBLEM_UNKNOWN_MATERIAL,
    PROBLEM_SHORT_FACE,
    PROBLEM_POLYGON,
    PROBLEM_MALFORMED_CORNER,
    PROBLEM_ZERO_INDEX,
    PROBLEM_BEFORE_FIRST,
    PROBLEM_PAST_END,
    PROBLEM_NO_TEXCOORD,
    PROBLEM_NO_NORMAL,
    PROBLEM_TEXTURE_WITHOUT_MATERIAL,
    PROBLEM_TEXTURE_WITHOUT_NAME,
    PROBLEM_REPEATED_LIBRARY,
    PROBLEM_COUNT
};

constexpr std::array<const char*, PROBLEM_COUNT> kProblemText = {
    "a coordinate that is missing, does not parse or is not finite was read as 0",
    "\"mtllib\" without a file name was skipped",
    "\"usemtl\" names no material of the libraries, so the group keeps its texture",
    "a face with fewer than three corners was skipped",
    "a face with more than three corners kept only its first triangle",
    "a face with a corner that is not position/texture/normal index numbers was skipped",
    "a face with index 0 was skipped",
    "a face with a relative index reaching before the first element was skipped",
    "a face naming a position, texture coordinate or normal past the end of its list was skipped",
    "a corner without a texture-coordinate index got (0, 0)",
    "a corner without a normal index got a zero normal",
    "\"map_Kd\" before any \"newmtl\" was skipped",
    "\"map_Kd\" without a texture name was skipped",
    "\"mtllib\" naming a library already read was skipped",
};

// Tallies what was wrong with one file so that each reason is logged once.
class CProblemTally
{
public:
    // line 0 means "not known" (found after the file was read).
    void Note(EProblem problem, std::size_t line, std::size_t times = 1)
    {
        SEntry& e = m_entries[problem];
        if (e.count == 0)
            e.firstLine = line;
        e.count += times;
    }

    void Report(const std::string& fileName) const
    {
        for (int p = 0; p < PROBLEM_COUNT; ++p) {
            const SEntry& e = m_entries[static_cast<std::size_t>(p)];
            if (e.count == 0)
                continue;
            std::string text = fileName + ": " + kProblemText[static_cast<std::size_t>(p)];
            if (e.count > 1)
                text += " (" + std::to_string(e.count) + " times";
            if (e.firstLine != 0)
                text += (e.count > 1 ? ", first at line " : " (line ") + std::to_string(e.firstLine);
            if (e.count > 1 || e.firstLine != 0)
                text += ")";
            CLog::Get().Warning(text);
        }
    }

private:
    struct SEntry
    {
        std::size_t count = 0;
        std::size_t firstLine = 0;
    };
    std::array<SEntry, PROBLEM_COUNT> m_entries{};
};

// token as a finite float; false (and value untouched) when it is anything else.
bool ParseFloat(std::string_view token, float& value)
{
    const char* first = token.data();
    const char* last = first + token.size();
    // from_chars refuses the "+" that exporters sometimes write.
    if (first != last && *first == '+' && last - first > 1 && first[1] != '-')
        ++first;
    float parsed = 0.0f;
    const std::from_chars_result r = std::from_chars(first, last, parsed);
    if (r.ec != std::errc() || r.ptr != last || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

// Eight bytes of text as one number, the first byte lowest.
std::uint64_t LoadWord(const char* at)
{
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    if constexpr (std::endian::native == std::endian::big)
        word = __builtin_bswap64(word);
    return word;
}

// The value of the `count` decimal digits at `at`, 1 to 8 of them, computed from the eight bytes
// there at once (the bytes after the digits do not count) instead of a digit at a time.
std::uint32_t DigitsValue(const char* at, unsigned count)
{
    // The digits moved to the top of the word, so that zeros lead; then pairs, fours and the
    // eight combined, each step one product that adds ten (a hundred, ten thousand) times each
    // lane to the next lane up.
    std::uint64_t d = (LoadWord(at) ^ 0x3030303030303030u) << (8 * (8 - count));
    d = (d * (1 + (10 << 8))) >> 8;
    d = ((d & 0x00ff00ff00ff00ffu) * (1 + (100 << 16))) >> 16;
    return static_cast<std::uint32_t>(((d & 0x0000ffff0000ffffu) * (1 + (std::uint64_t(10000) << 32))) >> 32);
}

// Which of the 16 * kBlocks bytes from at are decimal digits: bit k for at[k].
template <int kBlocks>
std::uint64_t DigitMask(const char* at)
{
    static_assert(kBlocks >= 1 && kBlocks <= 4);
    std::uint64_t mask = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_set1_epi8('0');
    const __m128i nine = _mm_set1_epi8(9);
    for (int k = 0; k < kBlocks; ++k) {
        // Digits become 0-9, which max(b, 9) leaves at 9; every other byte goes above it.
        const __m128i b = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * k)), zero);
        const auto digits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(b, nine), nine)));
        mask |= std::uint64_t(digits) << (16 * k);
    }
#else
    for (int k = 0; k < 2 * kBlocks; ++k) {
        // Digits become 0-9 and every other byte 10 or more; adding 0x76 to the low seven bits
        // sets the top bit from 10 up without carrying into the next byte.
        const std::uint64_t x = LoadWord(at + 8 * k) ^ 0x3030303030303030u;
        const std::uint64_t others = (((x & 0x7f7f7f7f7f7f7f7fu) + 0x7676767676767676u) | x) & 0x8080808080808080u;
        // The eight top bits gathered into the word's top byte, the first byte's lowest.
        const std::uint64_t digits = ((~others & 0x8080808080808080u) >> 7) * 0x0102040810204080u >> 56;
        mask |= digits << (8 * k);
    }
#endif
    return mask;
}

// The bytes that may be read past the end of a text given to CTextCursor: the words that start
// near it are read 64 bytes at a time.
constexpr std::size_t kTextPadding = 64;

// Whether c ends a line (LF or CR).
bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

// Walks a text in memory line by line and word by word, with the line ends of SplitLines
// (LF, CR LF, lone CR) and without building a list of lines: a large mesh has millions, and
// finding each line's end before reading its words would read every byte twice.
//
// The text must end with a line end and be followed by kTextPadding readable bytes, the first
// of them no LF when the text ends with a CR (PadText makes such a text; ReadLines hands out
// such pieces). Every loop over a line then stops at its line end without also watching for the
// text's end, and the quick readers look at the 64 bytes from where a word starts at once.
class CTextCursor
{
public:
    // linesBefore: the lines of the file that came before text, so that Line() counts from the
    // file's start when the file is read a piece at a time.
    explicit CTextCursor(std::string_view text, std::size_t linesBefore = 0)
        : m_at(text.data()), m_end(text.data() + text.size()), m_line(linesBefore), m_first(linesBefore)
    {
    }

    // Moves past the rest of the current line to the next one; false when no line is left.
    bool NextLine()
    {
        if (m_line > m_first) {
            while (Class(*m_at) != kLineEnd)
                ++m_at;
            if (*m_at == '\r' && m_at[1] == '\n')
                ++m_at;
            ++m_at;
        }
        if (m_at >= m_end)
            return false;
        ++m_line;
        return true;
    }

    // The current line's first word, as NextToken reads it; the usual keywords ("v", "vt", "vn",
    // "f") followed by a blank are taken without the loop over the word's bytes.
    std::string_view Keyword()
    {
        const char* const at = m_at;
        std::size_t length = 0;
        if (at[0] == 'f' || at[0] == 'v')
            length = IsBlank(at[1]) ? 1 : at[0] == 'v' && (at[1] == 't' || at[1] == 'n') && IsBlank(at[2]) ? 2 : 0;
        if (length == 0)
            return NextToken();
        m_at += length;
        return std::string_view(at, length);
    }

    // The next blank-separated word of the current line, or an empty view at its end.
    std::string_view NextToken()
    {
        SkipBlanks();
        const char* start = m_at;
        while (Class(*m_at) == kWord)
            ++m_at;
        return std::string_view(start, static_cast<std::size_t>(m_at - start));
    }

    // The next word as ParseFloat reads it. Plain decimals are read on the spot, in one pass;
    // any other word is handed to ParseFloat whole.
    bool NextFloat(float& value)
    {
        SkipBlanks();
        if (FastFloat(value))
            return true;
        return ParseFloat(NextToken(), value);
    }

    // The next count words (at most 3) as NextFloat reads them, when they are all plain decimals
    // of at most seven digits before the point and eight after it, the first at the cursor and
    // each after a single blank: then they are read together, their ends found in one mask of
    // the line's digits instead of byte by byte, and the cursor moves past the last. False
    // (cursor untouched, out undefined) for anything else, which NextFloat then reads.
    bool QuickFloats(float* out, int count)
    {
        static constexpr std::uint32_t kScales[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
        const char* const at = m_at;
        std::uint64_t others = ~DigitMask<4>(at); // where the digits end, in order
        unsigned start = 0;                       // of the current number's digits
        unsigned end = 0;                         // the byte after the current number
        for (int k = 0; k < count; ++k) {
            const bool negative = at[start] == '-';
            if (negative) {
                others &= others - 1;
                ++start;
            }
            end = static_cast<unsigned>(std::countr_zero(others));
            others &= others - 1;
            const unsigned whole = end - start;
            // Three numbers of this form and their blanks span at most 54 bytes: inside the mask.
            if (whole - 1 > 6)
                return false;
            std::uint64_t m = DigitsValue(at + start, whole);
            unsigned decimals = 0;
            if (at[end] == '.') {
                const unsigned point = end;
                end = static_cast<unsigned>(std::countr_zero(others));
                others &= others - 1;
                decimals = end - point - 1;
                if (decimals - 1 > 7)
                    return false;
                // Below 10^15, so below 2^53 as FastFloat needs.
                m = m * kScales[decimals] + DigitsValue(at + point + 1, decimals);
            }
            if (k + 1 < count ? !IsBlank(at[end]) : !EndsWord(at[end]))
                return false;
            if (!NearestFloat(m, decimals, negative, out[k]))
                return false;
            start = end + 1;
        }
        m_at = at + end;
        return true;
    }

    void SkipBlanks()
    {
        while (Class(*m_at) == kBlank)
            ++m_at;
    }

    // Whether the current line has no more words.
    bool AtLineEnd()
    {
        SkipBlanks();
        return EndsWord(*m_at);
    }

    // Where the cursor stands, to come back to with Rewind (on the same line).
    const char* Position() const { return m_at; }
    void Rewind(const char* position) { m_at = position; }
    // Moves the cursor to position, which a reader of the current word reached.
    void MoveTo(const char* position) { m_at = position; }
    const char* End() const { return m_end; }

    // 1-based number of the current line.
    std::size_t Line() const { return m_line; }

    // Whether at is past the end of a word: at the text's end, a blank or a line end.
    static bool IsWordEnd(const char* at, const char* end) { return at == end || Class(*at) != kWord; }
    // Whether c, read inside a line, ends a word: a blank or a line end.
    static bool EndsWord(char c) { return Class(c) != kWord; }
    // Whether c separates words (space, tab, vertical tab or form feed).
    static bool IsBlank(char c) { return Class(c) == kBlank; }

    // The length of text up to and including its last line end after which the text goes on,
    // so that a line cut off by the text's end, or a CR whose LF may be still to come, stays
    // out; 0 when there is none.
    static std::size_t WholeLines(std::string_view text)
    {
        for (std::size_t i = text.size(); i-- > 0;) {
            if (text[i] == '\n' || (text[i] == '\r' && i + 1 < text.size()))
                return i + 1;
        }
        return 0;
    }

private:
    enum : std::uint8_t { kWord, kBlank, kLineEnd };

    static std::uint8_t Class(char c)
    {
        static constexpr std::array<std::uint8_t, 256> classes = [] {
            std::array<std::uint8_t, 256> table{};
            for (unsigned char b : {' ', '\t', '\v', '\f'})
                table[b] = kBlank;
            table[static_cast<unsigned char>('\r')] = kLineEnd;
            table[static_cast<unsigned char>('\n')] = kLineEnd;
            return table;
        }();
        return classes[static_cast<unsigned char>(c)];
    }

    // Reads a word of the form [-]digits[.digits] whose digits make a whole number m below 2^53,
    // with at most 22 of them after the point, and moves past it, as NearestFloat gives it;
    // false (cursor and value untouched) for any other word.
    bool FastFloat(float& value)
    {
        // Below this, m * 10 + 9 stays below 2^53.
        constexpr std::uint64_t kLimit = (std::uint64_t(1) << 53) / 10;
        const char* at = m_at;
        const bool negative = *at == '-';
        if (negative)
            ++at;
        std::uint64_t m = 0;
        const char* digits = at;
        for (; IsDigit(*at); ++at) {
            if (m >= kLimit)
                return false;
            m = m * 10 + static_cast<std::uint64_t>(*at - '0');
        }
        if (at == digits)
            return false;
        std::size_t decimals = 0;
        if (*at == '.') {
            const char* fraction = ++at;
            for (; IsDigit(*at); ++at) {
                if (m >= kLimit)
                    return false;
                m = m * 10 + static_cast<std::uint64_t>(*at - '0');
            }
            decimals = static_cast<std::size_t>(at - fraction);
            if (decimals == 0 || decimals >= std::size(kPowers))
                return false;
        }
        if (!EndsWord(*at) || !NearestFloat(m, decimals, negative, value))
            return false;
        m_at = at;
        return true;
    }

    // The float nearest m / 10^decimals (negated when negative), for m below 2^53 and at most 22
    // decimals: m and 10^k are then exact doubles, so their quotient is the double nearest the
    // decimal, and rounding that to float gives the float nearest the decimal, as from_chars does,
    // unless the double lies exactly halfway between two floats: false (value untouched) then, so
    // that from_chars decides.
    static bool NearestFloat(std::uint64_t m, std::size_t decimals, bool negative, float& value)
    {
        const double quotient = static_cast<double>(m) / kPowers[decimals];
        // The 29 bits a double has beyond a float's 24 read 1000...0 exactly halfway.
        constexpr std::uint64_t kLowBits = (std::uint64_t(1) << 29) - 1;
        if ((std::bit_cast<std::uint64_t>(quotient) & kLowBits) == (std::uint64_t(1) << 28))
            return false;
        const auto rounded = static_cast<float>(quotient);
        value = negative ? -rounded : rounded;
        return true;
    }

    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                         1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

    static bool IsDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

    const char* m_at;
    const char* m_end;
    std::size_t m_line;
    std::size_t m_first;
};

// Reads the next `count` words of the line as coordinates; missing or bad ones become 0 and are tallied.
void ParseCoordinates(CTextCursor& text, float* out, int count, CProblemTally& problems)
{
    text.SkipBlanks();
    if (text.QuickFloats(out, count))
        return;
    bool bad = false;
    for (int k = 0; k < count; ++k) {
        out[k] = 0.0f;
        if (!text.NextFloat(out[k]))
            bad = true;
    }
    if (bad)
        problems.Note(PROBLEM_BAD_NUMBER, text.Line());
}

enum class ECornerResult { Ok, Malformed, Zero, BeforeFirst };

// One face corner "p", "p/t", "p//n" or "p/t/n" starting at `at`, as absolute 1-based indices;
// t and n are kAbsent when their field is empty or missing. The corner is the word at `at`: it
// ends at a blank, a line end or `end`. listSizes are the v, vt and vn counts so far, against
// which negative indices are resolved. On Ok, at is moved past the word.
ECornerResult ParseCorner(const char*& at, const char* end, const std::size_t (&listSizes)[3],
                          std::uint32_t (&index)[3])
{
    const char* p = at;
    for (int field = 0; field < 3; ++field) {
        index[field] = kAbsent;
        if (field > 0) {
            if (CTextCursor::IsWordEnd(p, end))
                continue;
            ++p;
        }
        const bool negative = p < end && *p == '-';
        if (negative)
            ++p;
        const char* digitsStart = p;
        std::uint64_t value = 0;
        for (; p < end && static_cast<unsigned char>(*p - '0') < 10; ++p) {
            if (value <= kHugeIndex)
                value = value * 10 + static_cast<std::uint64_t>(*p - '0');
        }
        if (!CTextCursor::IsWordEnd(p, end) && *p != '/')
            return ECornerResult::Malformed;
        if (p == digitsStart) {
            if (negative || field == 0)
                return ECornerResult::Malformed;
            continue;
        }
        if (value == 0)
            return ECornerResult::Zero;
        if (negative) {
            if (value > listSizes[field])
                return ECornerResult::BeforeFirst;
            index[field] = static_cast<std::uint32_t>(listSizes[field] - value + 1);
        } else {
            index[field] = value >= kHugeIndex ? kHugeIndex : static_cast<std::uint32_t>(value);
        }
    }
    if (!CTextCursor::IsWordEnd(p, end))
        return ECornerResult::Malformed;
    at = p;
    return ECornerResult::Ok;
}

// The corner form nearly every file uses, "p/t/n" with three positive indices of at most eight
// digits, read without ParseCorner's checks for the rarer forms; false (at untouched) for any
// other word, which ParseCorner then reads. What it accepts, ParseCorner reads the same. at is
// inside a text CTextCursor can walk.
//
// The fields' ends come from one mask of the 32 bytes' digits, and their values from a word each:
// read a byte at a time, each field's end waited for the one before it, and a loop's exit
// guessed wrong about once a number. Kept inline in the face's loop: as a call of its own (the
// compiler's choice) the grid took 6 % more instructions.
[[gnu::always_inline]] inline bool QuickCorner(const char*& at, std::uint32_t (&index)[3])
{
    std::uint32_t others = ~static_cast<std::uint32_t>(DigitMask<2>(at));
    unsigned end[3];
    for (unsigned& e : end) {
        if (others == 0)
            return false;
        e = static_cast<unsigned>(std::countr_zero(others));
        others &= others - 1;
    }
    const unsigned length[3] = {end[0], end[1] - end[0] - 1, end[2] - end[1] - 1};
    // One branch for all the tests: a corner fails them rarely, and then ParseCorner says why.
    const bool lengthsFit = ((length[0] - 1) | (length[1] - 1) | (length[2] - 1)) <= 7;
    if (!(lengthsFit & (at[end[0]] == '/') & (at[end[1]] == '/') & CTextCursor::EndsWord(at[end[2]])))
        return false;
    index[0] = DigitsValue(at, length[0]);
    index[1] = DigitsValue(at + end[0] + 1, length[1]);
    index[2] = DigitsValue(at + end[1] + 1, length[2]);
    if ((index[0] == 0) | (index[1] == 0) | (index[2] == 0))
        return false;
    at += end[2];
    return true;
}

// Makes bytes[0, size) a text CTextCursor can walk: closes its last line with an LF when it has
// no line end, and puts the padding after it (the zeros are no LF). bytes must have room for
// size + 1 + kTextPadding; returns the text's new length.
std::size_t PadText(char* bytes, std::size_t size)
{
    if (size > 0 && !IsLineEnd(bytes[size - 1]))
        bytes[size++] = '\n';
    std::memset(bytes + size, 0, kTextPadding);
    return size;
}

// The rest of the file as a text CTextCursor can walk, held in buffer; false when it could not be read.
bool ReadPaddedText(CFile& file, std::string& buffer, std::string_view& text)
{
    if (file.ReadAll(buffer) != 0)
        return false;
    const std::size_t size = buffer.size();
    buffer.resize(size + 1 + kTextPadding);
    text = std::string_view(buffer.data(), PadText(buffer.data(), size));
    return true;
}

// How much of the file is read at a time: a piece the caches hold, so the text is read from
// memory once, rather than the whole file faulted in and held while the arrays fill up.
constexpr std::size_t kReadBlock = 256 * 1024;

// Reads the file from its current position to its end a block at a time, calling parse with
// the whole lines of each piece (a line cut off by a block's end waits for the next) and the
// number of lines before them; false when a read failed. Each piece is a text CTextCursor can
// walk: the bytes after it are the next piece's (which never begins with an LF when the piece
// ends with a CR: that LF would have ended it), and the last piece is padded.
template <class Parse>
bool ReadLines(CFile& file, Parse&& parse)
{
    std::size_t left = static_cast<std::size_t>(std::max(0, file.GetLength() - std::max(0, file.Tell())));
    // Beyond the bytes read: the last line's closing LF and the padding.
    constexpr std::size_t kSpare = 1 + kTextPadding;
    std::vector<char> buffer(std::min(left, kReadBlock) + kSpare);
    std::size_t held = 0; // the bytes of a cut-off line carried over from the last block
    std::size_t lines = 0;
    while (left > 0 || held > 0) {
        const std::size_t want = std::min(left, kReadBlock);
        if (buffer.size() < held + want + kSpare)
            buffer.resize(std::max(held + want + kSpare, buffer.size() * 2));
        // An archive's file answers a read only when it fills the whole count: never ask past the end.
        for (std::size_t done = 0; done < want;) {
            const int got = file.Read(buffer.data() + held + done, static_cast<unsigned>(want - done));
            if (got <= 0)
                return false;
            done += static_cast<std::size_t>(got);
        }
        left -= want;
        std::size_t size = held + want;
        std::size_t whole = 0;
        if (left == 0)
            whole = size = PadText(buffer.data(), size);
        else
            whole = CTextCursor::WholeLines(std::string_view(buffer.data(), size));
        if (whole > 0) {
            lines = parse(std::string_view(buffer.data(), whole), lines);
            std::memmove(buffer.data(), buffer.data() + whole, size - whole);
        }
        held = size - whole;
    }
    return true;
}

using large_arrays::PreferHugePages;

struct SXyz
{
    float x, y, z;
};

struct SUv
{
    float u, v;
};

// One distinct corner of a group, as absolute 1-based indices (0: absent).
struct SCorner
{
    std::uint32_t p, t, n;
};

// What a file's lines build up before its groups' arrays are made.
struct SParsed
{
    std::vector<SXyz> positions;
    std::vector<SUv> texCoords;
    std::vector<SXyz> normals;
    // Every group's distinct corners, one group after the other; cornerStarts gives where
    // each group's begin.
    std::vector<SCorner> corners;
    std::vector<std::size_t> cornerStarts;
    // The current group's triangles, as corner numbers counted within the group; they move to
    // the group's own array when the next group starts, so that only one group's are held twice.
    std::vector<std::uint32_t> triangles;
};

// The corners of the group being read, by (p, t, n), for de-duplication in constant time.
//
// Most corners are found through their position: each position read so far heads a short chain
// of the group's corners that use it. Neighbouring faces name neighbouring positions, so this
// reads memory nearly in order, where a hash of the whole triple would jump about the table for
// every corner. Corners whose position is not read yet, or whose position already has
// kMaxChain corners (a hostile file could give one position a million), go to an
// open-addressing table of plain slots instead, since a node per corner would cost an
// allocation each. A corner is looked for in both before it is added to one.
//
// A new group empties neither table whole: exported files have hundreds of small groups, and
// clearing or rebuilding the tables for each would cost more than their corners. The slots start
// a new generation, entries of an older one counting as free; the heads the group that ends has
// set are cleared through its corners, one store each. (A head holding a generation of its own
// took twice the memory and a test more for every corner.)
class CCornerTable
{
public:
    // Makes room for the chains of that many positions.
    void Reserve(std::size_t positions)
    {
        m_heads.reserve(positions + 1);
        PreferHugePages(m_heads);
    }

    // Hands the tables' memory back once the file is read, so that the groups' arrays made
    // next can take pages already made instead of fresh ones.
    void Release()
    {
        std::vector<std::uint32_t>().swap(m_heads);
        std::vector<std::uint32_t>().swap(m_next);
        std::vector<SSlot>().swap(m_slots);
        m_used = 0;
    }

    // Forgets every corner: the next group's start. groupCorners are the count corners of the
    // group that ends.
    void NewGroup(const SCorner* groupCorners, std::size_t count)
    {
        for (std::size_t k = 0; k < count; ++k) {
            if (groupCorners[k].p < m_heads.size())
                m_heads[groupCorners[k].p] = 0;
        }
        ++m_generation;
        m_used = 0;
        m_next.clear();
    }

    // Makes room for the chains of positionCount positions, the positions read so far; called
    // before the corners of a face are looked for.
    void Cover(std::size_t positionCount)
    {
        if (m_heads.size() <= positionCount)
            m_heads.resize(positionCount + 1);
    }

    // The number of the corner (p, t, n) in the group; when it is new, it is given the next
    // number (the count so far) and added is set. groupCorners are the group's corners so far,
    // positionCount the positions read so far, as given to Cover.
    std::uint32_t FindOrAdd(std::uint32_t p, std::uint32_t t, std::uint32_t n, const SCorner* groupCorners,
                            std::size_t positionCount, bool& added)
    {
        const auto fresh = static_cast<std::uint32_t>(m_next.size());
        std::uint32_t chained = 0;
        const bool known = p <= positionCount;
        if (known) {
            for (std::uint32_t c = m_heads[p]; c != 0; c = m_next[c - 1], ++chained) {
                if (groupCorners[c - 1].t == t && groupCorners[c - 1].n == n) {
                    added = false;
                    return c - 1;
                }
            }
        }
        if (m_used > 0) {
            if (const SSlot* slot = FindSlot(p, t, n)) {
                added = false;
                return slot->corner;
            }
        }
        added = true;
        if (known && chained < kMaxChain) {
            m_next.push_back(m_heads[p]);
            m_heads[p] = fresh + 1;
        } else {
            m_next.push_back(0);
            AddSlot(p, t, n, fresh);
        }
        return fresh;
    }

private:
    static constexpr std::uint32_t kMaxChain = 16;

    struct SSlot
    {
        std::uint32_t p, t, n, corner;
        std::uint32_t generation; // 0: never used
    };

    static std::size_t Hash(std::uint32_t p, std::uint32_t t, std::uint32_t n)
    {
        std::uint64_t h = (std::uint64_t(p) << 32 | t) * 0x9E3779B97F4A7C15ull;
        h ^= (h >> 29) ^ (std::uint64_t(n) * 0xC2B2AE3D27D4EB4Full);
        h *= 0xBF58476D1CE4E5B9ull;
        return static_cast<std::size_t>(h ^ (h >> 32));
    }

    const SSlot* FindSlot(std::uint32_t p, std::uint32_t t, std::uint32_t n) const
    {
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = Hash(p, t, n) & mask;; i = (i + 1) & mask) {
            const SSlot& s = m_slots[i];
            if (s.generation != m_generation)
                return nullptr;
            if (s.p == p && s.t == t && s.n == n)
                return &s;
        }
    }

    void AddSlot(std::uint32_t p, std::uint32_t t, std::uint32_t n, std::uint32_t corner)
    {
        if ((m_used + 1) * 2 > m_slots.size())
            Grow();
        const std::size_t mask = m_slots.size() - 1;
        std::size_t i = Hash(p, t, n) & mask;
        while (m_slots[i].generation == m_generation)
            i = (i + 1) & mask;
        m_slots[i] = {p, t, n, corner, m_generation};
        ++m_used;
    }

    void Grow()
    {
        std::vector<SSlot> old;
        old.swap(m_slots);
        m_slots.assign(old.empty() ? 1024 : old.size() * 2, SSlot{0, 0, 0, 0, 0});
        const std::size_t mask = m_slots.size() - 1;
        for (const SSlot& s : old) {
            if (s.generation != m_generation)
                continue;
            std::size_t i = Hash(s.p, s.t, s.n) & mask;
            while (m_slots[i].generation == m_generation)
                i = (i + 1) & mask;
            m_slots[i] = s;
        }
    }

    // By position number: 1 + the last corner of the group added with that position, 0 for none
    // (so that new heads are empty as made).
    std::vector<std::uint32_t> m_heads;
    // By corner number: 1 + the corner added before it with its position, 0 for none.
    std::vector<std::uint32_t> m_next;
    std::vector<SSlot> m_slots;
    std::size_t m_used = 0; // slots of this generation
    // Below 2^32 groups: each takes a line of a file whose length is an int.
    std::uint32_t m_generation = 1;
};

// Fills group's arrays from its corners (its indices are in place already). Corners naming no
// element are zeroed and the triangles using them dropped; returns how many were dropped.
std::size_t BuildGroup(CObjGroup& group, const SParsed& parsed, const SCorner* corners, std::size_t cornerCount,
                       const CArrayBlockAllocator<float>& room)
{
    group.m_vertices = BlockArray<float>(cornerCount * 3, room);
    group.m_texCoords = BlockArray<float>(cornerCount * 2, room);
    group.m_normals = BlockArray<float>(cornerCount * 3, room);
    float* vertex = group.m_vertices.data();
    float* texCoord = group.m_texCoords.data();
    float* normal = group.m_normals.data();
    std::vector<bool> unusable;
    for (std::size_t k = 0; k < cornerCount; ++k, vertex += 3, texCoord += 2, normal += 3) {
        const auto [p, t, n] = corners[k];
        // p is never kAbsent: such faces were refused while reading. The arrays are zero already.
        if (p > parsed.positions.size() || t > parsed.texCoords.size() || n > parsed.normals.size()) {
            if (unusable.empty())
                unusable.assign(cornerCount, false);
            unusable[k] = true;
            continue;
        }
        const SXyz& v = parsed.positions[p - 1];
        vertex[0] = v.x;
        vertex[1] = v.y;
        vertex[2] = v.z;
        if (t != kAbsent) {
            const SUv& uv = parsed.texCoords[t - 1];
            texCoord[0] = uv.u;
            texCoord[1] = 1.0f - uv.v;
        }
        if (n != kAbsent) {
            const SXyz& nv = parsed.normals[n - 1];
            normal[0] = nv.x;
            normal[1] = nv.y;
            normal[2] = nv.z;
        }
    }

    std::size_t dropped = 0;
    if (!unusable.empty()) {
        BlockArray<std::uint32_t>& triangles = group.m_indices;
        std::size_t kept = 0;
        for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) {
            if (unusable[triangles[i]] || unusable[triangles[i + 1]] || unusable[triangles[i + 2]]) {
                ++dropped;
                continue;
            }
            triangles[kept++] = triangles[i];
            triangles[kept++] = triangles[i + 1];
            triangles[kept++] = triangles[i + 2];
        }
        triangles.resize(kept);
    }
    // Both counts fit an int: each corner and each index takes at least two bytes of a
    // file whose length is an int.
    group.m_vertexCount = static_cast<int>(cornerCount);
    group.m_indexCount = static_cast<int>(group.m_indices.size());
    return dropped;
}

} // namespace

CModelLoader_OBJ::CModelLoader_OBJ(const std::string& fileName)
{
    if (Load(fileName) != 0)
        throw std::runtime_error("Unable to load!");
}

CModelLoader_OBJ::~CModelLoader_OBJ() = default;

CObjGroup* CModelLoader_OBJ::Group(int i)
{
    if (i < 0 || static_cast<std::size_t>(i) >= m_groups.size())
        return nullptr;
    return m_groups[static_cast<std::size_t>(i)].get();
}

int CModelLoader_OBJ::GetSubgroupCount() { return static_cast<int>(m_groups.size()); }

CMaterial* CModelLoader_OBJ::GetSubgroupMaterial(int i)
{
    const CObjGroup* g = Group(i);
    return g ? g->m_material : nullptr;
}

namespace {
// What an empty or unknown group hands out, so that callers copying zero elements never get null.
constexpr float kNoFloats[1] = {0.0f};
constexpr std::uint32_t kNoIndices[1] = {0};
} // namespace

const float* CModelLoader_OBJ::GetVertices(int i)
{
    const CObjGroup* g = Group(i);
    return g && !g->m_vertices.empty() ? g->m_vertices.data() : kNoFloats;
}

const float* CModelLoader_OBJ::GetTexCoords(int i)
{
    const CObjGroup* g = Group(i);
    return g && !g->m_texCoords.empty() ? g->m_texCoords.data() : kNoFloats;
}

const float* CModelLoader_OBJ::GetNormals(int i)
{
    const CObjGroup* g = Group(i);
    return g && !g->m_normals.empty() ? g->m_normals.data() : kNoFloats;
}

const std::uint32_t* CModelLoader_OBJ::GetIndices(int i)
{
    const CObjGroup* g = Group(i);
    return g && !g->m_indices.empty() ? g->m_indices.data() : kNoIndices;
}

int CModelLoader_OBJ::GetVertexCount(int i)
{
    const CObjGroup* g = Group(i);
    return g ? g->m_vertexCount : 0;
}

int CModelLoader_OBJ::GetIndexCount(int i)
{
    const CObjGroup* g = Group(i);
    return g ? g->m_indexCount : 0;
}

std::string CModelLoader_OBJ::GetSubgroupName(int i)
{
    const CObjGroup* g = Group(i);
    return g ? g->m_name : std::string();
}

int CModelLoader_OBJ::Load(const std::string& fileName)
{
    CLog::Get().Message("Loading " + fileName);
    std::unique_ptr<CFile> file = CFileSystem::Get().OpenUnique(fileName);
    if (!file)
        return -1;

    SParsed parsed;
    // Sized from the file so that the lists do not move as they grow: exported meshes take well
    // over a hundred bytes per position with its texture coordinate, normal and two faces.
    // Room that goes unused is never touched, so it costs no memory.
    const auto length = static_cast<std::size_t>(std::max(0, file->GetLength()));
    parsed.positions.reserve(length / 64);
    parsed.texCoords.reserve(length / 64);
    parsed.normals.reserve(length / 64);
    parsed.corners.reserve(length / 64);
    parsed.triangles.reserve(length / 16);
    PreferHugePages(parsed.positions);
    PreferHugePages(parsed.texCoords);
    PreferHugePages(parsed.normals);
    PreferHugePages(parsed.corners);
    PreferHugePages(parsed.triangles);
    CProblemTally problems;
    CCornerTable corners;
    corners.Reserve(length / 64);
    // Groups of an earlier Load are finished; faces never go to them.
    const std::size_t firstGroup = m_groups.size();
    // Every group's index array in one block, sized as the list of triangles is; what the groups
    // do not fill is never touched, so it takes no memory. A file of more triangles than that
    // puts the rest in ordinary memory.
    const CArrayBlockAllocator<std::uint32_t> indexRoom(CArrayBlock::Make(parsed.triangles.capacity() * sizeof(std::uint32_t)));
    // The last group's triangles, at their final size, go to its index array.
    auto finishGroup = [&] {
        if (m_groups.size() == firstGroup)
            return;
        m_groups.back()->m_indices = BlockArray<std::uint32_t>(parsed.triangles.begin(), parsed.triangles.end(), indexRoom);
        parsed.triangles.clear();
    };
    auto newGroup = [&]() -> CObjGroup& {
        finishGroup();
        if (!parsed.cornerStarts.empty())
            corners.NewGroup(parsed.corners.data() + parsed.cornerStarts.back(),
                             parsed.corners.size() - parsed.cornerStarts.back());
        m_groups.push_back(std::make_unique<CObjGroup>());
        parsed.cornerStarts.push_back(parsed.corners.size());
        return *m_groups.back();
    };
    auto currentGroup = [&]() -> CObjGroup& {
        return m_groups.size() == firstGroup ? newGroup() : *m_groups.back();
    };
    auto addFace = [&](const std::uint32_t (&index)[3][3], std::size_t lineNumber) {
        currentGroup();
        const std::size_t groupStart = parsed.cornerStarts.back();
        const std::size_t positionCount = parsed.positions.size();
        corners.Cover(positionCount);
        bool noTexCoord = false;
        bool noNormal = false;
        for (const auto& [p, t, n] : index) {
            noTexCoord |= t == kAbsent;
            noNormal |= n == kAbsent;
            bool added = false;
            const std::uint32_t corner = corners.FindOrAdd(p, t, n, parsed.corners.data() + groupStart,
                                                           positionCount, added);
            if (added)
                parsed.corners.push_back({p, t, n});
            parsed.triangles.push_back(corner);
        }
        if (noTexCoord)
            problems.Note(PROBLEM_NO_TEXCOORD, lineNumber);
        if (noNormal)
            problems.Note(PROBLEM_NO_NORMAL, lineNumber);
    };

    // A face is read in one pass over its corners; only a face that turns out to be damaged is
    // read again, word by word, to find out what is wrong with it.
    auto readFace = [&](CTextCursor& cursor) {
        const std::size_t lineNumber = cursor.Line();
        std::uint32_t index[3][3];
        const char* const start = cursor.Position();
        // The usual face first: three quick corners, then the line's end.
        bool quick = true;
        for (int c = 0; c < 3 && quick; ++c) {
            const char* at = (cursor.SkipBlanks(), cursor.Position());
            quick = QuickCorner(at, index[c]);
            cursor.MoveTo(at);
        }
        if (quick && cursor.AtLineEnd()) {
            addFace(index, lineNumber);
            return;
        }
        cursor.Rewind(start);
        const std::size_t sizes[3] = {parsed.positions.size(), parsed.texCoords.size(), parsed.normals.size()};
        bool clean = true;
        for (int c = 0; c < 3 && clean; ++c) {
            const char* at = (cursor.SkipBlanks(), cursor.Position());
            clean = QuickCorner(at, index[c]) ||
                    (!CTextCursor::EndsWord(*at) &&
                     ParseCorner(at, cursor.End(), sizes, index[c]) == ECornerResult::Ok);
            cursor.MoveTo(at);
        }
        if (clean && cursor.AtLineEnd()) {
            addFace(index, lineNumber);
            return;
        }
        cursor.Rewind(start);
        std::string_view tokens[3];
        int count = 0;
        while (count < 3 && !(tokens[count] = cursor.NextToken()).empty())
            ++count;
        if (count < 3) {
            problems.Note(PROBLEM_SHORT_FACE, lineNumber);
            return;
        }
        if (!cursor.NextToken().empty())
            problems.Note(PROBLEM_POLYGON, lineNumber);
        ECornerResult result = ECornerResult::Ok;
        for (int c = 0; c < 3 && result == ECornerResult::Ok; ++c) {
            const char* at = tokens[c].data();
            result = ParseCorner(at, cursor.End(), sizes, index[c]);
        }
        if (result != ECornerResult::Ok) {
            problems.Note(result == ECornerResult::Zero          ? PROBLEM_ZERO_INDEX
                          : result == ECornerResult::BeforeFirst ? PROBLEM_BEFORE_FIRST
                                                                 : PROBLEM_MALFORMED_CORNER,
                          lineNumber);
            return;
        }
        addFace(index, lineNumber);
    };

    auto parseLines = [&](std::string_view text, std::size_t linesBefore) {
        CTextCursor cursor(text, linesBefore);
        while (cursor.NextLine()) {
            const std::string_view keyword = cursor.Keyword();
            const std::size_t lineNumber = cursor.Line();
            if (keyword == "f") {
                readFace(cursor);
            } else if (keyword == "v") {
                float xyz[3];
                ParseCoordinates(cursor, xyz, 3, problems);
                parsed.positions.push_back({xyz[0], xyz[1], xyz[2]});
            } else if (keyword == "vt") {
                float uv[2];
                ParseCoordinates(cursor, uv, 2, problems);
                parsed.texCoords.push_back({uv[0], uv[1]});
            } else if (keyword == "vn") {
                float xyz[3];
                ParseCoordinates(cursor, xyz, 3, problems);
                parsed.normals.push_back({xyz[0], xyz[1], xyz[2]});
            } else if (keyword == "g") {
                newGroup().m_name = std::string(cursor.NextToken());
            } else if (keyword == "usemtl") {
                const std::string_view name = cursor.NextToken();
                CObjGroup& group = currentGroup();
                const auto found = m_materialIndex.find(std::string(name));
                if (found != m_materialIndex.end())
                    group.m_material = m_materials[found->second].m_material;
                else
                    problems.Note(PROBLEM_UNKNOWN_MATERIAL, lineNumber);
            } else if (keyword == "mtllib") {
                const std::string_view name = cursor.NextToken();
                // A library read again would only add its materials once more behind the first
                // ones, which every lookup finds first: reading it again changes nothing but the cost.
                if (name.empty())
                    problems.Note(PROBLEM_MTLLIB_WITHOUT_NAME, lineNumber);
                else if (!m_libraries.insert(std::string(name)).second)
                    problems.Note(PROBLEM_REPEATED_LIBRARY, lineNumber);
                else
                    LoadMaterialLibrary(std::string(name));
            }
        }
        return cursor.Line();
    };

    if (!ReadLines(*file, parseLines)) {
        // Nothing of a file that cannot be read whole is kept.
        m_groups.resize(firstGroup);
        CLog::Get().Warning(fileName + ": the file could not be read");
        return -1;
    }
    file.reset();
    finishGroup();
    std::vector<std::uint32_t>().swap(parsed.triangles);
    corners.Release();

    std::size_t dropped = 0;
    const std::size_t groupCount = m_groups.size() - firstGroup;
    // Every group's vertex arrays in one block: each group's are often too small for a huge page.
    const CArrayBlockAllocator<float> room(
        CArrayBlock::Make(parsed.corners.size() * (3 + 2 + 3) * sizeof(float) + groupCount * 3 * alignof(float)));
    for (std::size_t g = 0; g < groupCount; ++g) {
        const std::size_t start = parsed.cornerStarts[g];
        const std::size_t end = g + 1 < groupCount ? parsed.cornerStarts[g + 1] : parsed.corners.size();
        dropped += BuildGroup(*m_groups[firstGroup + g], parsed, parsed.corners.data() + start, end - start, room);
    }
    if (dropped)
        problems.Note(PROBLEM_PAST_END, 0, dropped);
    problems.Report(fileName);
    return 0;
}

bool CModelLoader_OBJ::TakeArrays(int i, BlockArray<float>& vertices, BlockArray<float>& texCoords,
                                  BlockArray<float>& normals, BlockArray<std::uint32_t>& indices)
{
    CObjGroup* g = Group(i);
    if (!g)
        return false;
    vertices = std::move(g->m_vertices);
    texCoords = std::move(g->m_texCoords);
    normals = std::move(g->m_normals);
    indices = std::move(g->m_indices);
    g->m_vertices.clear();
    g->m_texCoords.clear();
    g->m_normals.clear();
    g->m_indices.clear();
    return true;
}

int CModelLoader_OBJ::LoadMaterialLibrary(const std::string& fileName)
{
    const std::unique_ptr<CFile> file = CFileSystem::Get().OpenUnique(fileName);
    std::string buffer;
    std::string_view text;
    if (!file || !ReadPaddedText(*file, buffer, text)) {
        CLog::Get().Warning("Unable to open material file " + fileName);
        return -1;
    }

    CProblemTally problems;
    CTextCursor cursor(text);
    while (cursor.NextLine()) {
        const std::string_view keyword = cursor.NextToken();
        if (keyword == "newmtl") {
            m_materials.push_back({std::string(cursor.NextToken()), nullptr});
            // The first material of a name is the one "usemtl" finds.
            m_materialIndex.emplace(m_materials.back().m_name, m_materials.size() - 1);
        } else if (keyword == "map_Kd") {
            std::string_view path = cursor.NextToken();
            // Exporters on Windows write whole folder paths; textures sit in the data folder.
            if (const std::size_t slash = path.rfind('\\'); slash != std::string_view::npos)
                path.remove_prefix(slash + 1);
            if (m_materials.empty()) {
                problems.Note(PROBLEM_TEXTURE_WITHOUT_MATERIAL, cursor.Line());
            } else if (path.empty()) {
                problems.Note(PROBLEM_TEXTURE_WITHOUT_NAME, cursor.Line());
            } else {
                CResource* loaded = CMaterialManager::Get().LoadMaterial(std::string(path));
                m_materials.back().m_material = dynamic_cast<CMaterial*>(loaded);
            }
        }
    }
    problems.Report(fileName);
    return 0;
}

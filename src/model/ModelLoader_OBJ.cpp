#include "model/ModelLoader_OBJ.h"

#include "core/Log.h"
#include "math/Vector3.h"
#include "render/Material.h"
#include "render/MaterialManager.h"
#include "vfs/FileSystem.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <utility>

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

// Walks a text in memory line by line and word by word, with the line ends of SplitLines
// (LF, CR LF, lone CR) and without building a list of lines: a large mesh has millions, and
// finding each line's end before reading its words would read every byte twice.
class CTextCursor
{
public:
    explicit CTextCursor(std::string_view text) : m_at(text.data()), m_end(text.data() + text.size()) {}

    // Moves past the rest of the current line to the next one; false when no line is left.
    bool NextLine()
    {
        if (m_line > 0) {
            while (m_at < m_end && Class(*m_at) != kLineEnd)
                ++m_at;
            if (m_at < m_end) {
                if (*m_at == '\r' && m_at + 1 < m_end && m_at[1] == '\n')
                    ++m_at;
                ++m_at;
            }
        }
        if (m_at >= m_end)
            return false;
        ++m_line;
        return true;
    }

    // The next blank-separated word of the current line, or an empty view at its end.
    std::string_view NextToken()
    {
        while (m_at < m_end && Class(*m_at) == kBlank)
            ++m_at;
        const char* start = m_at;
        while (m_at < m_end && Class(*m_at) == kWord)
            ++m_at;
        return std::string_view(start, static_cast<std::size_t>(m_at - start));
    }

    // 1-based number of the current line.
    std::size_t Line() const { return m_line; }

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

    const char* m_at;
    const char* m_end;
    std::size_t m_line = 0;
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

// Reads the next `count` words of the line as coordinates; missing or bad ones become 0 and are tallied.
void ParseCoordinates(CTextCursor& text, float* out, int count, CProblemTally& problems)
{
    bool bad = false;
    for (int k = 0; k < count; ++k) {
        out[k] = 0.0f;
        if (!ParseFloat(text.NextToken(), out[k]))
            bad = true;
    }
    if (bad)
        problems.Note(PROBLEM_BAD_NUMBER, text.Line());
}

enum class ECornerResult { Ok, Malformed, Zero, BeforeFirst };

// One face corner "p", "p/t", "p//n" or "p/t/n" as absolute 1-based indices; t and n are
// kAbsent when their field is empty or missing. listSizes are the v, vt and vn counts so far,
// against which negative indices are resolved.
ECornerResult ParseCorner(std::string_view token, const std::size_t (&listSizes)[3], std::uint32_t (&index)[3])
{
    std::size_t at = 0;
    for (int field = 0; field < 3; ++field) {
        index[field] = kAbsent;
        if (field > 0) {
            if (at == token.size())
                continue;
            ++at;
        }
        const bool negative = at < token.size() && token[at] == '-';
        if (negative)
            ++at;
        const std::size_t digitsStart = at;
        std::uint64_t value = 0;
        while (at < token.size() && token[at] >= '0' && token[at] <= '9') {
            if (value <= kHugeIndex)
                value = value * 10 + static_cast<std::uint64_t>(token[at] - '0');
            ++at;
        }
        if (at < token.size() && token[at] != '/')
            return ECornerResult::Malformed;
        if (at == digitsStart) {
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
    return at == token.size() ? ECornerResult::Ok : ECornerResult::Malformed;
}

// The corners of the group being read, by (p, t, n), for de-duplication in constant time: an
// open-addressing table of plain slots, since a node per corner would cost an allocation each.
class CCornerTable
{
public:
    // The number of the corner (p, t, n); when it is new, it is given the number `fresh` and
    // added is set.
    std::uint32_t FindOrAdd(std::uint32_t p, std::uint32_t t, std::uint32_t n, std::uint32_t fresh, bool& added)
    {
        if ((m_used + 1) * 2 > m_slots.size())
            Grow();
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = Hash(p, t, n) & mask;; i = (i + 1) & mask) {
            SSlot& s = m_slots[i];
            if (s.corner == kEmpty) {
                s = {p, t, n, fresh};
                ++m_used;
                added = true;
                return fresh;
            }
            if (s.p == p && s.t == t && s.n == n) {
                added = false;
                return s.corner;
            }
        }
    }

    // Forgets every corner and gives the memory back.
    void Clear()
    {
        std::vector<SSlot>().swap(m_slots);
        m_used = 0;
    }

private:
    static constexpr std::uint32_t kEmpty = std::numeric_limits<std::uint32_t>::max();

    struct SSlot
    {
        std::uint32_t p, t, n, corner;
    };

    static std::size_t Hash(std::uint32_t p, std::uint32_t t, std::uint32_t n)
    {
        std::uint64_t h = (std::uint64_t(p) << 32 | t) * 0x9E3779B97F4A7C15ull;
        h ^= (h >> 29) ^ (std::uint64_t(n) * 0xC2B2AE3D27D4EB4Full);
        h *= 0xBF58476D1CE4E5B9ull;
        return static_cast<std::size_t>(h ^ (h >> 32));
    }

    void Grow()
    {
        std::vector<SSlot> old;
        old.swap(m_slots);
        m_slots.assign(old.empty() ? 1024 : old.size() * 2, SSlot{0, 0, 0, kEmpty});
        const std::size_t mask = m_slots.size() - 1;
        for (const SSlot& s : old) {
            if (s.corner == kEmpty)
                continue;
            std::size_t i = Hash(s.p, s.t, s.n) & mask;
            while (m_slots[i].corner != kEmpty)
                i = (i + 1) & mask;
            m_slots[i] = s;
        }
    }

    std::vector<SSlot> m_slots;
    std::size_t m_used = 0;
};

// The whole file's text, mapped when the file is a plain one, else copied into buffer;
// false when it could not be read.
bool ReadText(CFile& file, std::string& buffer, std::string_view& text)
{
    if (const std::uint8_t* base = file.Map()) {
        text = std::string_view(reinterpret_cast<const char*>(base), static_cast<std::size_t>(file.GetLength()));
        return true;
    }
    if (file.ReadAll(buffer) != 0)
        return false;
    text = buffer;
    return true;
}

// Fills group's arrays from its corners. Corners naming no element are zeroed and the
// triangles using them dropped; returns how many were dropped.
std::size_t BuildGroup(CObjGroup& group, const std::vector<CVector3>& positions, const std::vector<CVector3>& texCoords,
                       const std::vector<CVector3>& normals)
{
    const std::size_t corners = group.m_positionIndices.size();
    group.m_vertices.reserve(corners * 3);
    group.m_texCoords.reserve(corners * 2);
    group.m_normals.reserve(corners * 3);
    std::vector<bool> unusable;
    for (std::size_t k = 0; k < corners; ++k) {
        const std::uint32_t p = group.m_positionIndices[k];
        const std::uint32_t t = group.m_texCoordIndices[k];
        const std::uint32_t n = group.m_normalIndices[k];
        // p is never kAbsent: such faces were refused while reading.
        if (p > positions.size() || t > texCoords.size() || n > normals.size()) {
            if (unusable.empty())
                unusable.assign(corners, false);
            unusable[k] = true;
            group.m_vertices.insert(group.m_vertices.end(), 3, 0.0f);
            group.m_texCoords.insert(group.m_texCoords.end(), 2, 0.0f);
            group.m_normals.insert(group.m_normals.end(), 3, 0.0f);
            continue;
        }
        const CVector3& v = positions[p - 1];
        group.m_vertices.insert(group.m_vertices.end(), {v.x, v.y, v.z});
        if (t != kAbsent) {
            const CVector3& uv = texCoords[t - 1];
            group.m_texCoords.insert(group.m_texCoords.end(), {uv.x, 1.0f - uv.y});
        } else {
            group.m_texCoords.insert(group.m_texCoords.end(), 2, 0.0f);
        }
        if (n != kAbsent) {
            const CVector3& nv = normals[n - 1];
            group.m_normals.insert(group.m_normals.end(), {nv.x, nv.y, nv.z});
        } else {
            group.m_normals.insert(group.m_normals.end(), 3, 0.0f);
        }
    }

    std::size_t dropped = 0;
    std::vector<std::uint32_t>& triangles = group.m_triangleIndices;
    if (!unusable.empty()) {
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
    group.m_indices = std::move(triangles);
    group.m_triangleIndices = {};
    // The corner indices only served the build; a large mesh should not carry them on.
    group.m_positionIndices = {};
    group.m_texCoordIndices = {};
    group.m_normalIndices = {};
    // Both counts fit an int: each corner and each index takes at least two bytes of a
    // file whose length is an int.
    group.m_vertexCount = static_cast<int>(corners);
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
    std::string buffer;
    std::string_view text;
    if (!ReadText(*file, buffer, text)) {
        CLog::Get().Warning(fileName + ": the file could not be read");
        return -1;
    }

    std::vector<CVector3> positions;
    std::vector<CVector3> texCoords;
    std::vector<CVector3> normals;
    CProblemTally problems;
    CCornerTable corners;
    // Groups of an earlier Load are finished; faces never go to them.
    const std::size_t firstGroup = m_groups.size();
    auto currentGroup = [&]() -> CObjGroup& {
        if (m_groups.size() == firstGroup) {
            m_groups.push_back(std::make_unique<CObjGroup>());
            corners.Clear();
        }
        return *m_groups.back();
    };

    CTextCursor cursor(text);
    while (cursor.NextLine()) {
        const std::string_view keyword = cursor.NextToken();
        const std::size_t lineNumber = cursor.Line();
        if (keyword == "f") {
            std::string_view tokens[3];
            int count = 0;
            while (count < 3 && !(tokens[count] = cursor.NextToken()).empty())
                ++count;
            if (count < 3) {
                problems.Note(PROBLEM_SHORT_FACE, lineNumber);
                continue;
            }
            if (!cursor.NextToken().empty())
                problems.Note(PROBLEM_POLYGON, lineNumber);
            const std::size_t sizes[3] = {positions.size(), texCoords.size(), normals.size()};
            std::uint32_t index[3][3];
            ECornerResult result = ECornerResult::Ok;
            for (int c = 0; c < 3 && result == ECornerResult::Ok; ++c)
                result = ParseCorner(tokens[c], sizes, index[c]);
            if (result != ECornerResult::Ok) {
                problems.Note(result == ECornerResult::Zero          ? PROBLEM_ZERO_INDEX
                              : result == ECornerResult::BeforeFirst ? PROBLEM_BEFORE_FIRST
                                                                     : PROBLEM_MALFORMED_CORNER,
                              lineNumber);
                continue;
            }
            CObjGroup& group = currentGroup();
            bool noTexCoord = false;
            bool noNormal = false;
            for (const auto& [p, t, n] : index) {
                noTexCoord |= t == kAbsent;
                noNormal |= n == kAbsent;
                bool added = false;
                const auto fresh = static_cast<std::uint32_t>(group.m_positionIndices.size());
                const std::uint32_t corner = corners.FindOrAdd(p, t, n, fresh, added);
                if (added) {
                    group.m_positionIndices.push_back(p);
                    group.m_texCoordIndices.push_back(t);
                    group.m_normalIndices.push_back(n);
                }
                group.m_triangleIndices.push_back(corner);
            }
            if (noTexCoord)
                problems.Note(PROBLEM_NO_TEXCOORD, lineNumber);
            if (noNormal)
                problems.Note(PROBLEM_NO_NORMAL, lineNumber);
        } else if (keyword == "v") {
            float xyz[3];
            ParseCoordinates(cursor, xyz, 3, problems);
            positions.emplace_back(xyz[0], xyz[1], xyz[2]);
        } else if (keyword == "vt") {
            float uv[2];
            ParseCoordinates(cursor, uv, 2, problems);
            texCoords.emplace_back(uv[0], uv[1], 0.0f);
        } else if (keyword == "vn") {
            float xyz[3];
            ParseCoordinates(cursor, xyz, 3, problems);
            normals.emplace_back(xyz[0], xyz[1], xyz[2]);
        } else if (keyword == "g") {
            m_groups.push_back(std::make_unique<CObjGroup>());
            m_groups.back()->m_name = std::string(cursor.NextToken());
            corners.Clear();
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
            // A library read again would only add its materials once more behind the first ones,
            // which every lookup finds first: reading it again changes nothing but the cost.
            if (name.empty())
                problems.Note(PROBLEM_MTLLIB_WITHOUT_NAME, lineNumber);
            else if (!m_libraries.insert(std::string(name)).second)
                problems.Note(PROBLEM_REPEATED_LIBRARY, lineNumber);
            else
                LoadMaterialLibrary(std::string(name));
        }
    }

    // The text is no longer needed: letting it go before the arrays are built keeps a large
    // mesh's text and its arrays from filling memory at the same time.
    file.reset();
    std::string().swap(buffer);

    std::size_t dropped = 0;
    for (std::size_t g = firstGroup; g < m_groups.size(); ++g)
        dropped += BuildGroup(*m_groups[g], positions, texCoords, normals);
    if (dropped)
        problems.Note(PROBLEM_PAST_END, 0, dropped);
    problems.Report(fileName);
    return 0;
}

int CModelLoader_OBJ::LoadMaterialLibrary(const std::string& fileName)
{
    const std::unique_ptr<CFile> file = CFileSystem::Get().OpenUnique(fileName);
    std::string buffer;
    std::string_view text;
    if (!file || !ReadText(*file, buffer, text)) {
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

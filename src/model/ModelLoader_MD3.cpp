#include "model/ModelLoader_MD3.h"

#include "render/Material.h"
#include "render/MaterialManager.h"
#include "vfs/FileSystem.h"
#include "vfs/TextLines.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <climits>
#include <cmath>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string_view>

namespace {

constexpr std::uint32_t kIdent = 0x33504449; // "IDP3"
constexpr std::int64_t kHeaderSize = 108;
constexpr std::int64_t kSurfaceHeaderSize = 108;
constexpr std::int64_t kFrameSize = 56;
constexpr std::int64_t kTagSize = 112;
constexpr std::int64_t kShaderSize = 68;
constexpr std::int64_t kTriangleSize = 12;
constexpr std::int64_t kTexCoordSize = 8;
constexpr std::int64_t kVertexSize = 8;
constexpr std::int64_t kNameSize = 64;

// World units per file unit after the format's own division by 64.
constexpr float kWorldScale = 0.05f;

// A character needs 25; the cap only keeps a hostile file from growing the list without end.
constexpr std::size_t kMaxAnimations = 1000;
// Real animation files are a few kilobytes; reading a far larger one whole (and splitting it
// into lines) is what the cap prevents.
constexpr int kMaxAnimationFileSize = 1 << 20;

// The readers below are only called for fields already checked to lie inside the bytes; they
// still answer 0 outside, so a slip in a check can never read past the buffer.
bool Has(std::string_view bytes, std::int64_t at, std::int64_t size)
{
    const auto length = static_cast<std::int64_t>(bytes.size());
    return at >= 0 && size >= 0 && at <= length && size <= length - at;
}

std::uint32_t U32(std::string_view bytes, std::int64_t at)
{
    if (!Has(bytes, at, 4))
        return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

std::int32_t I32(std::string_view bytes, std::int64_t at)
{
    return std::bit_cast<std::int32_t>(U32(bytes, at));
}

float F32(std::string_view bytes, std::int64_t at)
{
    return std::bit_cast<float>(U32(bytes, at));
}

std::int16_t I16(std::string_view bytes, std::int64_t at)
{
    if (!Has(bytes, at, 2))
        return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    return std::bit_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | p[1] << 8));
}

std::uint8_t U8(std::string_view bytes, std::int64_t at)
{
    return Has(bytes, at, 1) ? static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(at)]) : 0;
}

// A 64-byte name field ends at its first zero byte, or fills the field.
std::string Name(std::string_view bytes, std::int64_t at)
{
    if (!Has(bytes, at, kNameSize))
        return {};
    const std::string_view field = bytes.substr(static_cast<std::size_t>(at), kNameSize);
    return std::string(field.substr(0, field.find('\0')));
}

// Whether count records of size bytes starting at offset lie inside length bytes. Dividing
// instead of multiplying keeps it exact for any counts and offsets an int32 can carry.
bool Fits(std::int64_t offset, std::int64_t count, std::int64_t size, std::int64_t length)
{
    if (offset < 0 || count < 0 || offset > length)
        return false;
    return count <= (length - offset) / size;
}

// Sines and cosines of the 256 angle steps of an MD3 normal byte. The classic decoder used
// single precision, 3.14159 and the divisor 255; products of these give its table's entries
// bit for bit without keeping 65,536 of them.
struct SNormalAngles
{
    std::array<float, 256> sine{}, cosine{};
};

const SNormalAngles& NormalAngles()
{
    static const SNormalAngles angles = [] {
        SNormalAngles a;
        for (int i = 0; i < 256; ++i) {
            const float angle = static_cast<float>(2 * i) * 3.14159f / 255.0f;
            a.sine[i] = std::sin(angle);
            a.cosine[i] = std::cos(angle);
        }
        return a;
    }();
    return angles;
}

// The normal's y and z stay in the table's order, unlike a position's.
CVector3 DecodeNormal(std::uint8_t latitude, std::uint8_t longitude)
{
    const SNormalAngles& a = NormalAngles();
    return {a.sine[latitude] * a.cosine[longitude], a.sine[latitude] * a.sine[longitude], a.cosine[latitude]};
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

// The four leading integers of an animation line, each after optional white space (and a
// plus sign, as scanf would take); whatever follows the fourth is ignored.
bool ParseAnimation(std::string_view line, CMD3Animation& animation)
{
    int values[4] = {};
    const char* p = line.data();
    const char* const end = line.data() + line.size();
    for (int& value : values) {
        while (p < end && IsSpace(*p))
            ++p;
        if (p < end && *p == '+' && p + 1 < end && *(p + 1) != '-')
            ++p;
        const auto [next, error] = std::from_chars(p, end, value);
        if (error != std::errc())
            return false;
        p = next;
    }
    animation = {values[0], values[1], values[2], values[3]};
    return true;
}

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

int ClampToInt(std::int64_t value)
{
    return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}

} // namespace

// One surface as checked in the file: its header fields, shader names, and where its
// triangle, texture-coordinate and vertex arrays start (each known to lie inside the file).
struct CModelLoader_MD3::SRawSurface
{
    std::string name;
    std::int32_t frameCount = 0;
    std::int32_t vertexCount = 0;
    std::int32_t triangleCount = 0;
    std::vector<std::string> shaders;
    std::int64_t triangles = 0;
    std::int64_t texCoords = 0;
    std::int64_t vertices = 0;
};

// The whole file in memory, with the header fields and checked records read from it.
struct CModelLoader_MD3::SFile
{
    std::string name;
    // The file's bytes: mapped when it is a plain file, else read into storage.
    std::string_view bytes;
    std::string storage;
    std::int32_t frameCount = 0;
    std::int32_t tagCount = 0;
    std::int32_t surfaceCount = 0;
    std::int32_t framesOffset = 0;
    std::int32_t tagsOffset = 0;
    std::int32_t surfacesOffset = 0;
    std::int64_t tagRecords = 0;
    std::vector<SRawSurface> surfaces;

    std::int64_t Length() const { return static_cast<std::int64_t>(bytes.size()); }

    int Refuse(const std::string& reason) const
    {
        std::cout << name << ": " << reason << '\n';
        return -1;
    }
};

CModelLoader_MD3::CModelLoader_MD3(const std::string& fileName)
{
    if (Load(fileName) != 0)
        throw std::runtime_error("Unable to load!");
}

CModelLoader_MD3::~CModelLoader_MD3() = default;

void CModelLoader_MD3::Clear()
{
    m_frameCount = 0;
    m_tagCount = 0;
    m_surfaces.clear();
    m_tags.clear();
    m_animations.clear();
}

int CModelLoader_MD3::Load(const std::string& fileName)
{
    std::cout << "loading MD3: " << fileName << '\n';
    Clear();
    std::unique_ptr<CFile> handle(CFileSystem::Get().Open(fileName));
    if (!handle)
        return -1;
    const std::size_t slash = fileName.rfind('/');
    m_directory = slash == std::string::npos ? fileName : fileName.substr(0, slash);
    std::cout << "filepath = " << m_directory << '\n';

    SFile file;
    file.name = fileName;
    // A mapped file is faulted in 64 KiB at a time straight from the page cache; a copy would
    // fault in and fill every 4 KiB page of its own. The mapping lives as long as handle.
    if (const std::uint8_t* base = handle->Map()) {
        file.bytes = std::string_view(reinterpret_cast<const char*>(base), static_cast<std::size_t>(handle->GetLength()));
    } else {
        if (handle->ReadAll(file.storage) != 0)
            return file.Refuse("the file cannot be read");
        file.bytes = file.storage;
    }

    if (ReadHeader(file) != 0 || ReadFrames(file) != 0 || ReadTags(file) != 0 || ReadSurfaces(file) != 0) {
        Clear();
        return -1;
    }
    std::cout << "Read " << file.surfaces.size() << " surfaces!" << '\n';
    BuildMeshes(file);
    return 0;
}

int CModelLoader_MD3::ReadHeader(SFile& file)
{
    const std::string_view bytes = file.bytes;
    if (!Has(bytes, 0, kHeaderSize))
        return file.Refuse("the file is " + std::to_string(bytes.size()) + " bytes long, too short for the " +
                           std::to_string(kHeaderSize) + "-byte MD3 header");
    const std::uint32_t ident = U32(bytes, 0);
    // Only reported: the checks below decide whether the rest can be used.
    if (ident != kIdent)
        std::cout << file.name << " is not a valid MD3! ID = " << ident << '\n';
    const std::int32_t version = I32(bytes, 4);
    file.frameCount = I32(bytes, 76);
    file.tagCount = I32(bytes, 80);
    file.surfaceCount = I32(bytes, 84);
    file.framesOffset = I32(bytes, 92);
    file.tagsOffset = I32(bytes, 96);
    file.surfacesOffset = I32(bytes, 100);
    const std::int32_t endOffset = I32(bytes, 104);
    m_frameCount = file.frameCount;
    m_tagCount = file.tagCount;
    std::cout << "MD3 name = " << Name(bytes, 8) << " version = " << version << '\n';
    std::cout << "num frames = " << file.frameCount << '\n';
    std::cout << "num_surfaces = " << file.surfaceCount << '\n';
    std::cout << "eof offset = " << endOffset << '\n';

    if (file.frameCount < 0)
        return file.Refuse("negative frame count " + std::to_string(file.frameCount));
    if (file.tagCount < 0)
        return file.Refuse("negative tag count " + std::to_string(file.tagCount));
    if (file.surfaceCount < 0)
        return file.Refuse("negative surface count " + std::to_string(file.surfaceCount));
    return 0;
}

// The frame records themselves are not used, but checking that they exist bounds the header's
// frame count, which callers loop over, by the file's length.
int CModelLoader_MD3::ReadFrames(SFile& file)
{
    if (!Fits(file.framesOffset, file.frameCount, kFrameSize, file.Length()))
        return file.Refuse(std::to_string(file.frameCount) + " frames at offset " + std::to_string(file.framesOffset) +
                           " lie outside the file (" + std::to_string(file.Length()) + " bytes)");
    return 0;
}

int CModelLoader_MD3::ReadTags(SFile& file)
{
    file.tagRecords = std::int64_t{file.frameCount} * file.tagCount;
    // The tag count also sizes what characters hang at the tags: even a file without frames must
    // hold one frame's worth of tag records for it.
    const std::int64_t backing = std::max<std::int64_t>(file.frameCount, 1) * file.tagCount;
    if (!Fits(file.tagsOffset, backing, kTagSize, file.Length()))
        return file.Refuse(std::to_string(backing) + " tags at offset " + std::to_string(file.tagsOffset) +
                           " lie outside the file (" + std::to_string(file.Length()) + " bytes)");
    return 0;
}

int CModelLoader_MD3::ReadSurfaces(SFile& file)
{
    std::int64_t start = file.surfacesOffset;
    // Every surface's arrays are checked to lie inside the file, but surfaces could all point
    // at the same bytes and so ask for far more than the file holds: together their records
    // may not take more room than the file has.
    std::int64_t claimed = 0;
    for (int i = 0; i < file.surfaceCount; ++i) {
        std::int64_t size = 0;
        const int result = ReadSurface(file, i, start, size);
        if (result < 0)
            return -1;
        if (result > 0)
            break;
        const SRawSurface& raw = file.surfaces.back();
        claimed += kSurfaceHeaderSize + std::int64_t(raw.shaders.size()) * kShaderSize +
                   std::int64_t{raw.triangleCount} * kTriangleSize + std::int64_t{raw.vertexCount} * kTexCoordSize +
                   std::int64_t{raw.vertexCount} * raw.frameCount * kVertexSize;
        if (claimed > file.Length())
            return file.Refuse("surfaces 0 to " + std::to_string(i) + " take " + std::to_string(claimed) +
                               " bytes of records, more than the file's " + std::to_string(file.Length()) +
                               ": they overlap");
        // ReadSurface accepted size only when it is at least a header long, so each step moves
        // forward and the next start is checked against the file again: the loop ends within it.
        start += size;
    }
    return 0;
}

int CModelLoader_MD3::ReadSurface(SFile& file, int number, std::int64_t start, std::int64_t& size)
{
    const std::string_view bytes = file.bytes;
    const std::string surface = "surface " + std::to_string(number);
    if (!Has(bytes, start, 4))
        return file.Refuse(surface + " at offset " + std::to_string(start) + " lies outside the file (" +
                           std::to_string(file.Length()) + " bytes)");
    const std::uint32_t ident = U32(bytes, start);
    if (ident != kIdent) {
        std::cout << "Error! " << ident << " != 0x33504449!" << '\n';
        return 1;
    }
    if (!Has(bytes, start, kSurfaceHeaderSize))
        return file.Refuse(surface + " header at offset " + std::to_string(start) + " runs past the end of the file (" +
                           std::to_string(file.Length()) + " bytes)");

    SRawSurface raw;
    raw.name = Name(bytes, start + 4);
    raw.frameCount = I32(bytes, start + 72);
    const std::int32_t shaderCount = I32(bytes, start + 76);
    raw.vertexCount = I32(bytes, start + 80);
    raw.triangleCount = I32(bytes, start + 84);
    const std::int64_t trianglesAt = start + I32(bytes, start + 88);
    const std::int32_t shaderOffset = I32(bytes, start + 92);
    const std::int64_t texCoordsAt = start + I32(bytes, start + 96);
    const std::int64_t verticesAt = start + I32(bytes, start + 100);
    size = I32(bytes, start + 104);

    const std::pair<const char*, std::int32_t> counts[] = {{"frame", raw.frameCount},
                                                            {"shader", shaderCount},
                                                            {"vertex", raw.vertexCount},
                                                            {"triangle", raw.triangleCount}};
    for (const auto& [what, count] : counts)
        if (count < 0)
            return file.Refuse(surface + " has a negative " + what + " count (" + std::to_string(count) + ")");
    if (size < kSurfaceHeaderSize)
        return file.Refuse(surface + " end offset " + std::to_string(size) + " does not reach past its " +
                           std::to_string(kSurfaceHeaderSize) + "-byte header");

    // The surface keeps its own frame count: its vertex array was checked for that many
    // frames, and GetVertexCount reports exactly those, so nobody reads frames it lacks.
    if (raw.frameCount != file.frameCount)
        std::cout << "WARNING! Got conflicting number of frames inside MD3!" << '\n';
    std::cout << "shader_offset: " << shaderOffset << '\n';

    const std::int64_t shadersAt = start + shaderOffset;
    const struct
    {
        const char* what;
        std::int64_t at, count, size;
    } arrays[] = {
        {"shaders", shadersAt, shaderCount, kShaderSize},
        {"triangles", trianglesAt, raw.triangleCount, kTriangleSize},
        {"texture coordinates", texCoordsAt, raw.vertexCount, kTexCoordSize},
        {"vertices", verticesAt, std::int64_t{raw.vertexCount} * raw.frameCount, kVertexSize},
    };
    for (const auto& a : arrays)
        if (!Fits(a.at, a.count, a.size, file.Length()))
            return file.Refuse(surface + " " + a.what + " lie outside the file (" + std::to_string(a.count) +
                               " at offset " + std::to_string(a.at) + ", file " + std::to_string(file.Length()) +
                               " bytes)");
    // Indices name vertices of one frame; without any frame there is nothing to draw them from.
    if (raw.triangleCount > 0 && raw.frameCount == 0)
        return file.Refuse(surface + " has triangles but no frames of vertices");

    for (std::int32_t s = 0; s < shaderCount; ++s) {
        std::string name = Name(bytes, shadersAt + s * kShaderSize);
        std::cout << "Shader name: " << name << '\n';
        raw.shaders.push_back(std::move(name));
    }
    for (std::int64_t k = 0; k < std::int64_t{raw.triangleCount} * 3; ++k) {
        const std::int32_t index = I32(bytes, trianglesAt + k * 4);
        if (index < 0 || index >= raw.vertexCount)
            return file.Refuse(surface + " triangle " + std::to_string(k / 3) + " names vertex " +
                               std::to_string(index) + " of " + std::to_string(raw.vertexCount));
    }
    raw.triangles = trianglesAt;
    raw.texCoords = texCoordsAt;
    raw.vertices = verticesAt;
    std::cout << "surface name: " << raw.name << '\n';
    file.surfaces.push_back(std::move(raw));
    return 0;
}

// A large load's time here is nearly all first writes to fresh pages (profiled on the benchmark
// machine: converting 100,000 vertices is a tenth of it), so every array is made once, its
// pages in one request, and nothing is reallocated on the way to the model.
void CModelLoader_MD3::BuildMeshes(const SFile& file)
{
    const std::string_view bytes = file.bytes;
    // Every surface's arrays in one block: their sizes are known, and together they may fill huge
    // pages where each alone could not. The surfaces' records lie inside the file (ReadSurfaces), so
    // the sum is bounded by the file's length times the arrays' growth over the records.
    std::size_t blockBytes = 0;
    for (const SRawSurface& raw : file.surfaces) {
        const std::size_t all = static_cast<std::size_t>(raw.vertexCount) * static_cast<std::size_t>(raw.frameCount);
        blockBytes += all * (3 + 3 + 2) * sizeof(float) + static_cast<std::size_t>(raw.triangleCount) * 3 * 4 + 3 * 8;
    }
    const CArrayBlockAllocator<float> floats(CArrayBlock::Make(blockBytes));
    for (const SRawSurface& raw : file.surfaces) {
        CMD3Surface surface{raw.name, BlockArray<float>(floats), BlockArray<float>(floats), BlockArray<float>(floats),
                            BlockArray<std::uint32_t>(CArrayBlockAllocator<std::uint32_t>(floats))};
        const auto perFrame = static_cast<std::size_t>(raw.vertexCount);
        const std::size_t all = perFrame * static_cast<std::size_t>(raw.frameCount);
        const std::size_t indexCount = static_cast<std::size_t>(raw.triangleCount) * 3;
        surface.m_vertices.resize(all * 3);
        surface.m_normals.resize(all * 3);
        // Room for every frame's vertices, which TakeArrays hands over, so that it pads in place.
        surface.m_texCoords.reserve(all * 2);
        surface.m_texCoords.resize(perFrame * 2);
        surface.m_indices.resize(indexCount);

        std::uint32_t maxIndex = 0;
        for (std::size_t k = 0; k < indexCount; ++k) {
            surface.m_indices[k] = U32(bytes, raw.triangles + static_cast<std::int64_t>(k) * 4);
            maxIndex = std::max(maxIndex, surface.m_indices[k]);
        }
        std::cout << "Max index = " << maxIndex << " and numverts = " << raw.vertexCount << '\n';

        for (std::size_t v = 0; v < all; ++v) {
            const std::int64_t at = raw.vertices + static_cast<std::int64_t>(v) * kVertexSize;
            const float x = I16(bytes, at), y = I16(bytes, at + 2), z = I16(bytes, at + 4);
            // The file's z is up; the engine's y is.
            surface.m_vertices[v * 3 + 0] = x / 64.0f * kWorldScale;
            surface.m_vertices[v * 3 + 1] = z / 64.0f * kWorldScale;
            surface.m_vertices[v * 3 + 2] = y / 64.0f * kWorldScale;
            const CVector3 normal = DecodeNormal(U8(bytes, at + 6), U8(bytes, at + 7));
            surface.m_normals[v * 3 + 0] = normal.x;
            surface.m_normals[v * 3 + 1] = normal.y;
            surface.m_normals[v * 3 + 2] = normal.z;
        }
        for (std::size_t v = 0; v < perFrame; ++v) {
            const std::int64_t at = raw.texCoords + static_cast<std::int64_t>(v) * kTexCoordSize;
            surface.m_texCoords[v * 2 + 0] = F32(bytes, at);
            surface.m_texCoords[v * 2 + 1] = F32(bytes, at + 4);
        }
        // An empty name is no file name; asking the material manager for it would only warn.
        if (!raw.shaders.empty() && !raw.shaders.front().empty())
            surface.m_material = dynamic_cast<CMaterial*>(CMaterialManager::Get().LoadMaterial(raw.shaders.front()));
        surface.m_vertexCount = raw.vertexCount;
        surface.m_indexCount = static_cast<int>(indexCount);
        surface.m_frameCount = raw.frameCount;
        m_surfaces.push_back(std::move(surface));
    }

    m_tags.reserve(static_cast<std::size_t>(file.tagRecords));
    for (std::int64_t k = 0; k < file.tagRecords; ++k) {
        const std::int64_t at = file.tagsOffset + k * kTagSize;
        CMD3Tag tag;
        tag.m_name = Name(bytes, at);
        tag.m_origin = CVector3(F32(bytes, at + 64), F32(bytes, at + 72), F32(bytes, at + 68)) * kWorldScale;
        for (int row = 0; row < 3; ++row) {
            const std::int64_t r = at + 76 + row * 12;
            tag.m_axes[row] = CVector3(F32(bytes, r), F32(bytes, r + 4), F32(bytes, r + 8));
        }
        m_tags.push_back(std::move(tag));
    }

    if (LoadAnimations(m_directory + "/animation.cfg") == -1)
        std::cout << "Unable to load animations!" << '\n';
}

int CModelLoader_MD3::LoadAnimations(const std::string& fileName)
{
    std::cout << "Loading animation file " << fileName << '\n';
    m_animations.clear();
    std::unique_ptr<CFile> file(CFileSystem::Get().Open(fileName));
    if (!file)
        return -1;
    const int length = file->GetLength();
    if (length > kMaxAnimationFileSize) {
        std::cout << fileName << ": the file is " << length << " bytes long; animation files over "
                  << kMaxAnimationFileSize << " bytes are not read" << '\n';
        return -1;
    }
    std::string text;
    if (file->ReadAll(text) != 0) {
        std::cout << fileName << ": the file cannot be read" << '\n';
        return -1;
    }
    file.reset();

    const std::vector<std::string_view> lines = SplitLines(text);
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::string_view line = lines[n];
        if (line.size() < 3 || StartsWith(line, "sex") || StartsWith(line, "headoffset") ||
            StartsWith(line, "footsteps") || StartsWith(line, "//"))
            continue;
        CMD3Animation animation;
        // A line that passes the filter but lacks four integers is dropped whole rather than
        // half-filled from the line before: a partial entry would shift every later animation's
        // meaning just as much, and dropping it keeps what is stored exactly what the file says.
        if (!ParseAnimation(line, animation)) {
            std::cout << fileName << ": line " << n + 1 << " does not hold four integers; skipped" << '\n';
            continue;
        }
        if (m_animations.size() == kMaxAnimations) {
            std::cout << fileName << ": more than " << kMaxAnimations << " animations; the rest are ignored"
                      << '\n';
            break;
        }
        std::cout << "Adding animation!" << '\n';
        m_animations.push_back(animation);
    }

    if (m_animations.size() != 25) {
        std::cout << "Uh oh! size = " << m_animations.size() << '\n';
        return -1;
    }
    // Leg frames are numbered as if they followed the torso's in one file; entry 13 is the first
    // legs animation and entry 6 the first torso one, so their gap moves legs onto their own file.
    const std::int64_t shift = std::int64_t{m_animations[13].m_firstFrame} - m_animations[6].m_firstFrame;
    for (std::size_t a = 13; a <= 24; ++a)
        m_animations[a].m_firstFrame = ClampToInt(m_animations[a].m_firstFrame - shift);
    return 0;
}

const CMD3Surface* CModelLoader_MD3::GetSurface(int i) const
{
    return i >= 0 && static_cast<std::size_t>(i) < m_surfaces.size() ? &m_surfaces[static_cast<std::size_t>(i)]
                                                                    : nullptr;
}

int CModelLoader_MD3::GetSubgroupCount()
{
    return static_cast<int>(m_surfaces.size());
}

CMaterial* CModelLoader_MD3::GetSubgroupMaterial(int i)
{
    const CMD3Surface* s = GetSurface(i);
    return s ? s->m_material : nullptr;
}

const float* CModelLoader_MD3::GetVertices(int i)
{
    const CMD3Surface* s = GetSurface(i);
    return s ? s->m_vertices.data() : nullptr;
}

const float* CModelLoader_MD3::GetTexCoords(int i)
{
    const CMD3Surface* s = GetSurface(i);
    return s ? s->m_texCoords.data() : nullptr;
}

const float* CModelLoader_MD3::GetNormals(int i)
{
    const CMD3Surface* s = GetSurface(i);
    return s ? s->m_normals.data() : nullptr;
}

const std::uint32_t* CModelLoader_MD3::GetIndices(int i)
{
    const CMD3Surface* s = GetSurface(i);
    return s ? s->m_indices.data() : nullptr;
}

int CModelLoader_MD3::GetVertexCount(int i)
{
    // The surface's own frames, which are what its arrays hold (the file checks bound the product).
    const CMD3Surface* s = GetSurface(i);
    return s ? ClampToInt(std::int64_t{s->m_vertexCount} * s->m_frameCount) : 0;
}

int CModelLoader_MD3::GetIndexCount(int i)
{
    const CMD3Surface* s = GetSurface(i);
    return s ? s->m_indexCount : 0;
}

std::string CModelLoader_MD3::GetSubgroupName(int i)
{
    const CMD3Surface* s = GetSurface(i);
    return s ? s->m_name : std::string();
}

int CModelLoader_MD3::GetFrameVertexCount(int i)
{
    const CMD3Surface* s = GetSurface(i);
    return s ? s->m_vertexCount : 0;
}

bool CModelLoader_MD3::TakeArrays(int i, BlockArray<float>& vertices, BlockArray<float>& texCoords,
                                  BlockArray<float>& normals, BlockArray<std::uint32_t>& indices)
{
    if (i < 0 || static_cast<std::size_t>(i) >= m_surfaces.size())
        return false;
    CMD3Surface& s = m_surfaces[static_cast<std::size_t>(i)];
    vertices = std::move(s.m_vertices);
    normals = std::move(s.m_normals);
    indices = std::move(s.m_indices);
    // Texture coordinates are one frame's; they are handed over covering every frame's vertices
    // (the rest zero and never read, as indices only name first-frame vertices).
    texCoords = std::move(s.m_texCoords);
    texCoords.resize(vertices.size() / 3 * 2);
    s.m_vertices.clear();
    s.m_normals.clear();
    s.m_indices.clear();
    s.m_texCoords.clear();
    return true;
}

std::string CModelLoader_MD3::GetTagName(int k) const
{
    return k >= 0 && static_cast<std::size_t>(k) < m_tags.size() ? m_tags[static_cast<std::size_t>(k)].m_name
                                                                 : std::string();
}

CVector3 CModelLoader_MD3::GetTagOrigin(int k) const
{
    return k >= 0 && static_cast<std::size_t>(k) < m_tags.size() ? m_tags[static_cast<std::size_t>(k)].m_origin
                                                                 : CVector3();
}

const CVector3* CModelLoader_MD3::GetTagAxes(int k) const
{
    return k >= 0 && static_cast<std::size_t>(k) < m_tags.size() ? m_tags[static_cast<std::size_t>(k)].m_axes
                                                                 : nullptr;
}

namespace {

const CMD3Animation* Animation(const std::vector<CMD3Animation>& animations, int a)
{
    return a >= 0 && static_cast<std::size_t>(a) < animations.size() ? &animations[static_cast<std::size_t>(a)]
                                                                     : nullptr;
}

} // namespace

int CModelLoader_MD3::GetAnimationFirstFrame(int a) const
{
    const CMD3Animation* animation = Animation(m_animations, a);
    return animation ? animation->m_firstFrame : 0;
}

int CModelLoader_MD3::GetAnimationNumFrames(int a) const
{
    const CMD3Animation* animation = Animation(m_animations, a);
    return animation ? animation->m_numFrames : 0;
}

int CModelLoader_MD3::GetAnimationLoopingFrames(int a) const
{
    const CMD3Animation* animation = Animation(m_animations, a);
    return animation ? animation->m_loopingFrames : 0;
}

int CModelLoader_MD3::GetAnimationFps(int a) const
{
    const CMD3Animation* animation = Animation(m_animations, a);
    return animation ? animation->m_fps : 0;
}

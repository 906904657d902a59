/*
 * Turns a model description into the bytes of an MD3 file and converts world positions, normals
 * and tags into the file's units. WriteModel works out where the frames, tags and surfaces go,
 * builds those blocks, and then puts the header with their offsets in front. The small Put
 * functions append to a growing string, so the order of calls is the file layout and must agree
 * with the record sizes in MD3Format.h. PutSurface reports positions within its own block, which
 * WriteModel shifts to positions in the file.
 */
#include "model/MD3Writer.h"

#include "model/MD3Format.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <fstream>
#include <limits>

namespace md3 {

namespace {

// The engine decodes normal bytes with this constant and divisor; encoding with the
// same ones keeps the round trip as close as the byte grid allows.
constexpr float kPi = 3.14159f;
constexpr float kStepsPerRadian = 255.0f / (2.0f * kPi);

// Shifts out the lowest byte first, so the result is little-endian on any host: 0x33504449 is
// written as 49 44 50 33.
void PutInt32(std::string& out, std::int32_t value)
{
    const auto bits = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((bits >> shift) & 0xff));
}

void PutInt16(std::string& out, std::int16_t value)
{
    const auto bits = static_cast<std::uint16_t>(value);
    out.push_back(static_cast<char>(bits & 0xff));
    out.push_back(static_cast<char>(bits >> 8));
}

void PutFloat(std::string& out, float value)
{
    PutInt32(out, std::bit_cast<std::int32_t>(value));
}

// Fixed-size name fields keep room for the zero that ends them.
void PutName(std::string& out, const std::string& name, std::size_t size)
{
    // Leaves at least one byte for the zero: with size 64, up to 63 characters survive and zeros
    // fill the rest, so the record length stays fixed.
    const std::string cut = name.substr(0, size - 1);
    out += cut;
    out.append(size - cut.size(), '\0');
}

// Saturates a size at the largest int32 instead of letting it wrap to a negative count or offset.
std::int32_t Int32(std::size_t value)
{
    return static_cast<std::int32_t>(std::min<std::size_t>(value, std::numeric_limits<std::int32_t>::max()));
}

std::int16_t FileUnits(float world)
{
    const float units = std::round(world * kFileUnitsPerWorldUnit);
    // The negated test also catches NaN, which would fail an ordinary less-than and reach the
    // integer cast. At 1280 units per world unit, 0.5 becomes 640 and 30 is clamped from 38400 to
    // 32767.
    if (!(units >= -32768.0f))
        return -32768;
    return static_cast<std::int16_t>(std::min(units, 32767.0f));
}

std::size_t VertexCount(const SSurface& surface)
{
    return surface.frames.empty() ? surface.texCoords.size() : surface.frames[0].size();
}

int HeaderFrameCount(const SModel& model)
{
    // An explicit count wins even if the tags or surfaces hold a different number of frames; each
    // surface still writes its own count in its header.
    if (model.frameCount >= 0)
        return model.frameCount;
    std::size_t frames = model.tags.size();
    for (const SSurface& surface : model.surfaces)
        frames = std::max(frames, surface.frames.size());
    return Int32(frames);
}

// Bounds, local origin, radius and name of frame f, from the surfaces' vertices of that
// frame in the file's own (unscaled) units, as Quake III tools store them.
void PutFrame(std::string& out, const SModel& model, int f)
{
    float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0}, radius = 0;
    bool any = false;
    for (const SSurface& surface : model.surfaces) {
        // Surfaces may have fewer frames than the model; one without frame f adds nothing to the
        // bounds.
        if (f >= static_cast<int>(surface.frames.size()))
            continue;
        for (const SVertex& v : surface.frames[f]) {
            const float p[3] = {v.x / 64.0f, v.y / 64.0f, v.z / 64.0f};
            for (int a = 0; a < 3; ++a) {
                // The first vertex replaces the initial zeros, otherwise a mesh spanning 10 to 12
                // would report bounds from 0 to 12. With no vertices, the bounds and radius stay
                // zero.
                lo[a] = any ? std::min(lo[a], p[a]) : p[a];
                hi[a] = any ? std::max(hi[a], p[a]) : p[a];
            }
            any = true;
            radius = std::max(radius, std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]));
        }
    }
    for (float value : lo)
        PutFloat(out, value);
    for (float value : hi)
        PutFloat(out, value);
    // The local origin is written as zero, which matches the radius, measured from the coordinate
    // origin and not from the centre of the bounds.
    for (int a = 0; a < 3; ++a)
        PutFloat(out, 0.0f);
    PutFloat(out, radius);
    PutName(out, "frame " + std::to_string(f), 16);
}

void PutTag(std::string& out, const STag& tag)
{
    PutName(out, tag.name, kNameSize);
    PutFloat(out, tag.origin.x);
    PutFloat(out, tag.origin.y);
    PutFloat(out, tag.origin.z);
    for (const SVec3& row : tag.axes) {
        PutFloat(out, row.x);
        PutFloat(out, row.y);
        PutFloat(out, row.z);
    }
}

// Computes the block positions first, because the header that stores them precedes the data. For
// one shader, 12 triangles, 24 vertices and one frame, shaders start at 108, triangles at 176,
// texture coordinates at 320 and vertices at 512, and the surface ends at 704.
void PutSurface(std::string& out, const SSurface& surface, SSurfaceLayout& where)
{
    const std::size_t vertexCount = VertexCount(surface);
    const std::size_t frameCount = surface.frames.size();
    where.start = out.size();
    where.shaders = where.start + surface::kSize;
    where.triangles = where.shaders + surface.shaders.size() * kShaderSize;
    where.texCoords = where.triangles + surface.triangles.size() * kTriangleSize;
    where.vertices = where.texCoords + vertexCount * kTexCoordSize;
    where.end = where.vertices + vertexCount * frameCount * kVertexSize;

    PutInt32(out, kIdent);
    PutName(out, surface.name, kNameSize);
    PutInt32(out, 0); // flags
    PutInt32(out, Int32(frameCount));
    PutInt32(out, Int32(surface.shaders.size()));
    PutInt32(out, Int32(vertexCount));
    PutInt32(out, Int32(surface.triangles.size()));
    // The header lists the triangle offset before the shader offset, although the shader block
    // comes first in the data. Subtracting start makes the offsets relative to the surface.
    PutInt32(out, Int32(where.triangles - where.start));
    PutInt32(out, Int32(where.shaders - where.start));
    PutInt32(out, Int32(where.texCoords - where.start));
    PutInt32(out, Int32(where.vertices - where.start));
    PutInt32(out, Int32(where.end - where.start));

    for (std::size_t i = 0; i < surface.shaders.size(); ++i) {
        PutName(out, surface.shaders[i], kNameSize);
        PutInt32(out, Int32(i));
    }
    for (const auto& triangle : surface.triangles)
        for (std::int32_t index : triangle)
            PutInt32(out, index);
    for (std::size_t v = 0; v < vertexCount; ++v) {
        const std::array<float, 2> st = v < surface.texCoords.size() ? surface.texCoords[v] : std::array<float, 2>{};
        PutFloat(out, st[0]);
        PutFloat(out, st[1]);
    }
    for (const std::vector<SVertex>& frame : surface.frames)
        for (std::size_t v = 0; v < vertexCount; ++v) {
            // Short frames are padded and long ones cut to vertexCount, so the bytes written match
            // the end offset already in the header.
            const SVertex vertex = v < frame.size() ? frame[v] : SVertex{};
            PutInt16(out, vertex.x);
            PutInt16(out, vertex.y);
            PutInt16(out, vertex.z);
            out.push_back(static_cast<char>(vertex.normal[0]));
            out.push_back(static_cast<char>(vertex.normal[1]));
        }
}

} // namespace

std::array<std::uint8_t, 2> EncodeNormal(const SVec3& n)
{
    const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    // A zero or NaN length has no usable direction, and returning here avoids dividing by it.
    if (!(length > 0.0f))
        return {0, 0};
    // The first byte is the angle from the z axis, the second the angle around it from x. Clamping
    // matters because rounding can push the quotient just past 1, where acos gives NaN.
    const float a = std::acos(std::clamp(n.z / length, -1.0f, 1.0f));
    const float b = std::atan2(n.y, n.x);
    const long i = std::lround(a * kStepsPerRadian);
    // The remainder keeps its sign in C++, so negative angles need 256 added: direction (0, -1, 0)
    // rounds to -64 and is stored as 192, giving the bytes 64 and 192.
    long j = std::lround(b * kStepsPerRadian) % 256;
    if (j < 0)
        j += 256;
    return {static_cast<std::uint8_t>(std::clamp(i, 0L, 255L)), static_cast<std::uint8_t>(j)};
}

SVertex VertexFromWorld(const SVec3& p, const SVec3& n)
{
    SVertex vertex;
    vertex.x = FileUnits(p.x);
    vertex.y = FileUnits(p.z);
    vertex.z = FileUnits(p.y);
    vertex.normal = EncodeNormal(n);
    return vertex;
}

STag TagFromWorld(const std::string& name, const SVec3& p, const std::array<SVec3, 3>& axes)
{
    STag tag;
    tag.name = name;
    // Tag origins stay floats, so unlike vertices they are neither rounded to whole units nor
    // clamped; a world x of 0.5 becomes 10.
    tag.origin = {p.x * kTagUnitsPerWorldUnit, p.z * kTagUnitsPerWorldUnit, p.y * kTagUnitsPerWorldUnit};
    tag.axes = axes;
    return tag;
}

std::string WriteModel(const SModel& model, SLayout* layout)
{
    const int frameCount = HeaderFrameCount(model);
    // The first frame fixes the tags per frame for the whole file, so further tags in later frames
    // are left out.
    const std::size_t tagCount = model.tags.empty() ? 0 : model.tags[0].size();
    SLayout where;
    where.frames = header::kSize;
    where.tags = where.frames + static_cast<std::size_t>(frameCount) * kFrameSize;
    where.surfaces = where.tags + static_cast<std::size_t>(frameCount) * tagCount * kTagSize;

    std::string body;
    body.reserve(where.surfaces);
    for (int f = 0; f < frameCount; ++f)
        PutFrame(body, model, f);
    // The file needs a full grid of frames times tags, since the surfaces offset is computed from
    // that product; gaps get a default tag.
    for (int f = 0; f < frameCount; ++f)
        for (std::size_t t = 0; t < tagCount; ++t) {
            const bool present = f < static_cast<int>(model.tags.size()) && t < model.tags[f].size();
            PutTag(body, present ? model.tags[f][t] : STag{});
        }
    std::string surfaces;
    for (const SSurface& surface : model.surfaces) {
        SSurfaceLayout part;
        std::string bytes;
        PutSurface(bytes, surface, part);
        // PutSurface started from an empty string, so its positions count from 0; base adds the
        // header, frames, tags and earlier surfaces. The offsets inside bytes stay relative.
        const std::size_t base = where.surfaces + surfaces.size();
        part.start += base;
        part.shaders += base;
        part.triangles += base;
        part.texCoords += base;
        part.vertices += base;
        part.end += base;
        where.surfaceParts.push_back(part);
        surfaces += bytes;
    }
    where.end = where.surfaces + surfaces.size();

    std::string out;
    out.reserve(where.end);
    // These fields must add up to header::kSize, 108 bytes: two int32 values, a 64-byte name and
    // nine more int32 values. Otherwise the stored offsets would miss their blocks.
    PutInt32(out, kIdent);
    PutInt32(out, kVersion);
    PutName(out, model.name, kNameSize);
    PutInt32(out, 0); // flags
    PutInt32(out, frameCount);
    PutInt32(out, Int32(tagCount));
    PutInt32(out, Int32(model.surfaces.size()));
    PutInt32(out, 0); // skins
    PutInt32(out, Int32(where.frames));
    PutInt32(out, Int32(where.tags));
    PutInt32(out, Int32(where.surfaces));
    PutInt32(out, Int32(where.end));
    out += body;
    out += surfaces;
    // Moved out only now, because the header above still reads the offsets.
    if (layout)
        *layout = std::move(where);
    return out;
}

bool WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream in an error state, so the write does nothing and the result
    // is false.
    return static_cast<bool>(file);
}

void PatchInt32(std::string& image, std::size_t at, std::int32_t value)
{
    // The first test keeps the unsigned subtraction from wrapping when at lies past the end. In a
    // 108-byte image, 104 is the last position that fits.
    if (at > image.size() || image.size() - at < 4)
        return;
    std::string bytes;
    PutInt32(bytes, value);
    image.replace(at, 4, bytes);
}

} // namespace md3

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Writes Quake III MD3 meshes from a plain description, for test fixtures and
// game data. The description holds what the file stores, in the file's own
// units and axes; the *FromWorld helpers convert from what the engine shows.
namespace md3 {

// How the engine reads a file position p: (p.x, p.z, p.y) / 64 * 0.05, so this
// many file units make one world unit and the file's z axis is the world's y.
inline constexpr float kFileUnitsPerWorldUnit = 64.0f / 0.05f;
// How the engine reads a tag origin o: (o.x, o.z, o.y) * 0.05.
inline constexpr float kTagUnitsPerWorldUnit = 1.0f / 0.05f;

struct SVec3
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

// One vertex of one frame as stored: position in file units on the file's axes
// (z up), and the two normal bytes (EncodeNormal).
struct SVertex
{
    std::int16_t x = 0, y = 0, z = 0;
    std::array<std::uint8_t, 2> normal{0, 0};
};

// One mesh part. Its vertex count is the size of its first frame (or of texCoords
// when it has no frames); every frame and the texture coordinates are written with
// exactly that many entries, padded with zeros or cut.
struct SSurface
{
    std::string name;
    std::vector<std::string> shaders;            // the engine loads the first as the material
    std::vector<std::vector<SVertex>> frames;    // frames[f][v]; its size is the surface's frame count
    std::vector<std::array<float, 2>> texCoords; // (s, t) per vertex
    std::vector<std::array<std::int32_t, 3>> triangles;
};

// A named attachment frame: origin in tag file units on the file's axes, axis rows
// as stored (the engine copies them unchanged).
struct STag
{
    std::string name;
    SVec3 origin;
    std::array<SVec3, 3> axes{SVec3{1, 0, 0}, SVec3{0, 1, 0}, SVec3{0, 0, 1}};
};

// A whole file.
struct SModel
{
    std::string name;
    // The header's frame count; -1 takes the largest of tags.size() and every surface's frame count.
    int frameCount = -1;
    // tags[f][t]: tag t of frame f. Tags per frame is tags[0].size(); records missing for a frame
    // are written as nameless identity tags at the origin.
    std::vector<std::vector<STag>> tags;
    std::vector<SSurface> surfaces;
};

// Where the parts of a surface landed, in bytes from the start of the file.
struct SSurfaceLayout
{
    std::size_t start = 0, shaders = 0, triangles = 0, texCoords = 0, vertices = 0, end = 0;
};

// Where the parts of a written file landed, in bytes from its start.
struct SLayout
{
    std::size_t frames = 0, tags = 0, surfaces = 0, end = 0;
    std::vector<SSurfaceLayout> surfaceParts;
};

// The two normal bytes whose decoded direction is nearest to n (need not be unit
// length; zero gives straight up the table's z). The engine decodes normals without
// exchanging y and z, so n is the direction as the engine should report it.
std::array<std::uint8_t, 2> EncodeNormal(const SVec3& n);
// The vertex the engine reads back as world position p (rounded to the nearest file
// unit, clamped to what an int16 holds: about +-25.6 world units) with normal n.
SVertex VertexFromWorld(const SVec3& p, const SVec3& n);
// The tag the engine reads back with world origin p and these axis rows.
STag TagFromWorld(const std::string& name, const SVec3& p,
                  const std::array<SVec3, 3>& axes = {SVec3{1, 0, 0}, SVec3{0, 1, 0}, SVec3{0, 0, 1}});

// The MD3 byte image of model (header, frames with their bounds, tags, surfaces);
// where its parts landed goes to layout when one is given.
std::string WriteModel(const SModel& model, SLayout* layout = nullptr);
// Writes bytes to path, replacing it; false when the file cannot be written.
bool WriteBytes(const std::string& path, const std::string& bytes);
// Overwrites the little-endian int32 at byte at of image (nothing when it does not fit),
// for damaging a written file on purpose.
void PatchInt32(std::string& image, std::size_t at, std::int32_t value);

} // namespace md3

#pragma once

#include <cstddef>
#include <cstdint>

// Where the fields of a Quake III MD3 file sit: byte offsets inside the file
// header and inside a surface header, and the sizes of the fixed records. Tests
// use them to damage a written file at a chosen field.
namespace md3 {

inline constexpr std::int32_t kIdent = 0x33504449; // "IDP3" read as a little-endian int32
inline constexpr std::int32_t kVersion = 15;
inline constexpr std::size_t kNameSize = 64;

namespace header {
inline constexpr std::size_t kIdent = 0;
inline constexpr std::size_t kVersion = 4;
inline constexpr std::size_t kName = 8;
inline constexpr std::size_t kFlags = 72;
inline constexpr std::size_t kFrameCount = 76;
inline constexpr std::size_t kTagCount = 80;
inline constexpr std::size_t kSurfaceCount = 84;
inline constexpr std::size_t kSkinCount = 88;
inline constexpr std::size_t kFramesOffset = 92;
inline constexpr std::size_t kTagsOffset = 96;
inline constexpr std::size_t kSurfacesOffset = 100;
inline constexpr std::size_t kEndOffset = 104;
inline constexpr std::size_t kSize = 108;
} // namespace header

// Offsets inside a surface header; the surface's own offsets count from its first byte.
namespace surface {
inline constexpr std::size_t kIdent = 0;
inline constexpr std::size_t kName = 4;
inline constexpr std::size_t kFlags = 68;
inline constexpr std::size_t kFrameCount = 72;
inline constexpr std::size_t kShaderCount = 76;
inline constexpr std::size_t kVertexCount = 80;
inline constexpr std::size_t kTriangleCount = 84;
inline constexpr std::size_t kTrianglesOffset = 88;
inline constexpr std::size_t kShadersOffset = 92;
inline constexpr std::size_t kTexCoordsOffset = 96;
inline constexpr std::size_t kVerticesOffset = 100;
inline constexpr std::size_t kEndOffset = 104;
inline constexpr std::size_t kSize = 108;
} // namespace surface

inline constexpr std::size_t kFrameSize = 56;    // bounds (6 floats), local origin (3), radius, name[16]
inline constexpr std::size_t kTagSize = 112;     // name[64], origin (3 floats), axes (9 floats)
inline constexpr std::size_t kShaderSize = 68;   // name[64], index
inline constexpr std::size_t kTriangleSize = 12; // three int32 vertex numbers
inline constexpr std::size_t kTexCoordSize = 8;  // s, t
inline constexpr std::size_t kVertexSize = 8;    // x, y, z (int16), two normal bytes

} // namespace md3

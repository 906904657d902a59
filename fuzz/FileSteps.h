#pragma once

// The language of the file target's inputs (targets/file.cpp), shared with the seed generator so
// that the operations a seed asks for are the ones the target does.
//
// An input: the file's length (2 bytes, big-endian, modulo kMaxLength + 1), that many bytes of
// content, then up to kMaxSteps steps. A step byte names the file it works on in its upper four
// bits (modulo EFileKind::Count) and what it does as the whole byte modulo EFileStep::Count.
// Read then takes a 4-byte big-endian count (modulo length + 8); Seek a 4-byte offset (modulo
// 2 * length + 21, less length + 10) and an origin byte (modulo 4: the three of Seek and one it
// must refuse).

#include <cstddef>
#include <cstdint>

namespace fuzz::file {

inline constexpr std::size_t kMaxLength = 4096;
inline constexpr int kMaxSteps = 64;

// The files every input is read through, all holding the content.
enum class EFileKind : std::uint8_t
{
    Plain,      // read from its descriptor
    Mapped,     // the same file, mapped into memory before the first step
    SearchPath, // the same bytes found on the virtual file system's search path
    Count
};

// What a step does to its file.
enum class EFileStep : std::uint8_t
{
    Read,
    Seek,
    ReadLine,
    ReadAll,
    ReadInt32,
    ReadInt16,
    Map,
    Unmap,
    GetLength,
    Rewind,
    Count
};

} // namespace fuzz::file

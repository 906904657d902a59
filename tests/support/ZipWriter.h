#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace test {

// How the entries of an archive keep their contents.
enum class EZipMethod
{
    Stored,   // as they are
    Deflated, // compressed with zlib's raw deflate, as zip tools write them
};

// The bytes of a zip archive holding the given (name, contents) pairs in that order, each kept
// by method, as a "pk3" archive is. Entry i's local header starts where the bytes of the entries
// before it end (30 bytes of header, then the name, then the kept contents).
std::string ZipBytes(const std::vector<std::pair<std::string, std::string>>& entries,
                     EZipMethod method = EZipMethod::Stored);

// Writes a zip archive (entries stored, not compressed) holding the given
// (name, contents) pairs, as a "pk3" archive is.
void WriteZip(const std::filesystem::path& path,
              const std::vector<std::pair<std::string, std::string>>& entries);

} // namespace test

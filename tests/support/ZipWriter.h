#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace test {

// Writes a zip archive (entries stored, not compressed) holding the given
// (name, contents) pairs, as a "pk3" archive is.
void WriteZip(const std::filesystem::path& path,
              const std::vector<std::pair<std::string, std::string>>& entries);

} // namespace test

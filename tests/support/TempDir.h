#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace test {

// A fresh temporary folder that becomes the working directory for its lifetime;
// the previous working directory comes back and the folder is removed at the end.
// The per-user data folder (XDG_DATA_HOME, where the file system keeps its write
// folder) points inside it meanwhile, so tests never touch the real home.
class CTempDir
{
public:
    CTempDir();
    ~CTempDir();
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
    std::filesystem::path m_previous;
    std::optional<std::string> m_previousDataHome;
};

// Writes bytes to path (relative to the working directory), making parent folders.
void WriteFile(const std::filesystem::path& path, std::string_view bytes);
// The whole file, or "" when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);

} // namespace test

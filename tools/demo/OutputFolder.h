#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The folder the demo's asset makers write into, laid out as a game's data folder.
namespace demo {

class COutputFolder
{
public:
    explicit COutputFolder(std::filesystem::path root) : m_root(std::move(root)) {}

    // Writes bytes to the path (relative to the root, "/"-separated), making its
    // folders. Throws std::runtime_error naming the file when it cannot be written.
    void Write(const std::string& path, std::string_view bytes);

    // How many files were written.
    int Count() const { return int(m_written.size()); }
    // The paths written so far, in order; they live as long as the folder object.
    const std::vector<std::string>& Written() const { return m_written; }

private:
    std::filesystem::path m_root;
    std::vector<std::string> m_written;
};

} // namespace demo

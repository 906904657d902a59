#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// The folder the world's files are written into, laid out as a game's data folder.
namespace demo {

class COutputFolder
{
public:
    explicit COutputFolder(std::filesystem::path root) : m_root(std::move(root)) {}

    // Writes bytes to the path (relative to the root, "/"-separated), making its
    // folders. Throws std::runtime_error naming the file when it cannot be written.
    void Write(const std::string& path, std::string_view bytes);

    // How many files were written.
    int Count() const { return m_count; }

private:
    std::filesystem::path m_root;
    int m_count = 0;
};

} // namespace demo

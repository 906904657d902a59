/*
 * Gives a test a folder of its own and reads and writes whole files. CTempDir changes the working
 * directory and XDG_DATA_HOME, which belong to the whole process, so nested objects must be
 * destroyed in reverse order.
 */
#include "support/TempDir.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace test {

CTempDir::CTempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "velmar-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
    m_previous = std::filesystem::current_path();
    std::filesystem::current_path(m_path);
    // Copied before setenv may invalidate the pointer. The optional stays empty when the variable
    // was unset, which differs from being set to "".
    if (const char* previous = std::getenv("XDG_DATA_HOME"))
        m_previousDataHome = previous;
    ::setenv("XDG_DATA_HOME", (m_path / "home").c_str(), 1);
}

CTempDir::~CTempDir()
{
    if (m_previousDataHome)
        ::setenv("XDG_DATA_HOME", m_previousDataHome->c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
    std::error_code error;
    // Leaves the folder before removing it; the error_code overloads report failures without
    // throwing from the destructor.
    std::filesystem::current_path(m_previous, error);
    std::filesystem::remove_all(m_path, error);
}

void WriteFile(const std::filesystem::path& path, std::string_view bytes)
{
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace test

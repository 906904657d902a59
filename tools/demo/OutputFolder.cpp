/*
 * Writes files below one root folder and records each path once its file is complete.
 */
#include "OutputFolder.h"

#include <fstream>
#include <stdexcept>
#include <system_error>

namespace demo {

void COutputFolder::Write(const std::string& path, std::string_view bytes)
{
    const std::filesystem::path file = m_root / path;
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // Closing flushes the stream, so the test below also catches late write errors.
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
    m_written.push_back(path);
}

} // namespace demo

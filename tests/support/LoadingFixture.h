#pragma once

#include "core/Log.h"
#include "support/ImageWriter.h"
#include "support/TempDir.h"
#include "vfs/FileSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace test {

inline std::vector<std::string> Lines(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Whether lines hold line, or a line starting with start.
inline bool HasLine(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

inline bool HasLineStartingWith(const std::vector<std::string>& lines, const std::string& start)
{
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
}

// Runs action and returns the console lines it printed.
template <class Action>
std::vector<std::string> Console(Action&& action)
{
    testing::internal::CaptureStdout();
    action();
    return Lines(testing::internal::GetCapturedStdout());
}

// The line endings text files may use, for tests that read the same lines under each.
struct SLineEnding
{
    const char* label;
    const char* end;
    bool finalEnd; // false: the last line has no ending
};
inline constexpr SLineEnding kLineEndings[] = {
    {"LF", "\n", true}, {"CR LF", "\r\n", true}, {"CR", "\r", true}, {"LF, last line open", "\n", false}};

// lines joined with ending.
inline std::string JoinLines(const std::vector<std::string>& lines, const SLineEnding& ending = kLineEndings[0])
{
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i)
        text += lines[i] + (i + 1 < lines.size() || ending.finalEnd ? ending.end : "");
    return text;
}

// Writes name with text and constructs a T from the name (loaders and fonts read their file
// when constructed); the console lines printed meanwhile go to console when given.
template <class T>
std::unique_ptr<T> WriteAndLoad(const std::string& name, const std::string& text,
                                std::vector<std::string>* console = nullptr)
{
    WriteFile(name, text);
    std::unique_ptr<T> loaded;
    const std::vector<std::string> printed = Console([&] { loaded = std::make_unique<T>(name); });
    if (console)
        *console = printed;
    return loaded;
}

// True when every word occurs in text, each after the one before it.
inline ::testing::AssertionResult InOrder(const std::string& text, std::initializer_list<const char*> words)
{
    std::size_t at = 0;
    for (const char* word : words) {
        at = text.find(word, at);
        if (at == std::string::npos)
            return ::testing::AssertionFailure() << "\"" << word << "\" missing or out of order in:\n" << text;
        ++at;
    }
    return ::testing::AssertionSuccess();
}

// An uncompressed 32-bit TGA image of width x height pixels of one colour.
inline std::string Tga(unsigned width, unsigned height)
{
    return TgaBytes(int(width), int(height), [](int, int) { return 0x302010u; });
}

// A temporary working folder with the log open and the file system started on it, so
// that loaders find the files a test writes there; all undone at the end of its life.
class CLoadingScope
{
public:
    CLoadingScope()
    {
        CLog::Get().Open();
        const std::string app = std::filesystem::read_symlink("/proc/self/exe").string();
        int result = -1;
        Console([&] { result = CFileSystem::Get().Init(app.c_str()); });
        EXPECT_EQ(0, result) << "the file system did not start";
        m_headerSize = ReadFile("log.html").size();
    }

    ~CLoadingScope()
    {
        // PhysicsFS is process-wide: a failed test must not leave it started for the next one.
        CFileSystem::Get().Shutdown();
        CLog::Get().Close();
    }

    // Everything written to log.html since the scope began.
    std::string LogBody() const { return ReadFile("log.html").substr(m_headerSize); }

private:
    CTempDir m_dir;
    std::size_t m_headerSize = 0;
};

} // namespace test

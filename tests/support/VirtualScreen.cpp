/*
 * Runs an Xvfb server for a test, reads its screen and sends it input through xdotool. The
 * constructor forks the server and waits for it to report a display number over a pipe. The server
 * keeps its frame buffer as a file in m_folder, which ReadPixels parses. The destructor ends the
 * server, then removes that folder.
 */
#include "support/VirtualScreen.h"

#include "support/TempDir.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace test {

namespace {

std::uint32_t BigEndian32(const std::string& bytes, std::size_t at)
{
    return std::uint32_t(std::uint8_t(bytes[at])) << 24 | std::uint32_t(std::uint8_t(bytes[at + 1])) << 16 |
           std::uint32_t(std::uint8_t(bytes[at + 2])) << 8 | std::uint32_t(std::uint8_t(bytes[at + 3]));
}

} // namespace

CVirtualScreen::CVirtualScreen(int width, int height) : m_width(width), m_height(height)
{
    char folder[] = "/tmp/velmar-screen-XXXXXX";
    // Failures to start do not throw: the constructor ends without setting m_display.
    if (::mkdtemp(folder) == nullptr)
        return;
    m_folder = folder;
    int numberPipe[2];
    if (::pipe(numberPipe) != 0)
        return;
    const std::string size = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const std::string fd = std::to_string(numberPipe[1]);
    // The child inherits the pipe's write end under the same descriptor number, which is why fd
    // can be passed as text.
    m_pid = ::fork();
    if (m_pid == 0) {
        ::close(numberPipe[0]);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        // -displayfd: the server picks a free display and writes its number once it accepts clients.
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", size.c_str(), "-fbdir", folder,
                 "-noreset", "-nolisten", "tcp", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(numberPipe[1]);
    // The parent has closed its write end, so if the server dies the read below returns 0 and the
    // wait ends early.
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (m_pid > 0 && std::chrono::steady_clock::now() < deadline) {
        pollfd ready{numberPipe[0], POLLIN, 0};
        // Waits in slices of 100 ms so that the 20 s deadline is checked even when nothing
        // arrives.
        if (::poll(&ready, 1, 100) <= 0)
            continue;
        char c = 0;
        // The newline marks the number as complete; "9" and a newline give the display ":9".
        if (::read(numberPipe[0], &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }
    ::close(numberPipe[0]);
    if (!number.empty())
        m_display = ":" + number;
}

CVirtualScreen::~CVirtualScreen()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
    if (!m_folder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
}

std::vector<std::uint32_t> CVirtualScreen::ReadPixels() const
{
    // An XWD picture: a big-endian header, a colour table, then the pixels.
    const std::string bytes = ReadFile(m_folder + "/Xvfb_screen0");
    if (bytes.size() < 100)
        return {};
    // The header gives its own size, so the pixels are found after it and the colour table, which
    // takes 12 bytes an entry.
    const std::uint32_t headerSize = BigEndian32(bytes, 0);
    const std::uint32_t bitsPerPixel = BigEndian32(bytes, 44);
    const std::uint32_t bytesPerLine = BigEndian32(bytes, 48);
    const std::uint32_t colours = BigEndian32(bytes, 76);
    const std::size_t start = std::size_t(headerSize) + std::size_t(colours) * 12;
    if (bitsPerPixel != 32 || start + std::size_t(bytesPerLine) * m_height > bytes.size())
        return {};
    std::vector<std::uint32_t> pixels;
    pixels.reserve(std::size_t(m_width) * m_height);
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x) {
            // Rows are bytesPerLine apart, which may be more than m_width * 4.
            const std::size_t at = start + std::size_t(y) * bytesPerLine + std::size_t(x) * 4;
            // The bytes lie blue, green, red, unused: 33 22 11 00 becomes 0x112233.
            pixels.push_back(std::uint32_t(std::uint8_t(bytes[at])) | std::uint32_t(std::uint8_t(bytes[at + 1])) << 8 |
                             std::uint32_t(std::uint8_t(bytes[at + 2])) << 16);
        }
    return pixels;
}

int CVirtualScreen::Xdotool(const std::vector<std::string>& arguments) const
{
    const SProcessResult result =
        RunProcess("/usr/bin/xdotool", arguments, {DisplayVariable()}, std::chrono::seconds(10));
    // Gives xdotool's exit status, or -1 when it did not exit by itself.
    return result.exited ? result.status : -1;
}

} // namespace test

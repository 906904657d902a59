#pragma once

#include "support/Process.h"

#include <cstdint>
#include <string>
#include <vector>

namespace test {

// An X server of its own (Xvfb) whose screen can be read back, and xdotool to
// press keys and move the pointer on it through the server, as a player does.
class CVirtualScreen
{
public:
    // Starts Xvfb on a display number it chooses itself; IsRunning tells whether that worked.
    CVirtualScreen(int width, int height);
    // Stops the server.
    ~CVirtualScreen();
    CVirtualScreen(const CVirtualScreen&) = delete;
    CVirtualScreen& operator=(const CVirtualScreen&) = delete;

    bool IsRunning() const { return m_pid > 0 && !m_display.empty(); }
    // "DISPLAY=:N", for a child's environment.
    std::string DisplayVariable() const { return "DISPLAY=" + m_display; }
    // The screen as it shows now, 0xRRGGBB per pixel, row by row from the top; empty when unreadable.
    std::vector<std::uint32_t> ReadPixels() const;
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    // Runs xdotool with these arguments on this display; its exit status (-1 when it did not run).
    int Xdotool(const std::vector<std::string>& arguments) const;

private:
    int m_width = 0;
    int m_height = 0;
    int m_pid = -1;
    std::string m_display;
    std::string m_folder;
};

} // namespace test

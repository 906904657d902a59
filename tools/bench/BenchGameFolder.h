#pragma once

#include <filesystem>
#include <string>

// A temporary working folder holding a copy of the assembled demo game's data/ (the build's
// game/data), for the rows that start the engine on the demo with a window. The copy keeps the
// build's game and its log.html untouched. Enters the folder; leaves and removes it when destroyed.
class CBenchGameFolder
{
public:
    // Throws std::runtime_error when the demo game has not been assembled or cannot be copied.
    CBenchGameFolder();
    ~CBenchGameFolder();
    CBenchGameFolder(const CBenchGameFolder&) = delete;
    CBenchGameFolder& operator=(const CBenchGameFolder&) = delete;

    // Writes startup.lua into the working folder, where it wins over data/startup.lua; an empty
    // text removes it again, so the demo's own script runs.
    void SetStartupScript(const std::string& text) const;
    // The path this program was started from, for InitEngine.
    static std::string AppPath();

private:
    std::filesystem::path m_folder;
    std::filesystem::path m_previous;
};

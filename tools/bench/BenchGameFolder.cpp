/*
 * Sets up a throwaway copy of the demo game and makes it the current folder for as long as the
 * object lives, so relative paths lead into the copy.
 */
#include "BenchGameFolder.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

CBenchGameFolder::CBenchGameFolder()
{
    const std::filesystem::path game = VELMAR_DEMO_GAME_DATA;
    if (!std::filesystem::exists(game / "startup.lua"))
        throw std::runtime_error("the demo game is not assembled in " + game.string());
    std::string pattern = (std::filesystem::temp_directory_path() / "velmar-bench-game-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so the real folder name is known only after this call.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary folder");
    m_folder = pattern;
    std::filesystem::copy(game, m_folder / "data", std::filesystem::copy_options::recursive);
    m_previous = std::filesystem::current_path();
    std::filesystem::current_path(m_folder);
}

CBenchGameFolder::~CBenchGameFolder()
{
    // The overloads taking an error code report failures without throwing, which a destructor must
    // not do.
    std::error_code error;
    std::filesystem::current_path(m_previous, error);
    std::filesystem::remove_all(m_folder, error);
}

void CBenchGameFolder::SetStartupScript(const std::string& text) const
{
    const std::filesystem::path script = m_folder / "startup.lua";
    if (text.empty()) {
        // Removing a script that does not exist is no error.
        std::filesystem::remove(script);
        return;
    }
    std::ofstream(script) << text;
}

std::string CBenchGameFolder::AppPath()
{
    return std::filesystem::read_symlink("/proc/self/exe").string();
}

// The engine installed as a program (cmake --install into a temporary root) runs a game folder
// and draws with its own default font when the game has none.

#include "support/Process.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>

namespace {

TEST(InstallTest, TheInstalledProgramRunsAGameWithTheInstalledFont)
{
    test::CTempDir dir;
    const std::string root = (dir.Path() / "root").string();
    const test::SProcessResult install = test::RunProcess(
        VELMAR_CMAKE_COMMAND, {"--install", VELMAR_BUILD_DIR, "--prefix", root + "/usr"}, {}, std::chrono::seconds(60));
    ASSERT_EQ(0, install.status) << install.output;
    for (const char* file : {"/usr/bin/velmar", "/usr/bin/velmar-capture", "/usr/share/velmar/defaultfont.ozf",
                             "/usr/share/velmar/defaultfont.tga"})
        EXPECT_TRUE(std::filesystem::is_regular_file(root + file)) << file;

    // The game has no font of its own: the one found is the installed engine's.
    test::WriteFile("game/startup.lua", "LoadMaterial('defaultfont.ozf')\nprint('font asked for')\n");
    // The control: the same program in a folder with no share/ beside it finds none.
    const std::string alone = (dir.Path() / "alone" / "bin" / "velmar").string();
    std::filesystem::create_directories(dir.Path() / "alone" / "bin");
    std::filesystem::copy_file(VELMAR_BINARY, alone);
    const struct
    {
        std::string program;
        bool found;
    } runs[] = {{root + "/usr/bin/velmar", true}, {alone, false}};
    for (const auto& run : runs) {
        bool sent = false;
        const test::SProcessResult result = test::RunProcess(
            run.program, {"game"}, {"SDL_VIDEODRIVER=dummy"}, std::chrono::seconds(20), [&](const std::string& output) {
                if (sent || output.find("font asked for\n") == std::string::npos)
                    return 0;
                sent = true;
                return int(SIGTERM);
            });
        EXPECT_EQ(0, result.status) << run.program << ":\n" << result.output;
        const std::string log = test::ReadFile("game/log.html");
        EXPECT_EQ(run.found, log.find("Unable to open defaultfont.ozf") == std::string::npos) << run.program << ":\n" << log;
        EXPECT_EQ(run.found, log.find("Added " + root + "/usr/share/velmar to search path") != std::string::npos)
            << run.program;
    }
}

} // namespace

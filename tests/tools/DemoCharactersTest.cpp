// velmar-demo-characters as the build runs it: the files the demo game names, the same
// bytes on every run, and a plain failure when it cannot write.

#include "support/Process.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

// The tool is only built where the build has tools (not in a fuzzing build).
#ifdef VELMAR_DEMO_CHARACTERS

namespace {

test::SProcessResult MakeCharacters(const std::vector<std::string>& args)
{
    return test::RunProcess(VELMAR_DEMO_CHARACTERS, args, {}, std::chrono::seconds(120));
}

// Every file under folder, by its path relative to folder, with its bytes.
std::map<std::string, std::string> Files(const std::filesystem::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[std::filesystem::relative(entry.path(), folder).generic_string()] = test::ReadFile(entry.path());
    return files;
}

TEST(DemoCharactersTest, WritesTheFilesTheGameNamesWithTheSameBytesOnEveryRun)
{
    test::CTempDir dir;
    for (const char* folder : {"first", "second"}) {
        const test::SProcessResult made = MakeCharacters({folder});
        ASSERT_TRUE(made.exited) << made.output;
        ASSERT_EQ(0, made.status) << made.output;
    }
    const auto first = Files("first"), second = Files("second");
    for (const char* name :
         {"hero.oz3", "guard.oz3", "launcher.oz3", "models/players/hero/head.md3", "models/players/hero/upper.md3",
          "models/players/hero/lower.md3", "models/players/hero/animation.cfg", "models/players/guard/head.md3",
          "models/players/guard/upper.md3", "models/players/guard/lower.md3", "models/players/guard/animation.cfg",
          "models/weapons2/launcher/launcher.md3"})
        EXPECT_EQ(1u, first.count(name)) << name;
    ASSERT_EQ(first.size(), second.size());
    for (const auto& [name, bytes] : first) {
        ASSERT_EQ(1u, second.count(name)) << name;
        EXPECT_TRUE(bytes == second.at(name)) << name << " differs between two runs";
    }
}

TEST(DemoCharactersTest, FailsWithAReasonWhenItCannotWriteOrIsCalledWrongly)
{
    test::CTempDir dir;
    test::WriteFile("taken", "a file where the folder should be");
    const struct
    {
        std::vector<std::string> args;
        int status;
        const char* says;
    } cases[] = {
        {{"taken"}, 1, "cannot write taken/"},
        {{}, 2, "Usage: velmar-demo-characters OUTDIR"},
        {{"one", "two"}, 2, "Usage: velmar-demo-characters OUTDIR"},
    };
    for (const auto& c : cases) {
        const test::SProcessResult made = MakeCharacters(c.args);
        ASSERT_TRUE(made.exited) << made.output;
        EXPECT_EQ(c.status, made.status) << made.output;
        EXPECT_NE(std::string::npos, made.output.find(c.says)) << made.output;
    }
    EXPECT_FALSE(std::filesystem::exists("one")) << "nothing written on a wrong call";
}

} // namespace

#endif

// Reading velmar's arguments: what each line asks for, and the lines refused with their reason.

#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds the array as main would get it: the program's name comes first, then args, so the first
// real argument is argv[1]. No null entry ends the array, so the count passed along is its only
// bound; with empty args that count is 1.
SCommandLine Parse(const std::vector<const char*>& args)
{
    std::vector<const char*> argv = {"velmar"};
    argv.insert(argv.end(), args.begin(), args.end());
    return ParseCommandLine(int(argv.size()), argv.data());
}

// The rows pin down where an argument may stand as well as what it means. Options are taken before
// or after the folder, a value may follow its option or be joined to it with "=", and after "--"
// even "--odd-folder" is a folder. With "--help" and "--version" on one line, the first of them
// decides the action.
TEST(CommandLineTest, EachLineAsksForOneThing)
{
    using A = SCommandLine::EAction;
    const struct
    {
        std::vector<const char*> args;
        A action;
        const char* folder;
        bool quiet, fullscreen;
        // -1 is what fps holds when the line has no --fps. It has to differ from 0, which
        // "--fps=0" sets as a value of its own.
        double fps;
        const char* newFolder;
    } cases[] = {
        {{}, A::Run, "", false, false, -1, ""},
        {{"game"}, A::Run, "game", false, false, -1, ""},
        {{"--quiet", "game", "--fullscreen"}, A::Run, "game", true, true, -1, ""},
        {{"--fps", "30", "game"}, A::Run, "game", false, false, 30, ""},
        {{"--fps=0"}, A::Run, "", false, false, 0, ""},
        {{"--fps", "1"}, A::Run, "", false, false, 1, ""},
        {{"--", "--odd-folder"}, A::Run, "--odd-folder", false, false, -1, ""},
        {{"-"}, A::Run, "-", false, false, -1, ""},
        {{"--new", "mine"}, A::NewGame, "", false, false, -1, "mine"},
        {{"--new=mine"}, A::NewGame, "", false, false, -1, "mine"},
        {{"--help"}, A::Help, "", false, false, -1, ""},
        {{"game", "--bogus-after-help", "-h"}, A::UsageError, "game", false, false, -1, ""},
        {{"--version", "game"}, A::Version, "game", false, false, -1, ""},
        {{"--help", "--version"}, A::Help, "", false, false, -1, ""},
    };
    for (const auto& c : cases) {
        // The arguments joined again, so that a failed check names the row it belongs to.
        std::string line;
        for (const char* arg : c.args)
            line += std::string(arg) + " ";
        const SCommandLine parsed = Parse(c.args);
        EXPECT_EQ(int(c.action), int(parsed.action)) << line << parsed.error;
        EXPECT_EQ(c.folder, parsed.gameFolder) << line;
        EXPECT_EQ(c.quiet, parsed.quiet) << line;
        EXPECT_EQ(c.fullscreen, parsed.fullscreen) << line;
        // fps is left unchecked on a refused line. The other fields are still compared: the row
        // with "--bogus-after-help" must keep "game", which was read before the bad option.
        if (parsed.action != A::UsageError) {
            EXPECT_EQ(c.fps, parsed.fps) << line;
        }
        EXPECT_EQ(c.newFolder, parsed.newFolder) << line;
    }
}

TEST(CommandLineTest, AWrongLineIsRefusedWithItsReason)
{
    const struct
    {
        std::vector<const char*> args;
        // A piece of the error text, searched for with find, so the wording around it is free to
        // change. The --fps rows expect the refused value quoted back: "-5" is read as the value
        // and not as another option, and 0.5 is refused although 0 and 1 are accepted in the table
        // of the test above.
        const char* reason;
    } cases[] = {
        {{"--bogus"}, "unknown option --bogus"},
        {{"-x"}, "unknown option -x"},
        {{"--quiet=yes"}, "option --quiet takes no value"},
        {{"--fps"}, "--fps needs a number"},
        {{"--fps", "fast"}, "not \"fast\""},
        {{"--fps", "-5"}, "not \"-5\""},
        {{"--fps", "0.5"}, "not \"0.5\""},
        {{"--fps", "30fps"}, "not \"30fps\""},
        {{"--fps", "nan"}, "not \"nan\""},
        {{"--fps", "inf"}, "not \"inf\""},
        {{"--fps="}, "not \"\""},
        {{"--new"}, "--new needs the folder"},
        {{"--new", "a", "b"}, "give it no game folder"},
        {{"one", "two"}, "more than one game folder"},
        {{""}, "empty name"},
    };
    for (const auto& c : cases) {
        const SCommandLine parsed = Parse(c.args);
        EXPECT_EQ(int(SCommandLine::EAction::UsageError), int(parsed.action)) << c.reason;
        EXPECT_NE(std::string::npos, parsed.error.find(c.reason)) << parsed.error;
        // A line break at the very end of the message would fail here too.
        EXPECT_EQ(std::string::npos, parsed.error.find('\n')) << "one line: " << parsed.error;
    }
    EXPECT_NE(std::string::npos, UsageText().find("--fps N")) << UsageText();
}

// Watching goes together with recording but not with replaying, and recording and replaying
// exclude each other.
TEST(CommandLineTest, RecordReplayAndWatchTakeTheirFilesAndRefuseEachOther)
{
    const SCommandLine recorded = Parse({"--record", "play.vrec", "game", "--watch"});
    EXPECT_EQ(int(SCommandLine::EAction::Run), int(recorded.action)) << recorded.error;
    EXPECT_EQ("play.vrec", recorded.recordFile);
    EXPECT_EQ("", recorded.replayFile);
    EXPECT_TRUE(recorded.watch);
    EXPECT_EQ("game", recorded.gameFolder);
    const SCommandLine replayed = Parse({"--replay=play.vrec"});
    EXPECT_EQ(int(SCommandLine::EAction::Run), int(replayed.action)) << replayed.error;
    EXPECT_EQ("play.vrec", replayed.replayFile);
    EXPECT_FALSE(replayed.watch);

    const struct
    {
        std::vector<const char*> args;
        const char* reason;
    } refused[] = {
        {{"--record"}, "--record needs the recording's file name"},
        {{"--replay="}, "--replay needs the recording's file name"},
        {{"--record", "a", "--replay", "b"}, "do not go together"},
        {{"--replay", "a", "--watch"}, "do not go together"},
        {{"--watch=yes"}, "takes no value"},
    };
    for (const auto& c : refused) {
        const SCommandLine parsed = Parse(c.args);
        EXPECT_EQ(int(SCommandLine::EAction::UsageError), int(parsed.action)) << c.reason;
        EXPECT_NE(std::string::npos, parsed.error.find(c.reason)) << parsed.error;
    }
}

} // namespace

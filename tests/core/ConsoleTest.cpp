// A fault raised by the processor itself, not sent from outside: the fault handler writes what
// the console held, and the faulting instruction, run again, ends the process by its signal. The
// recent lines kept of what passes through Write.

#include "core/Console.h"
#include "core/Log.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

TEST(ConsoleDeathTest, AFaultOfTheProcessorWritesTheHeldLinesAndEndsTheProcessByItsSignal)
{
    test::CTempDir dir;
    std::fflush(stdout); // the child would write the parent's held output again
    // The block runs in a child process, so redirecting stdout and opening the console do not
    // touch the test's own process. It flushes neither text, and death by signal skips the usual
    // flush at exit, so what the file holds depends on the fault handler.
    EXPECT_EXIT(
        {
            ::dup2(::open("console.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644), STDOUT_FILENO);
            CConsole::Get().Open();
            std::cout << "from the stream\n";
            std::printf("from stdio, without its line end");
            __builtin_trap();
        },
        testing::KilledBySignal(SIGILL), "");
    EXPECT_EQ("from the stream\nfrom stdio, without its line end", test::ReadFile("console.txt"));
}

// The lines completed since count had been, oldest first.
std::vector<std::string> RecentSince(std::uint64_t count)
{
    const CConsole& console = CConsole::Get();
    std::vector<std::string> lines;
    // With 100 lines kept and 4 completed since count, this reads indexes 96 to 99. No more than
    // the kept lines may have been completed since count, or the unsigned start index wraps and
    // the result is empty.
    const std::size_t fresh = std::size_t(console.GetLinesWritten() - count);
    for (std::size_t i = console.GetRecentLineCount() - fresh; i < console.GetRecentLineCount(); ++i)
        lines.emplace_back(console.GetRecentLine(i));
    return lines;
}

TEST(ConsoleTest, WriteKeepsTheLinesItCompletes)
{
    CConsole& console = CConsole::Get();
    // The euro sign takes three bytes and starts on the last byte within the limit, so it must be
    // dropped whole, leaving only the x's.
    const std::string longLine = std::string(CConsole::kRecentLineBytes - 1, 'x') + "\xe2\x82\xac and more";
    const struct
    {
        const char* what;
        std::vector<std::string> writes;
        std::vector<std::string> kept;
    } cases[] = {
        {"one line", {"a line\n"}, {"a line"}},
        {"pieces make a line, a line end ends it", {"WARNING: ", "in ", "pieces", "\n"}, {"WARNING: in pieces"}},
        {"several in one write, the last waits for its end", {"one\ntwo\n\nthree", "\n"}, {"one", "two", "", "three"}},
        {"nothing kept until the line ends", {"half"}, {}},
        {"the line written before goes on", {" done\n"}, {"half done"}},
        {"a long line is cut before the character that straddles the limit", {longLine, "\n"},
         {std::string(CConsole::kRecentLineBytes - 1, 'x')}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Counted afresh for each case, as all cases write to the same console. Their order
        // matters: "half" stays unfinished until the next case completes it as "half done".
        const std::uint64_t before = console.GetLinesWritten();
        for (const std::string& text : c.writes)
            console.Write(text);
        EXPECT_EQ(c.kept, RecentSince(before));
    }
    std::fflush(stdout);
}

TEST(ConsoleTest, OnlyTheNewestLinesAreKeptAndTheLogsEchoIsAmongThem)
{
    CConsole& console = CConsole::Get();
    for (std::size_t i = 0; i < CConsole::kRecentLines + 10; ++i)
        console.Write("line " + std::to_string(i) + "\n");
    ASSERT_EQ(CConsole::kRecentLines, console.GetRecentLineCount());
    EXPECT_EQ("line 10", console.GetRecentLine(0));
    EXPECT_EQ("line " + std::to_string(CConsole::kRecentLines + 9), console.GetRecentLine(CConsole::kRecentLines - 1));
    // An index one past the newest line answers with empty text.
    EXPECT_EQ("", console.GetRecentLine(CConsole::kRecentLines));

    // The written count goes on growing while the kept count stays at its limit, so the two log
    // lines are found at the end.
    const std::uint64_t before = console.GetLinesWritten();
    CLog::Get().Warning("watch out");
    CLog::Get().Error("it broke");
    EXPECT_EQ((std::vector<std::string>{"WARNING: watch out", "ERROR: it broke"}), RecentSince(before));
    std::fflush(stdout);
}

} // namespace

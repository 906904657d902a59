// A fault raised by the processor itself, not sent from outside: the fault handler writes what
// the console held, and the faulting instruction, run again, ends the process by its signal.

#include "core/Console.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>

namespace {

TEST(ConsoleDeathTest, AFaultOfTheProcessorWritesTheHeldLinesAndEndsTheProcessByItsSignal)
{
    test::CTempDir dir;
    std::fflush(stdout); // the child would write the parent's held output again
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

} // namespace

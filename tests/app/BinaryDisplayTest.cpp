// The real velmar binary with a window open, under the X server.

#include "support/LogChecks.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

namespace {

TEST(BinaryDisplayTest, QuitSignalsEndTheFrameLoopAndShutDownInOrder)
{
    for (const int signal : {SIGTERM, SIGINT}) {
        test::CTempDir dir;
        // The print comes after SetVideoMode, so once its line shows, that call has returned and
        // the signal arrives with the video mode request behind it.
        test::WriteFile("data/startup.lua", "SetVideoMode(160, 120, 32)\nprint('window open')\n");

        bool sent = false;
        const test::SProcessResult result =
            test::RunUntilOutput(VELMAR_BINARY, {}, "window open\n", signal, std::chrono::seconds(30), &sent);

        EXPECT_TRUE(sent) << result.output;
        EXPECT_FALSE(result.timedOut) << "signal " << signal;
        // A signal's default action would kill the process without an exit status; a normal exit
        // with 0 shows that it was caught and led to an ordinary shutdown.
        EXPECT_TRUE(result.exited);
        EXPECT_EQ(0, result.status);
        const std::string log = test::ReadFile("log.html");
        EXPECT_NE(std::string::npos, log.find("Video mode set!")) << log;
        EXPECT_EQ("", test::ShutDownInOrder(log, "Video mode set!")) << log;
    }
}

} // namespace

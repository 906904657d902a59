// The real velmar binary, started in a folder of its own.

#include "support/Process.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

namespace {

const std::vector<std::string> kEnvironment = {"SDL_VIDEODRIVER=dummy"};

TEST(BinaryTest, RunsStartupScriptAndQuitsOnSigtermOrSigint)
{
    for (const int signal : {SIGTERM, SIGINT}) {
        test::CTempDir dir;
        test::WriteFile("data/startup.lua", "print('hello from the startup script')\n");

        bool sent = false;
        const test::SProcessResult result = test::RunUntilOutput(
            VELMAR_BINARY, kEnvironment, "hello from the startup script\n", signal, std::chrono::seconds(20), &sent);

        EXPECT_TRUE(sent) << result.output;
        EXPECT_FALSE(result.timedOut) << "signal " << signal;
        EXPECT_TRUE(result.exited);
        EXPECT_EQ(0, result.status);
        EXPECT_NE(std::string::npos, test::ReadFile("log.html").find("Version: 0.0.4<p>"));
    }
}

TEST(BinaryTest, WithoutStartupScriptItStopsWithStatusZero)
{
    test::CTempDir dir;
    // Bad data on the way must not matter either.
    test::WriteFile("data/broken.pk3", "this is not a zip archive");
    test::WriteFile("data/empty.pk3", "");

    const test::SProcessResult result = test::RunProcess(VELMAR_BINARY, {}, kEnvironment, std::chrono::seconds(20));

    EXPECT_FALSE(result.timedOut);
    EXPECT_TRUE(result.exited) << result.output;
    EXPECT_EQ(0, result.status);
    EXPECT_NE(std::string::npos, result.output.find("ERROR: Unable to run startup script!\n")) << result.output;
    EXPECT_NE(std::string::npos, test::ReadFile("log.html").find("Unable to run startup script!"));
}

} // namespace

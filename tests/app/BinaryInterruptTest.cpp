// The real velmar binary stuck in a script that never returns, on SDL's dummy driver: Ctrl-C
// interrupts it and the engine ends in order; a second Ctrl-C ends it at once.

#include "support/LogChecks.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>

namespace {

using namespace std::chrono_literals;

TEST(BinaryInterruptTest, CtrlCInterruptsAStartupScriptThatCatchesEveryError)
{
    test::CTempDir dir;
    test::WriteFile("data/startup.lua", "print('looping')\n"
                                        "while true do pcall(function() while true do end end) end\n");
    bool sent = false;
    const test::SProcessResult result =
        test::RunUntilOutput(VELMAR_BINARY, {"SDL_VIDEODRIVER=dummy"}, "looping\n", SIGINT, 20s, &sent);
    ASSERT_TRUE(sent) << result.output;
    EXPECT_FALSE(result.timedOut);
    EXPECT_TRUE(result.exited && result.status == 0) << result.output;
    EXPECT_NE(std::string::npos, result.output.find("Script error: startup.lua:2: interrupted")) << result.output;
    EXPECT_EQ(std::string::npos, result.output.find("Unable to run startup script!")) << "an interrupt is no failure";
    EXPECT_EQ("", test::ShutDownInOrder(test::ReadFile("log.html")));
}

// The first Ctrl-C interrupts the loop, and the script's own error handler, which runs with
// Lua's hooks off, loops for ever printing: only the second Ctrl-C can end it.
TEST(BinaryInterruptTest, ASecondCtrlCEndsTheProcessAtOnce)
{
    test::CTempDir dir;
    test::WriteFile("data/startup.lua", "print('looping')\n"
                                        "xpcall(function() while true do end end, function()\n"
                                        "  while true do\n"
                                        "    local t = os.clock() + 0.01 while os.clock() < t do end\n"
                                        "    print('still in the handler ' .. string.rep('x', 4000))\n"
                                        "  end\n"
                                        "end)\n");
    int sent = 0;
    std::chrono::steady_clock::time_point second;
    const test::SProcessResult result =
        test::RunProcess(VELMAR_BINARY, {}, {"SDL_VIDEODRIVER=dummy"}, 20s, [&](const std::string& output) {
            if (sent == 0 && output.find("looping\n") != std::string::npos) {
                sent = 1;
                return SIGINT;
            }
            if (sent == 1 && output.find("still in the handler") != std::string::npos) {
                sent = 2;
                second = std::chrono::steady_clock::now();
                return SIGINT;
            }
            return 0;
        });
    ASSERT_EQ(2, sent) << "the first Ctrl-C left the handler running:\n" << result.output.substr(0, 2000);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(SIGINT, result.signal) << "ended by the signal itself, as an interrupted program is";
    EXPECT_LT(std::chrono::steady_clock::now() - second, 2s);
}

} // namespace

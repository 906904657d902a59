#include "core/Timer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(TimerTest, FrameTimeAndRateFollowTheClock)
{
    CTimer& timer = CTimer::Get();
    timer.Update(0); // a reading of 0 counts as "no earlier frame" for the next update

    timer.Update(5000);
    EXPECT_EQ(5000u, timer.GetTicks());
    EXPECT_EQ(0.0f, timer.GetFrameTime()) << "first frame";
    EXPECT_TRUE(std::isinf(timer.GetFPS()) && timer.GetFPS() > 0);

    timer.Update(5016);
    EXPECT_FLOAT_EQ(0.016f, timer.GetFrameTime());
    EXPECT_FLOAT_EQ(62.5f, timer.GetFPS());

    timer.Update(5016);
    EXPECT_EQ(0.0f, timer.GetFrameTime()) << "two updates in one millisecond";
    EXPECT_TRUE(std::isinf(timer.GetFPS()));

    timer.Update(3); // the 32-bit millisecond counter wrapped
    EXPECT_EQ(0.0f, timer.GetFrameTime());
    EXPECT_EQ(3u, timer.GetTicks());

    timer.Update(103);
    EXPECT_FLOAT_EQ(0.1f, timer.GetFrameTime());
}

} // namespace

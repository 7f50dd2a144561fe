// The saver's clock after days of running: one frame's step stays exact.
#include "host/Saver.h"
#include "host/SaverClock.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr int64_t kSecondsIn3Days = 3 * 24 * 3600;

TEST(SaverClock, OneFrameAfterThreeDaysStepsByOneFrame)
{
    struct Counter {
        int64_t countsPerSecond;
        int64_t start;
    };
    // Wine's and Windows' usual performance counter rates, and milliseconds.
    const Counter counters[] = {{10'000'000, 123'456'789}, {3'579'545, 42}, {1000, 7}};
    for (const Counter& counter : counters) {
        SaverClock clock;
        clock.StartAt(counter.countsPerSecond, counter.start);
        // For the first counter this is 123'456'789 + 259'200 * 10'000'000 = 2'592'123'456'789,
        // far beyond 32 bits.
        const int64_t threeDays = counter.start + kSecondsIn3Days * counter.countsPerSecond;
        clock.AdvanceTo(threeDays);
        EXPECT_DOUBLE_EQ(clock.Seconds(), static_cast<double>(kSecondsIn3Days)) << counter.countsPerSecond;
        clock.AdvanceTo(threeDays + counter.countsPerSecond / 60);
        // The frame is cut to whole counts: at 1000 per second 1000 / 60 gives 16, so the exact
        // step is 0.016 s. It misses kFrame by about 0.0007, which is why the comparison with
        // kFrame below allows 1e-3.
        const double exactStep = static_cast<double>(counter.countsPerSecond / 60) / counter.countsPerSecond;
        EXPECT_NEAR(clock.Step(), exactStep, 1e-6) << counter.countsPerSecond;
        EXPECT_NEAR(clock.Step(), kFrame, 1e-3) << counter.countsPerSecond;
        EXPECT_NEAR(clock.Seconds(), kSecondsIn3Days + exactStep, 1e-6) << counter.countsPerSecond;
    }
}

TEST(SaverClock, TheSaverKeepsTheClocksPrecision)
{
    // Near 259'200 seconds a float moves in steps of 1/64 s, about a whole frame, so narrowing
    // these members would undo the clock's precision.
    static_assert(std::is_same_v<decltype(CD3DScreensaver::appTime), double>);
    static_assert(std::is_same_v<decltype(CD3DScreensaver::frameTime), double>);
    SaverClock clock;
    clock.Start();
    Sleep(20);
    clock.Advance();
    // The lower bound leaves room for a sleep that ends slightly early, the upper one for a busy
    // machine.
    EXPECT_GT(clock.Step(), 0.015);
    EXPECT_LT(clock.Step(), 5.0);
    EXPECT_EQ(clock.Seconds(), clock.Step()) << "the first step runs from the start";
}

}  // namespace

/*
 * Checks the cached frame clock, the timers built on it and the sleep helpers. ManualClock sets
 * the time by hand for exact values, while the tests on real time use lower bounds or wide
 * margins, since a sleep may last longer than asked.
 */
#include "framework/core/Clock.h"
#include "framework/core/Timer.h"
#include "framework/util/time.h"

#include "support/ManualClock.h"

#include <gtest/gtest.h>

namespace {

TEST(ClockTest, CachesTheTimeUntilTheNextUpdate)
{
    ManualClock time;
    time.setMicros(1'234'567);
    const Clock& clock = time.clock();
    EXPECT_EQ(clock.micros(), 1'234'567);
    EXPECT_EQ(clock.millis(), 1234);
    EXPECT_FLOAT_EQ(clock.seconds(), 1.234567f);
    time.advanceMicros(10);
    // Advancing also updates the clock, so the old reading moves to previousMicros.
    EXPECT_EQ(clock.previousMicros(), 1'234'567);
    EXPECT_EQ(clock.micros(), 1'234'577);
}

TEST(ClockTest, RealClockStandsStillWithinAFrame)
{
    Clock clock;
    clock.update();
    const int64_t first = clock.millis();
    stdext::millisleep(3);
    EXPECT_EQ(clock.millis(), first);
    // Live time has moved on during the sleep while the cached value above has not.
    EXPECT_GE(stdext::millis(), first + 3);
    clock.update();
    EXPECT_GE(clock.millis(), first + 3);
}

TEST(ClockTest, SecondsLoseSubMillisecondPrecisionAfterLongUptimes)
{
    ManualClock time;
    // Ten days and one microsecond. Near 864,000 seconds neighbouring floats are 1/16 s apart, so
    // the extra microsecond is rounded away.
    time.setMicros(int64_t(10) * 24 * 3600 * 1'000'000 + 1);
    EXPECT_EQ(double(time.clock().seconds()) * 1e6, double(float(double(time.clock().micros())) / 1e6f) * 1e6);
    EXPECT_NE(double(time.clock().seconds()), double(time.clock().micros()) / 1e6);
}

TEST(TimerTest, MeasuresMillisecondsAndMicrosecondsOfItsClock)
{
    ManualClock time;
    time.setMicros(5'000'000);
    Timer timer(time);
    MicroTimer microTimer(time);
    time.advanceMicros(2'500);
    // 2,500 microseconds are two whole milliseconds; the rest is cut off.
    EXPECT_EQ(timer.ticksElapsed(), 2);
    EXPECT_EQ(microTimer.ticksElapsed(), 2'500);

    // adjust sets the elapsed time itself: 2,500 becomes 700, not 3,200.
    microTimer.adjust(700);
    EXPECT_EQ(microTimer.ticksElapsed(), 700);
    microTimer.adjust(0);
    EXPECT_EQ(microTimer.ticksElapsed(), 0);
    timer.restart();
    EXPECT_EQ(timer.ticksElapsed(), 0);
}

TEST(SleepTest, ZeroSleepsReturnAndShortSleepsLastAtLeastTheirTime)
{
    const int64_t start = stdext::micros();
    stdext::millisleep(0);
    stdext::microsleep(0);
    const int64_t afterZero = stdext::micros();
    EXPECT_LT(afterZero - start, 100'000);

    stdext::microsleep(500);
    EXPECT_GE(stdext::micros() - afterZero, 500);
    EXPECT_TRUE(stdext::has_high_resolution_timer());
}

} // namespace

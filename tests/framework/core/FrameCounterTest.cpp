/*
 * Checks the frame limiter and the frame statistics. canRender compares the clock with the next
 * deadline, frameRendered moves that deadline on and counts the frame, and update publishes the
 * figures when a second is over. Time is set by hand, so deadlines can be compared to the
 * microsecond.
 */
#include "framework/core/FrameCounter.h"

#include "support/ManualClock.h"

#include <gtest/gtest.h>

namespace {

class FrameCounterTest : public ::testing::Test
{
protected:
    ManualClock time;
    FrameCounter counter{time};
};

TEST_F(FrameCounterTest, UnlimitedAlwaysRenders)
{
    EXPECT_TRUE(counter.canRender());
    counter.frameRendered();
    EXPECT_TRUE(counter.canRender());
}

TEST_F(FrameCounterTest, MaxFpsIsClampedAndSetsTheInterval)
{
    // The interval is 1,000,000 / fps, cut to whole microseconds: 60 gives 16666. 5000 is clamped
    // to 1000 fps and so gives 1000; zero and below mean no limit.
    const std::pair<int, int64_t> cases[] = {{0, 0}, {-5, 0}, {60, 16666}, {1000, 1000}, {5000, 1000}};
    for (auto [fps, interval] : cases) {
        counter.setMaxFps(fps);
        EXPECT_EQ(counter.getFrameInterval(), interval) << fps;
        EXPECT_EQ(counter.getMaxFps(), std::clamp(fps, 0, 1000));
    }
}

TEST_F(FrameCounterTest, KeepsTheCadenceAndResetsItWhenFarBehind)
{
    time.setMicros(1'000'000);
    counter.setMaxFps(100); // 10 ms
    EXPECT_TRUE(counter.canRender());
    counter.frameRendered(); // far past the zero deadline: cadence restarts
    EXPECT_EQ(counter.getNextDeadline(), 1'010'000);
    time.advanceMicros(9'000);
    EXPECT_FALSE(counter.canRender());
    time.advanceMicros(2'000); // 1 ms late: the next deadline keeps the cadence
    EXPECT_TRUE(counter.canRender());
    counter.frameRendered();
    // The frame came at 1,011,000, but the deadline is the old 1,010,000 plus 10,000, so the delay
    // does not add up over frames.
    EXPECT_EQ(counter.getNextDeadline(), 1'020'000);
    time.advanceMicros(50'000); // more than an interval late
    counter.frameRendered();
    // Now 1,061,000, which is 41,000 past the deadline. The cadence restarts from now instead of
    // rushing out the missed frames.
    EXPECT_EQ(counter.getNextDeadline(), 1'071'000);
}

TEST_F(FrameCounterTest, ToleranceCapLetsAFrameStartEarly)
{
    time.setMicros(1'000'000);
    counter.setMaxFps(100);
    counter.frameRendered();
    time.advanceMicros(7'000);
    EXPECT_FALSE(counter.canRender());
    counter.setToleranceCap(3'000);
    // 3,000 microseconds remain until the deadline, exactly what the cap allows.
    EXPECT_TRUE(counter.canRender());
    counter.setToleranceCap(100'000); // never more than half an interval
    time.advanceMicros(-3'000);
    // Back at 1,004,000 there are 6,000 left, more than the 5,000 that half of the 10,000 interval
    // allows.
    EXPECT_FALSE(counter.canRender());
}

TEST_F(FrameCounterTest, PublishesFpsAndAverageFrameTimeOncePerSecond)
{
    time.setMicros(0);
    // Built after the clock was set to 0, so its first second starts there.
    FrameCounter fresh{time};
    for (int i = 0; i < 50; ++i) {
        time.advanceMicros(10'000);
        fresh.frameRendered();
        EXPECT_FALSE(fresh.update());
    }
    time.advanceMicros(500'000);
    EXPECT_TRUE(fresh.update());
    EXPECT_EQ(fresh.getFps(), 50);
    // The average covers the 10,000 between frames; the idle half second is not spread over them,
    // which would give 20,000.
    EXPECT_EQ(fresh.getAverageFrameTime(), 10'000);
    time.advanceMicros(1'000'000);
    EXPECT_TRUE(fresh.update());
    EXPECT_EQ(fresh.getFps(), 0);
    // A second without frames must give 0 and not divide by the frame count.
    EXPECT_EQ(fresh.getAverageFrameTime(), 0);
}

} // namespace

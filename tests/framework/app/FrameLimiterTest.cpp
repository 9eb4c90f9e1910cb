/*
 * Checks on a simulated microsecond clock how a frame limiter splits a wait into one sleep and a
 * spin up to the deadline. Each test binds a FakeLiveTime to a limiter, so nothing really waits
 * and results are exact. The sleep stops a margin short of the deadline, and observed oversleeps
 * move that margin within 50 to 2000.
 */
#include "framework/app/FrameLimiter.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

/// Simulated live time: sleeping oversleeps by a set amount, each pause costs one microsecond.
struct FakeLiveTime
{
    int64_t now = 0;
    int64_t oversleep = 0;
    std::vector<uint32_t> sleeps;
    int pauses = 0;

    // The callbacks capture this, so the object must stay in place and outlive the limiter that
    // holds them.
    FrameLimiter::LiveTime bind()
    {
        return {[this] { return now; },
                [this](uint32_t us) {
                    sleeps.push_back(us);
                    now += us + oversleep;
                },
                [this] {
                    ++pauses;
                    ++now;
                }};
    }
};

TEST(FrameLimiterTest, SleepsUntilTheMarginThenSpinsToTheDeadline)
{
    FakeLiveTime time;
    FrameLimiter limiter(time.bind());
    EXPECT_EQ(limiter.margin(), 1500);
    time.oversleep = 100;
    limiter.waitUntil(10'000);
    ASSERT_EQ(time.sleeps.size(), 1u);
    EXPECT_EQ(time.sleeps[0], 10'000u - 1500u);
    EXPECT_EQ(time.now, 10'000);
    // The sleep of 8500 ends at 8600 because of the 100 oversleep, which leaves 1400
    // one-microsecond pauses to reach 10000.
    EXPECT_EQ(time.pauses, 1400);
}

TEST(FrameLimiterTest, MarginLearnsFromTheWorstOfTheLast32Oversleeps)
{
    FakeLiveTime time;
    FrameLimiter limiter(time.bind());
    time.oversleep = 300;
    int64_t deadline = 0;
    for (int i = 0; i < 32; ++i) {
        deadline = time.now + 20'000;
        limiter.waitUntil(deadline);
    }
    EXPECT_EQ(limiter.margin(), 300);
    time.oversleep = 5000; // a terrible sleep is clamped to 2000
    limiter.waitUntil(time.now + 20'000);
    EXPECT_EQ(limiter.margin(), 2000);
    time.oversleep = 0; // perfect sleeps still keep a margin of 50
    // The 5000 oversleep counts until 32 newer sleeps have pushed it out.
    for (int i = 0; i < 32; ++i)
        limiter.waitUntil(time.now + 20'000);
    EXPECT_EQ(limiter.margin(), 50);
}

TEST(FrameLimiterTest, APassedDeadlineNeitherSleepsNorSpins)
{
    FakeLiveTime time;
    time.now = 50'000;
    FrameLimiter limiter(time.bind());
    limiter.waitUntil(40'000);
    EXPECT_TRUE(time.sleeps.empty());
    EXPECT_EQ(time.pauses, 0);
    limiter.waitUntil(50'500); // inside the margin: spin only
    EXPECT_TRUE(time.sleeps.empty());
    EXPECT_EQ(time.now, 50'500);
}

} // namespace

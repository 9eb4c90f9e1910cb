#include "client/world/Animator.h"

#include "framework/resources/FileStream.h"

#include "support/Failure.h"
#include "support/LittleEndian.h"
#include "support/ManualClock.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

using Durations = std::vector<std::pair<uint32_t, uint32_t>>;

/// An animator read from its block in the thing-type file, on a clock the test drives.
Animator readAnimator(const Clock& clock, uint8_t mode, int32_t loopCount, int8_t startPhase,
                      const Durations& durations)
{
    std::string block;
    le::u8(block, mode);
    le::u32(block, static_cast<uint32_t>(loopCount));
    le::u8(block, static_cast<uint8_t>(startPhase));
    for (const auto& [minimum, maximum] : durations) {
        le::u32(block, minimum);
        le::u32(block, maximum);
    }
    Animator animator(clock);
    animator.unserialize(static_cast<int>(durations.size()), std::make_shared<FileStream>("dat", block));
    return animator;
}

/// The phases seen at each step of `step` ms, the first at the clock's start.
std::vector<int> phases(ManualClock& time, Animator& animator, int steps, int step)
{
    std::vector<int> seen;
    for (int i = 0; i < steps; ++i) {
        seen.push_back(animator.getPhase());
        time.advanceMillis(step);
    }
    return seen;
}

TEST(AnimatorTest, ReadsItsBlock)
{
    ManualClock time;
    const Animator async = readAnimator(time, 0, 3, 1, {{100, 100}, {200, 250}, {300, 300}});
    EXPECT_TRUE(async.isAsync());
    EXPECT_EQ(async.getLoopCount(), 3);
    EXPECT_EQ(async.getStartPhase(), 1);
    EXPECT_EQ(async.getCurrentPhase(), 1);
    EXPECT_EQ(async.getTotalDuration(), 650);
    EXPECT_EQ(async.getPhaseDurations(), (Durations{{100, 100}, {200, 250}, {300, 300}}));
    for (int i = 0; i < 20; ++i) {
        const int64_t duration = async.getPhaseDuration(1);
        EXPECT_GE(duration, 200);
        EXPECT_LE(duration, 250);
    }
    EXPECT_THROW(async.getPhaseDuration(3), std::out_of_range);

    EXPECT_FALSE(readAnimator(time, 1, 0, 0, {{1, 1}, {1, 1}}).isAsync());
    // A start beyond the last phase is taken as the last phase.
    EXPECT_EQ(readAnimator(time, 0, 0, 9, {{1, 1}, {1, 1}, {1, 1}}).getCurrentPhase(), 2);
    for (int i = 0; i < 50; ++i) {
        const int random = readAnimator(time, 0, 0, -1, {{1, 1}, {1, 1}, {1, 1}}).getCurrentPhase();
        EXPECT_GE(random, 0);
        EXPECT_LT(random, 3);
    }

    // A block that claims more phases than the file holds fails before taking any.
    std::string shortBlock(6, '\0');
    le::u32(shortBlock, 100);
    Animator animator(time);
    EXPECT_EQ(failure([&] { animator.unserialize(200, std::make_shared<FileStream>("dat", shortBlock)); }),
              "in file 'dat': read failed");
}

TEST(AnimatorTest, PhaseSequencesOfEveryMode)
{
    const Durations even = {{100, 100}, {100, 100}, {100, 100}};
    const struct
    {
        const char* name;
        uint8_t mode;
        int32_t loopCount;
        int step;
        std::vector<int> expected;
    } cases[] = {
        {"endless", 0, 0, 100, {0, 1, 2, 0, 1, 2, 0, 1}},
        {"two rounds, then the last phase", 0, 2, 100, {0, 1, 2, 0, 1, 2, 2, 2, 2}},
        {"ping-pong", 0, -1, 100, {0, 1, 2, 1, 0, 1, 2, 1}},
        // Half a phase per step; the start phase has no time of its own, so it ends at once.
        {"half steps", 0, 0, 50, {0, 1, 2, 2, 0, 0, 1, 1}},
    };
    for (const auto& c : cases) {
        ManualClock time;
        Animator animator = readAnimator(time, c.mode, c.loopCount, 0, even);
        EXPECT_EQ(phases(time, animator, int(c.expected.size()), c.step), c.expected) << c.name;
    }

    ManualClock time;
    Animator counted = readAnimator(time, 0, 2, 0, even);
    phases(time, counted, 7, 100);
    EXPECT_TRUE(counted.isComplete());
}

TEST(AnimatorTest, OvershootIsTakenFromTheNextPhase)
{
    ManualClock time;
    Animator animator = readAnimator(time, 0, 0, 0, {{100, 100}, {100, 100}, {100, 100}});
    time.advanceMillis(10);
    EXPECT_EQ(animator.getPhase(), 1); // the start phase has no time of its own: phase 1 began at 0
    time.advanceMillis(130);           // 40 ms into phase 2, which began at 100
    EXPECT_EQ(animator.getPhase(), 2);
    time.advanceMillis(59);
    EXPECT_EQ(animator.getPhase(), 2);
    time.advanceMillis(1);
    EXPECT_EQ(animator.getPhase(), 0);
    // Within the same millisecond nothing moves.
    EXPECT_EQ(animator.getPhase(), 0);
    // An asynchronous animator far behind still moves one phase per call.
    time.advanceMillis(10'000);
    EXPECT_EQ(animator.getPhase(), 1);
    time.advanceMillis(1);
    EXPECT_EQ(animator.getPhase(), 2);
}

TEST(AnimatorTest, SynchronousAnimatorsFollowTheClockWhenBehind)
{
    ManualClock time;
    Animator animator = readAnimator(time, 1, 0, 0, {{100, 100}, {200, 200}, {300, 300}});
    // 600 ms per loop: at 1,350 ms the clock is 150 ms into the loop, in phase 1 (100 to 300).
    time.setMicros(1'350'000);
    EXPECT_EQ(animator.getPhase(), 1);
    time.advanceMillis(149);
    EXPECT_EQ(animator.getPhase(), 1);
    time.advanceMillis(1);
    EXPECT_EQ(animator.getPhase(), 2);
    // Far behind again: 10,000 ms is 400 ms into the loop, phase 2.
    time.setMicros(10'000'000);
    EXPECT_EQ(animator.getPhase(), 2);
    time.setMicros(10'200'000);
    EXPECT_EQ(animator.getPhase(), 0);
}

TEST(AnimatorTest, ZeroDurationsAndEmptyAnimatorsNeverDivideByZero)
{
    ManualClock time;
    Animator zero = readAnimator(time, 1, 0, 0, {{0, 0}, {0, 0}, {0, 0}});
    for (int i = 0; i < 5; ++i) {
        time.advanceMillis(7);
        const int phase = zero.getPhase();
        EXPECT_GE(phase, 0);
        EXPECT_LT(phase, 3);
    }
    EXPECT_EQ(zero.getPhaseAtClock(0), 0);
    EXPECT_EQ(zero.getPhaseAtElapsed(500, 0), 0);
    EXPECT_EQ(zero.getPhaseAt(0), 2);

    Animator empty(time);
    time.advanceMillis(5);
    EXPECT_EQ(empty.getPhase(), 0);
    EXPECT_EQ(empty.getPhaseAtClock(1000), 0);
    EXPECT_EQ(empty.getPhaseAtElapsed(10, 1000), 0);
    EXPECT_EQ(empty.getPhaseAt(10), 0);

    Animator pingPongOfOne = readAnimator(time, 0, -1, 0, {{10, 10}});
    time.advanceMillis(50);
    EXPECT_EQ(pingPongOfOne.getPhase(), 0);
    EXPECT_TRUE(pingPongOfOne.isComplete());
}

TEST(AnimatorTest, PhasesAtAPointInTime)
{
    ManualClock time;
    const Animator animator = readAnimator(time, 0, 0, 0, {{50, 100}, {200, 200}, {300, 300}});
    EXPECT_EQ(animator.getPhaseAt(0), 0);
    EXPECT_EQ(animator.getPhaseAt(99), 0);
    EXPECT_EQ(animator.getPhaseAt(100), 1);
    EXPECT_EQ(animator.getPhaseAt(300), 2);
    EXPECT_EQ(animator.getPhaseAt(10'000), 2);

    // An even loop of 900 ms from clock 0: 300 ms per phase.
    time.setMicros(1'850'000); // 50 ms into the loop
    EXPECT_EQ(animator.getPhaseAtClock(900), 0);
    time.setMicros(2'400'000); // 600 into the loop
    EXPECT_EQ(animator.getPhaseAtClock(900), 2);
    EXPECT_EQ(animator.getPhaseAtClock(2), 0); // steps of 0 ms

    EXPECT_EQ(animator.getPhaseAtElapsed(299, 900), 0);
    EXPECT_EQ(animator.getPhaseAtElapsed(300, 900), 1);
    EXPECT_EQ(animator.getPhaseAtElapsed(5000, 900), 2);
}

TEST(AnimatorTest, ResetFromStartsAfresh)
{
    ManualClock time;
    Animator shared = readAnimator(time, 0, 1, 0, {{100, 100}, {100, 100}});
    time.advanceMillis(100);
    shared.getPhase();
    time.advanceMillis(100);
    shared.getPhase();
    ASSERT_TRUE(shared.isComplete());

    Animator own(time);
    own.resetFrom(shared);
    EXPECT_FALSE(own.isComplete());
    EXPECT_EQ(own.getCurrentPhase(), 0);
    EXPECT_EQ(own.getTotalDuration(), 200);
    EXPECT_EQ(own.getLoopCount(), 1);
    time.advanceMillis(1);
    EXPECT_EQ(own.getPhase(), 1);
}

} // namespace

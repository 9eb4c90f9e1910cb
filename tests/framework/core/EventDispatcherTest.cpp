#include "framework/core/EventDispatcher.h"

#include "support/ManualClock.h"

#include <atomic>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

class EventDispatcherTest : public ::testing::Test
{
protected:
    ManualClock time;
    EventDispatcher dispatcher{time};
    std::vector<std::string> calls;

    Event::Callback record(std::string name)
    {
        return [this, name] { calls.push_back(name); };
    }
};

TEST_F(EventDispatcherTest, QueuedEventsRunInOrderAndPushFrontJumpsTheQueue)
{
    dispatcher.addEvent(record("a"));
    dispatcher.addEvent(record("b"));
    dispatcher.addEvent(record("front"), true);
    dispatcher.poll();
    EXPECT_EQ(calls, (std::vector<std::string>{"front", "a", "b"}));
}

TEST_F(EventDispatcherTest, PushFrontDuringARoundRunsInThatRound)
{
    dispatcher.addEvent([this] {
        calls.push_back("first");
        dispatcher.addEvent(record("pushed front"), true);
        dispatcher.addEvent(record("appended"));
    });
    dispatcher.addEvent(record("second"));
    dispatcher.poll();
    // The front event takes the second slot of the round; "second" and "appended" run in the next round.
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "pushed front", "second", "appended"}));
}

TEST_F(EventDispatcherTest, FrontPushesTakeSlotsAndDisplacedEventsLeadTheNextRound)
{
    // Two front pushes take two slots of the first round; "c" and "d" then lead the second round.
    dispatcher.addEvent([this] {
        calls.push_back("a");
        dispatcher.addEvent(record("appended"));
        dispatcher.addEvent(record("front 1"), true);
    });
    dispatcher.addEvent([this] {
        calls.push_back("b");
        dispatcher.addEvent(record("front 2"), true);
    });
    dispatcher.addEvent(record("c"));
    dispatcher.addEvent(record("d"));
    dispatcher.poll();
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "front 1", "b", "front 2", "c", "d", "appended"}));
}

TEST_F(EventDispatcherTest, AThrowingCallbackLeavesTheRestQueuedInOrder)
{
    dispatcher.addEvent(record("a"));
    dispatcher.addEvent([] { throw std::runtime_error("boom"); });
    dispatcher.addEvent(record("b"));
    dispatcher.addEvent(record("c"));
    EXPECT_THROW(dispatcher.poll(), std::runtime_error);
    dispatcher.addEvent(record("d"));
    dispatcher.poll();
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "c", "d"}));
}

TEST_F(EventDispatcherTest, EventsAddedByCallbacksRunInTheSamePollWithinTheRoundBound)
{
    int runs = 0;
    std::function<void()> requeue = [&] {
        ++runs;
        dispatcher.addEvent(requeue);
    };
    dispatcher.addEvent(requeue);
    dispatcher.poll();
    EXPECT_EQ(runs, EventDispatcher::kMaxPollRounds);
    dispatcher.poll();
    EXPECT_EQ(runs, 2 * EventDispatcher::kMaxPollRounds);
}

TEST_F(EventDispatcherTest, ScheduledEventsRunWhenDueOnThePerFrameClock)
{
    auto late = dispatcher.scheduleEvent(record("late"), 20);
    dispatcher.scheduleEvent(record("early"), 10);
    dispatcher.scheduleEvent(record("now"), 0);
    dispatcher.scheduleEvent(record("negative"), -5);

    dispatcher.poll();
    EXPECT_EQ(calls, (std::vector<std::string>{"negative", "now"}));
    time.advanceMillis(9);
    dispatcher.poll();
    EXPECT_EQ(calls.size(), 2u);
    time.advanceMillis(11);
    dispatcher.poll();
    EXPECT_EQ(calls, (std::vector<std::string>{"negative", "now", "early", "late"}));
    EXPECT_TRUE(late->isExecuted());
    EXPECT_EQ(late->cyclesExecuted(), 1);
}

TEST_F(EventDispatcherTest, DueTimeCountsFromTheFrameClockNotLiveTime)
{
    time.setMicros(5'000'000);
    auto event = dispatcher.scheduleEvent(record("x"), 100);
    EXPECT_EQ(event->ticks(), 5100);
    EXPECT_EQ(event->remainingTicks(), 100);
    time.advanceMillis(30);
    EXPECT_EQ(event->remainingTicks(), 70);
}

TEST_F(EventDispatcherTest, CycleEventWithZeroDelayRunsOncePerPoll)
{
    auto cycle = dispatcher.cycleEvent(record("tick"), 0);
    dispatcher.poll();
    dispatcher.poll();
    dispatcher.poll();
    EXPECT_EQ(calls.size(), 3u);
    EXPECT_EQ(cycle->cyclesExecuted(), 3);
    EXPECT_EQ(cycle->maxCycles(), 0);
}

TEST_F(EventDispatcherTest, CycleEventKeepsItsCadenceUntilCanceled)
{
    auto cycle = dispatcher.cycleEvent(record("tick"), 10);
    for (int i = 0; i < 5; ++i) {
        time.advanceMillis(10);
        dispatcher.poll();
    }
    EXPECT_EQ(calls.size(), 5u);
    EXPECT_EQ(cycle->ticks(), 60);
    cycle->cancel();
    time.advanceMillis(10);
    dispatcher.poll();
    EXPECT_EQ(calls.size(), 5u);
    EXPECT_TRUE(cycle->isCanceled());
}

TEST_F(EventDispatcherTest, CancelReleasesTheCallbackAtOnce)
{
    auto captured = std::make_shared<int>(1);
    std::weak_ptr<int> watch = captured;
    auto event = dispatcher.scheduleEvent([captured] {}, 50);
    captured.reset();
    EXPECT_FALSE(watch.expired());
    event->cancel();
    EXPECT_TRUE(watch.expired());
    time.advanceMillis(60);
    dispatcher.poll();
    EXPECT_FALSE(event->isExecuted());
}

TEST_F(EventDispatcherTest, EventRunsAtMostOnceAndEmptyCallbackDoesNothing)
{
    int runs = 0;
    auto event = dispatcher.addEvent([&] { ++runs; });
    event->execute();
    dispatcher.poll();
    event->execute();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(event->isExecuted());

    auto empty = dispatcher.addEvent(nullptr);
    empty->execute();
    EXPECT_FALSE(empty->isExecuted());
}

TEST_F(EventDispatcherTest, DueTimesSurviveTheThirtyTwoBitWrap)
{
    time.setMicros(int64_t(0x7FFFFFF0) * 1000);
    dispatcher.scheduleEvent(record("after wrap"), 0x20);
    time.advanceMillis(0x1F);
    dispatcher.poll();
    EXPECT_TRUE(calls.empty());
    time.advanceMillis(1);
    dispatcher.poll();
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(EventDispatcherTest, ShutdownRunsQueuedEventsAndCancelsScheduledOnes)
{
    dispatcher.addEvent(record("queued"));
    auto scheduled = dispatcher.scheduleEvent(record("scheduled"), 10);
    dispatcher.shutdown();
    EXPECT_EQ(calls, (std::vector<std::string>{"queued"}));
    EXPECT_TRUE(scheduled->isCanceled());

    auto after = dispatcher.scheduleEvent(record("after"), 10);
    auto queuedAfter = dispatcher.addEvent(record("after"));
    time.advanceMillis(5);
    EXPECT_EQ(after->remainingTicks(), 5);
    time.advanceMillis(50);
    dispatcher.poll();
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_FALSE(queuedAfter->isExecuted());
}

TEST_F(EventDispatcherTest, ShutdownIsBoundedWhenAnEventKeepsRequeueingItself)
{
    int runs = 0;
    std::function<void()> requeue = [&] {
        ++runs;
        dispatcher.addEvent(requeue);
    };
    dispatcher.addEvent(requeue);
    dispatcher.shutdown();
    EXPECT_GT(runs, 0);
    dispatcher.poll();
    const int afterShutdown = runs;
    dispatcher.poll();
    EXPECT_EQ(runs, afterShutdown);
}

TEST_F(EventDispatcherTest, OtherThreadsMayAddWhilePolling)
{
    std::atomic<int> runs{0};
    std::thread producer([&] {
        for (int i = 0; i < 1000; ++i)
            dispatcher.addEvent([&] { ++runs; });
    });
    while (runs < 1000)
        dispatcher.poll();
    producer.join();
    EXPECT_EQ(runs, 1000);
}

} // namespace

/*
 * Checks the event queue that poll drains in rounds, and the timed events that it runs once the
 * frame clock reaches their due time. Time comes from a ManualClock, so due times are exact and
 * move only when a test advances them. Most single-threaded tests log names into calls and compare
 * the order. The later ones cover handles, cancelling, shutdown and adding from another thread
 * while this one polls.
 */
#include "framework/core/EventDispatcher.h"

#include "support/ManualClock.h"

#include <atomic>
#include <gtest/gtest.h>
#include <memory>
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

    // Captures the name by value, because the callback runs long after the parameter is gone.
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
    // The first round is fixed at the four events queued when it starts. a, front 1, b and front 2
    // use up those slots, which pushes c and d into the second round, ahead of "appended", which
    // was queued behind them.
    dispatcher.poll();
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "front 1", "b", "front 2", "c", "d", "appended"}));
}

TEST_F(EventDispatcherTest, AThrowingCallbackLeavesTheRestQueuedInOrder)
{
    dispatcher.addEvent(record("a"));
    dispatcher.addEvent([] { throw std::runtime_error("boom"); });
    dispatcher.addEvent(record("b"));
    dispatcher.addEvent(record("c"));
    // The exception leaves poll after the throwing event has been taken off the queue. b and c
    // stay where they were, so d, added next, runs after them and the throwing event does not run
    // again.
    EXPECT_THROW(dispatcher.poll(), std::runtime_error);
    dispatcher.addEvent(record("d"));
    dispatcher.poll();
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "c", "d"}));
}

TEST_F(EventDispatcherTest, EventsAddedByCallbacksRunInTheSamePollWithinTheRoundBound)
{
    int runs = 0;
    // A named std::function captured by reference, so that the callback can queue a copy of
    // itself. It has to outlive every poll that may run it.
    std::function<void()> requeue = [&] {
        ++runs;
        dispatcher.addEvent(requeue);
    };
    dispatcher.addEvent(requeue);
    dispatcher.poll();
    // Each round finds one event, which queues the next one for the following round. Only the
    // round limit ends the poll, so the count equals that limit.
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
    // The order follows the due time, not the order of adding: -5 comes before 0 though it was
    // scheduled last.
    EXPECT_EQ(calls, (std::vector<std::string>{"negative", "now"}));
    time.advanceMillis(9);
    dispatcher.poll();
    EXPECT_EQ(calls.size(), 2u);
    // 9 + 11 = 20 ms, so both remaining events are due in the same poll and the one due at 10 goes
    // first.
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
    // 5,000,000 microseconds are 5,000 ms on the frame clock, plus the delay of 100.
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
    // With no delay the event is due again as soon as it has run, yet a poll must not run it twice
    // or it would never end.
    EXPECT_EQ(calls.size(), 3u);
    EXPECT_EQ(cycle->cyclesExecuted(), 3);
    // Zero stands for no limit here: the event has already run three times.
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
    // The fifth run was due at 50, and the next due time is counted on from there.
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
    // From here the callback holds the only owning reference, so the weak pointer shows exactly
    // when the callback is destroyed.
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
    // Run by hand while still queued; the poll below then meets an event that is already executed
    // and passes over it.
    event->execute();
    dispatcher.poll();
    event->execute();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(event->isExecuted());

    auto empty = dispatcher.addEvent(nullptr);
    empty->execute();
    // With no callback there is nothing to run, so the event does not count as executed.
    EXPECT_FALSE(empty->isExecuted());
}

TEST_F(EventDispatcherTest, AKeptHandleSeesTheQueuedEventsState)
{
    // Looked at only after the poll: the run is still visible through it.
    auto ranBeforeLook = dispatcher.addEvent(record("ran"));
    // Cancelled through the handle before the poll: never runs, and frees what it captured now.
    auto captured = std::make_shared<int>(1);
    std::weak_ptr<int> watch = captured;
    EventPtr cancelled = dispatcher.addEvent([captured, this] { calls.push_back("cancelled"); });
    captured.reset();
    cancelled->cancel();
    EXPECT_TRUE(watch.expired());
    // Pushed to the front and kept through a moved handle.
    EventHandle moved = dispatcher.addEvent(record("front"), true);
    EventHandle kept = std::move(moved);
    dispatcher.poll();
    EXPECT_EQ(calls, (std::vector<std::string>{"front", "ran"}));
    EXPECT_TRUE(ranBeforeLook->isExecuted());
    EXPECT_TRUE(kept->isExecuted());
    EXPECT_FALSE(cancelled->isExecuted());
    // Moving hands the event over and leaves the source empty, so it must not be dereferenced any
    // more.
    EXPECT_EQ(moved.get(), nullptr);
}

TEST_F(EventDispatcherTest, EventsLeftAtShutdownOrDestructionAreCancelledOrFreed)
{
    auto captured = std::make_shared<int>(1);
    std::weak_ptr<int> watch = captured;
    EventHandle kept;
    {
        EventDispatcher local(time);
        local.addEvent([captured] {});
        kept = local.addEvent(record("never"));
        // Drops the test's own reference; the queued callback is now the last owner.
        captured.reset();
    }
    // The dispatcher went with both events queued: the dropped one is freed, the kept one still readable.
    EXPECT_TRUE(watch.expired());
    EXPECT_FALSE(kept->isExecuted());

    // A callback that keeps re-queueing itself is still queued when shut-down gives up.
    std::function<void()> requeue = [&] { kept = dispatcher.addEvent(requeue); };
    dispatcher.addEvent(requeue);
    dispatcher.shutdown();
    EXPECT_TRUE(kept->isCanceled());
    EXPECT_FALSE(kept->isExecuted());
}

TEST_F(EventDispatcherTest, HandlesUsedOnTheAddingThreadWhileTheMainThreadPolls)
{
    // Each event runs at most once whether its handle is dropped, kept and read, or cancelled while
    // the poll may be running it (ASan checks the hand-over of the event between the threads).
    constexpr int kEvents = 3000;
    std::vector<std::atomic<int>> runs(kEvents);
    std::atomic<bool> done{false};
    std::thread producer([&] {
        std::vector<EventPtr> kept;
        for (int i = 0; i < kEvents; ++i) {
            // The index picks the fate of the handle: remainder 0 drops it at the end of the
            // iteration, 1 keeps it and 2 cancels it, perhaps while the event is running.
            EventHandle handle = dispatcher.addEvent([&runs, i] { ++runs[size_t(i)]; });
            if (i % 3 == 1)
                kept.push_back(handle);
            else if (i % 3 == 2)
                handle->cancel();
        }
        // Spins until the kept events have run, which needs the main thread to go on polling; done
        // may therefore be set only after this loop.
        for (const EventPtr& event : kept)
            while (!event->isExecuted())
                std::this_thread::yield();
        done = true;
    });
    while (!done)
        dispatcher.poll();
    producer.join();
    // Picks up events that were still queued when done ended the loop above.
    dispatcher.poll();
    for (int i = 0; i < kEvents; ++i) {
        // A cancelled event may have run before the cancel reached it, so both 0 and 1 are right.
        // The others must have run exactly once.
        if (i % 3 == 2)
            EXPECT_LE(runs[size_t(i)], 1) << i;
        else
            EXPECT_EQ(runs[size_t(i)], 1) << i;
    }
}

TEST_F(EventDispatcherTest, DueTimesSurviveTheThirtyTwoBitWrap)
{
    // Starts 15 ms below the largest signed 32-bit value. The due time 0x7FFFFFF0 + 0x20 =
    // 0x80000010 lies beyond it, so a plain signed comparison would take the event for long
    // overdue and run it at once.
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
    // After shutdown a handle is still returned and can be read, but its event does not run.
    auto queuedAfter = dispatcher.addEvent(record("after"));
    time.advanceMillis(5);
    // The due time is still worked out after shutdown: 10 - 5 = 5 ms remain.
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
    // Taken after one more poll, so the second poll shows that nothing is left that could requeue
    // itself.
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
    // Polling overlaps with the adding thread on purpose. The loop ends only if no event is lost,
    // and the exact count afterwards shows that none ran twice.
    while (runs < 1000)
        dispatcher.poll();
    producer.join();
    EXPECT_EQ(runs, 1000);
}

} // namespace

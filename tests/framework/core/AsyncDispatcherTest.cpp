/*
 * Checks a worker that runs posted tasks on a thread of its own: their order, results handed back
 * through futures, and what terminate does to queued and running tasks. The tests steer the
 * threads with promises and futures, so the order of events does not hang on sleeps.
 */
#include "framework/core/AsyncDispatcher.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <mutex>
#include <vector>

namespace {

TEST(AsyncDispatcherTest, TasksRunInPostingOrderOneAtATime)
{
    AsyncDispatcher worker;
    worker.init();
    std::mutex mutex;
    std::vector<int> order;
    // Counts the tasks inside their body at this moment; a task that finds it above zero on entry
    // has overlapped another.
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    for (int i = 0; i < 50; ++i)
        worker.dispatch([&, i] {
            if (running.fetch_add(1) != 0)
                overlapped = true;
            {
                std::lock_guard lock(mutex);
                order.push_back(i);
            }
            running.fetch_sub(1);
        });
    // Runs behind the fifty tasks, so waiting for it proves they are done. Without the wait,
    // terminate could drop those still queued.
    worker.schedule([] { return 0; }).wait();
    worker.terminate();
    EXPECT_FALSE(overlapped);
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(order[i], i);
}

TEST(AsyncDispatcherTest, ScheduleHandsTheResultBackThroughASharedFuture)
{
    AsyncDispatcher worker;
    worker.init();
    auto future = worker.schedule([] { return std::string("loaded"); });
    EXPECT_EQ(future.get(), "loaded");
    EXPECT_FALSE(worker.isWorkerThread());
    auto onWorker = worker.schedule([&] { return worker.isWorkerThread(); });
    EXPECT_TRUE(onWorker.get());
}

TEST(AsyncDispatcherTest, TasksQueuedBehindTerminateNeverRun)
{
    AsyncDispatcher worker;
    worker.init();
    std::promise<void> started;
    std::promise<void> release;
    std::shared_future<void> releaseFuture = release.get_future().share();
    std::atomic<bool> laterRan{false};
    worker.dispatch([&] {
        started.set_value();
        releaseFuture.wait();
    });
    worker.dispatch([&] { laterRan = true; });
    // The first task must be running before the stop is asked for, or it could be dropped itself
    // and never wait for the release.
    started.get_future().wait();
    std::thread stopper([&] { worker.terminate(); });
    // The running task ends only once the stop has been asked for, so the one behind it cannot start.
    while (worker.isRunning())
        std::this_thread::yield();
    release.set_value();
    stopper.join();
    EXPECT_FALSE(laterRan);
    auto broken = worker.schedule([] { return 1; });
    // A task scheduled after terminate is not run, so its future stays unready; a plain get()
    // could block here for good.
    EXPECT_EQ(broken.wait_for(std::chrono::milliseconds(10)), std::future_status::timeout);
}

TEST(AsyncDispatcherTest, TerminateFromATaskDoesNotJoinItself)
{
    AsyncDispatcher worker;
    worker.init();
    std::promise<void> done;
    worker.dispatch([&] {
        // This runs on the worker thread, where joining that same thread could never finish.
        worker.terminate();
        done.set_value();
    });
    EXPECT_EQ(done.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

} // namespace

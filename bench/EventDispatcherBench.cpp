#include "framework/core/EventDispatcher.h"

#include <benchmark/benchmark.h>
#include <deque>
#include <functional>
#include <mutex>

namespace {

constexpr int kEvents = 100000;

/// The floor to compare with: a plain deque of callbacks drained under one lock.
void BM_PlainDequeDrain(benchmark::State& state)
{
    int counter = 0;
    std::mutex mutex;
    std::deque<std::function<void()>> queue;
    std::deque<std::function<void()>> drained;
    for (auto _ : state) {
        for (int i = 0; i < kEvents; ++i) {
            // Producers may be on any thread, so every add takes the lock, as the dispatcher's does.
            std::lock_guard lock(mutex);
            queue.emplace_back([&counter] { ++counter; });
        }
        {
            std::lock_guard lock(mutex);
            drained.swap(queue);
        }
        for (auto& callback : drained)
            callback();
        drained.clear();
    }
    benchmark::DoNotOptimize(counter);
    state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_PlainDequeDrain)->Unit(benchmark::kMillisecond);

void BM_DispatcherPoll(benchmark::State& state)
{
    int counter = 0;
    Clock clock;
    EventDispatcher dispatcher(clock);
    for (auto _ : state) {
        for (int i = 0; i < kEvents; ++i)
            dispatcher.addEvent([&counter] { ++counter; });
        dispatcher.poll();
    }
    benchmark::DoNotOptimize(counter);
    state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_DispatcherPoll)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

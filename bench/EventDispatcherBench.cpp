#include "framework/core/EventDispatcher.h"

#include <benchmark/benchmark.h>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

namespace {

/// The floor to compare with: the least a thread-safe queue of callbacks can do. Every add takes the
/// lock (producers may be on any thread, as the dispatcher's may) and appends; the poll swaps the
/// whole list out under one lock and runs it in one pass. A vector keeps its capacity from round to
/// round; the deque, for reference, allocates its blocks again every round.
template <typename Queue> void drainCallbacks(benchmark::State& state)
{
    int counter = 0;
    std::mutex mutex;
    Queue queue;
    Queue drained;
    const int64_t events = state.range(0);
    for (auto _ : state) {
        for (int64_t i = 0; i < events; ++i) {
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
    state.SetItemsProcessed(state.iterations() * events);
}

void BM_ReusedRingDrain(benchmark::State& state)
{
    drainCallbacks<std::vector<std::function<void()>>>(state);
}
BENCHMARK(BM_ReusedRingDrain)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_PlainDequeDrain(benchmark::State& state)
{
    drainCallbacks<std::deque<std::function<void()>>>(state);
}
BENCHMARK(BM_PlainDequeDrain)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_DispatcherPoll(benchmark::State& state)
{
    int counter = 0;
    Clock clock;
    EventDispatcher dispatcher(clock);
    const int64_t events = state.range(0);
    for (auto _ : state) {
        for (int64_t i = 0; i < events; ++i)
            dispatcher.addEvent([&counter] { ++counter; });
        dispatcher.poll();
    }
    benchmark::DoNotOptimize(counter);
    state.SetItemsProcessed(state.iterations() * events);
}
BENCHMARK(BM_DispatcherPoll)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

#include "PairedTiming.h"
#include "framework/core/EventDispatcher.h"

#include <benchmark/benchmark.h>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

/// The floor to compare with: the least a thread-safe queue of callbacks can do. Every add takes the
/// lock (producers may be on any thread, as the dispatcher's may) and appends; the poll swaps the
/// whole list out under one lock and runs it in one pass. A vector keeps its capacity from round to
/// round; the deque, for reference, allocates its blocks again every round.
template <typename Queue> struct CallbackQueue
{
    std::mutex mutex;
    Queue queue;
    Queue drained;

    void addAndDrain(int64_t events, int& counter)
    {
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
};

template <typename Queue> void drainCallbacks(benchmark::State& state)
{
    int counter = 0;
    CallbackQueue<Queue> queue;
    const int64_t events = state.range(0);
    for (auto _ : state)
        queue.addAndDrain(events, counter);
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

/// The dispatcher and both floors in turn within each iteration, so that their ratios come from
/// the same moments of a shared machine.
void pairedDispatcher(benchmark::State& state)
{
    int counter = 0;
    Clock clock;
    EventDispatcher dispatcher(clock);
    CallbackQueue<std::vector<std::function<void()>>> ring;
    CallbackQueue<std::deque<std::function<void()>>> deque;
    const int64_t events = state.range(0);
    double project = 0, ringFloor = 0, dequeFloor = 0;
    for (auto _ : state) {
        project += timed([&] {
            for (int64_t i = 0; i < events; ++i)
                dispatcher.addEvent([&counter] { ++counter; });
            dispatcher.poll();
        });
        ringFloor += timed([&] { ring.addAndDrain(events, counter); });
        dequeFloor += timed([&] { deque.addAndDrain(events, counter); });
    }
    benchmark::DoNotOptimize(counter);
    const double total = static_cast<double>(state.iterations()) * static_cast<double>(events);
    state.counters["dispatcher_ns"] = project / total;
    state.counters["ring_ns"] = ringFloor / total;
    state.counters["deque_ns"] = dequeFloor / total;
    state.counters["to_ring"] = project / ringFloor;
    state.counters["to_deque"] = project / dequeFloor;
}

void BM_PairedDispatcher(benchmark::State& state)
{
    pairedDispatcher(state);
}
BENCHMARK(BM_PairedDispatcher)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

/// The same once the process has had a second thread, as the client always has: from then on the
/// C library and the standard library update shared counts atomically. Registered last, since the
/// process stays that way.
void BM_PairedDispatcherThreaded(benchmark::State& state)
{
    std::thread([] {}).join();
    pairedDispatcher(state);
}
BENCHMARK(BM_PairedDispatcherThreaded)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

// Parsing a stream of the world's server messages against copying the same bytes. Each iteration parses
// a full map description of 8 floors with items and creatures, creature updates and floating texts, then
// copies the same bytes with memcpy (the floor). The counters give the parse rate in bytes per second
// and how many times faster that is than a 100 Mbit/s link delivers the bytes.

#include "client/game/Game.h"
#include "client/game/ProtocolGame.h"
#include "client/world/Map.h"
#include "client/world/ThingTypeManager.h"
#include "client/world/WorldTime.h"

#include "framework/core/EventDispatcher.h"
#include "framework/net/InputMessage.h"
#include "framework/resources/FileStream.h"

#include "support/DatWriter.h"
#include "support/ManualClock.h"
#include "support/ServerMessage.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr double kLinkBytesPerSecond = 100e6 / 8;

std::string mixedStream()
{
    const WirePosition centre{100, 100, 7};
    TestMap map;
    for (uint8_t z = 0; z <= 7; ++z)
        map.fillFloor({uint16_t(100 - (7 - z)), uint16_t(100 - (7 - z)), z}, 100);
    for (int i = 0; i < 40; ++i)
        map.addItem({uint16_t(92 + i % 20), uint16_t(93 + i / 20), 7}, 101, uint32_t(i + 1));
    for (uint32_t i = 0; i < 20; ++i)
        map.addCreature({uint16_t(92 + i), 104, 7}, CreatureRecord{.id = 0x40000000 + i, .type = 1, .name = "rat"});
    ServerMessage message;
    message.mapDescription(centre, map);
    for (uint32_t i = 0; i < 20; ++i) {
        message.opcode(0x8C).u32(0x40000000 + i).u8(0).u8(uint8_t(50 + i));
        message.opcode(0x8F).u32(0x40000000 + i).u16(uint16_t(200 + i));
        message.opcode(0x84).position({uint16_t(92 + i), 104, 7}).u8(180).string("123").u8(0).u16(0);
    }
    return message.bytes();
}

void BM_ParseWorldStream(benchmark::State& state)
{
    g_things.init();
    DatWriter dat;
    dat.item().value(0, 100).group({});
    dat.item().flag(5).group({});
    dat.creature().group({});
    if (!g_things.loadDat(std::make_shared<FileStream>("Velmora.dat", dat.plain()), "Velmora.dat")) {
        state.SkipWithError("the thing types did not load");
        return;
    }
    g_map.init();
    // The texts' removals run on a clock of their own that each round moves past their lifetime, as the
    // frames between two bursts of messages would; otherwise they would pile up over the iterations.
    ManualClock worldClock;
    EventDispatcher worldDispatcher(worldClock.clock());
    world::setTimeSource(&worldClock.clock(), &worldDispatcher);
    Game game(g_clock, g_dispatcher);
    auto protocol = std::make_shared<ProtocolGame>(game);
    const std::string bytes = mixedStream();
    std::vector<char> copy(bytes.size());

    double parseSeconds = 0;
    double copySeconds = 0;
    for (auto _ : state) {
        auto msg = std::make_shared<InputMessage>();
        msg->setBuffer(bytes);
        const auto start = std::chrono::steady_clock::now();
        protocol->parseMessage(msg);
        const auto parsed = std::chrono::steady_clock::now();
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
        const auto copied = std::chrono::steady_clock::now();
        parseSeconds += std::chrono::duration<double>(parsed - start).count();
        copySeconds += std::chrono::duration<double>(copied - parsed).count();
        state.PauseTiming();
        g_map.clean();
        g_map.setCentralPosition(Position());
        g_dispatcher.poll();
        worldClock.advanceMillis(10000);
        worldDispatcher.poll();
        state.ResumeTiming();
    }
    const double iterations = double(state.iterations());
    const double parseRate = double(bytes.size()) * iterations / parseSeconds;
    state.counters["bytes"] = double(bytes.size());
    state.counters["parse_us"] = parseSeconds / iterations * 1e6;
    state.counters["memcpy_us"] = copySeconds / iterations * 1e6;
    state.counters["times_link_rate"] = parseRate / kLinkBytesPerSecond;
    state.counters["ratio_to_memcpy"] = parseSeconds / copySeconds;
    g_map.terminate();
    g_dispatcher.poll();
    worldDispatcher.shutdown();
    world::setTimeSource(nullptr, nullptr);
    g_things.terminate();
}
BENCHMARK(BM_ParseWorldStream)->Unit(benchmark::kMicrosecond)->Repetitions(5);

} // namespace

BENCHMARK_MAIN();

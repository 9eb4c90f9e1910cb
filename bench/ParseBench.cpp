// Parsing a stream of the world's server messages against copying the same bytes and against making the
// objects the stream describes. Each iteration parses a full map description of 8 floors with items and
// creatures, creature updates and floating texts, copies the same bytes with memcpy, then makes the same
// squares, items and creatures without reading anything (one Tile per square that holds something, and its
// things, as shared objects from the world's own allocator) and drops them again. The map's own clean-up is timed
// beside the drop. The counters give the parse rate, how many times faster that is than a 100 Mbit/s link
// delivers the bytes, and how far the parse is from the bare copy and from the objects it must make.

#include "client/game/Game.h"
#include "client/game/ProtocolGame.h"
#include "client/world/Item.h"
#include "client/world/Map.h"
#include "client/world/Monster.h"
#include "client/world/ThingPool.h"
#include "client/world/ThingTypeManager.h"
#include "client/world/Tile.h"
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

/// Not inlined, so that an instruction profile can count the timed parses on their own.
[[gnu::noinline]] void parseStream(ProtocolGame& protocol, const InputMessagePtr& msg)
{
    protocol.parseMessage(msg);
}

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

/// What one described square holds: the item ids in stack order and how many creatures.
struct SquareShape
{
    Position position;
    std::vector<uint16_t> items;
    int creatures = 0;
};

/// The squares the parse left on the map, read back once so that the floor makes exactly as many.
std::vector<SquareShape> describedSquares()
{
    std::vector<SquareShape> squares;
    for (const TilePtr& tile : g_map.getTiles()) {
        SquareShape square{tile->getPosition(), {}, 0};
        for (const ThingPtr& thing : tile->getThings()) {
            if (thing->isItem())
                square.items.push_back(uint16_t(thing->getId()));
            else if (thing->isCreature())
                ++square.creatures;
        }
        squares.push_back(std::move(square));
    }
    return squares;
}

/// Makes what the squares describe, keeping every object reachable until the caller drops them. Not
/// inlined, so that an instruction profile can count it on its own.
[[gnu::noinline]] void makeObjects(const std::vector<SquareShape>& squares, std::vector<TilePtr>& tiles,
                                   std::vector<ThingPtr>& things)
{
    for (const SquareShape& square : squares) {
        tiles.push_back(makePooled<Tile>(square.position));
        for (const uint16_t id : square.items)
            things.push_back(Item::create(id));
        for (int i = 0; i < square.creatures; ++i)
            things.push_back(std::make_shared<Monster>());
    }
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

    // One parse outside the timing gives the squares the floor makes.
    {
        auto msg = std::make_shared<InputMessage>();
        msg->setBuffer(bytes);
        protocol->parseMessage(msg);
    }
    const std::vector<SquareShape> squares = describedSquares();
    size_t itemCount = 0;
    size_t creatureCount = 0;
    for (const SquareShape& square : squares) {
        itemCount += square.items.size();
        creatureCount += size_t(square.creatures);
    }
    g_map.clean();
    g_map.setCentralPosition(Position());
    std::vector<TilePtr> floorTiles;
    std::vector<ThingPtr> floorThings;
    floorTiles.reserve(squares.size());
    floorThings.reserve(itemCount + creatureCount);

    double parseSeconds = 0;
    double copySeconds = 0;
    double cleanSeconds = 0;
    double makeSeconds = 0;
    double dropSeconds = 0;
    for (auto _ : state) {
        auto msg = std::make_shared<InputMessage>();
        msg->setBuffer(bytes);
        const auto start = std::chrono::steady_clock::now();
        parseStream(*protocol, msg);
        const auto parsed = std::chrono::steady_clock::now();
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
        const auto copied = std::chrono::steady_clock::now();
        parseSeconds += std::chrono::duration<double>(parsed - start).count();
        copySeconds += std::chrono::duration<double>(copied - parsed).count();
        state.PauseTiming();
        const auto cleanStart = std::chrono::steady_clock::now();
        g_map.clean();
        const auto cleaned = std::chrono::steady_clock::now();
        makeObjects(squares, floorTiles, floorThings);
        benchmark::DoNotOptimize(floorThings.data());
        const auto made = std::chrono::steady_clock::now();
        floorThings.clear();
        floorTiles.clear();
        const auto dropped = std::chrono::steady_clock::now();
        cleanSeconds += std::chrono::duration<double>(cleaned - cleanStart).count();
        makeSeconds += std::chrono::duration<double>(made - cleaned).count();
        dropSeconds += std::chrono::duration<double>(dropped - made).count();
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
    state.counters["tiles"] = double(squares.size());
    state.counters["items"] = double(itemCount);
    state.counters["make_objects_us"] = makeSeconds / iterations * 1e6;
    state.counters["ratio_to_objects"] = parseSeconds / makeSeconds;
    state.counters["map_clean_us"] = cleanSeconds / iterations * 1e6;
    state.counters["drop_objects_us"] = dropSeconds / iterations * 1e6;
    g_map.terminate();
    g_dispatcher.poll();
    worldDispatcher.shutdown();
    world::setTimeSource(nullptr, nullptr);
    g_things.terminate();
}
BENCHMARK(BM_ParseWorldStream)->Unit(benchmark::kMicrosecond)->Repetitions(5);

} // namespace

BENCHMARK_MAIN();

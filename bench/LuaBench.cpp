// Bound member calls and events without handlers, each beside its floor in the same run:
// - BM_BoundMemberCall (and BM_BoundBaseMemberCall, a base class's member on a derived object)
//   against BM_HandWrittenCall, the best hand-written C binding with the same
//   semantics (field getters with the base class's behind them, own fields, methods; keys through
//   pre-interned references; the method reads its object with one check), and BM_FlatCall, where
//   __index is the methods table itself (no getters, no own fields), for reference;
// - BM_GameChainMemberCall: a member of `Thing` called on a `LocalPlayer` of the game's registration
//   (LocalPlayer -> Player -> Creature -> Thing), where member lookup walks the furthest, against the
//   same hand-written floor;
// - the BM_Event* cases against BM_UnorderedSetLookup: an object without own fields, one with an own
//   fields table, and objects of two classes in turn.

#include "client/luaapi/ClientLuaApi.h"
#include "client/world/LocalPlayer.h"

#include "framework/lua/LuaBinder.h"
#include "framework/lua/LuaInterface.h"
#include "framework/lua/LuaObjectEvents.h"
#include "framework/net/Protocol.h"

#include "PairedTiming.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <ctime>
#include <lua.hpp>
#include <new>
#include <string>
#include <unordered_set>

// Every C++ allocation of the program is counted, so that the call benchmarks can show that a call
// allocates nothing (the Lua state allocates through its own allocator, not counted).
namespace {
size_t g_allocations = 0;
}

void* operator new(std::size_t size)
{
    ++g_allocations;
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}
void operator delete(void* block) noexcept
{
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}

/// Outside the anonymous namespace, like every class the client binds: such type names compare by
/// address.
class BenchObject : public LuaObject
{
public:
    int value() const { return m_value; }

private:
    int m_value = 7;
};

class DerivedBenchObject : public BenchObject
{};

class OtherBenchObject : public LuaObject
{};

namespace {

constexpr int kCalls = 100000;

std::string callLoop(const std::string& global = "object")
{
    return "local o = " + global + " for i = 1, " + std::to_string(kCalls) + " do o:value() end";
}

/// The engine's state with BenchObject bound through the binder and one object in the global "object".
struct BenchState
{
    BenchState()
    {
        g_lua.init();
        g_lua.registerClass<BenchObject>();
        g_lua.bindClassMemberFunction<BenchObject>("value", &BenchObject::value);
        g_lua.registerClass<DerivedBenchObject, BenchObject>();
        g_lua.registerClass<OtherBenchObject>();
        object = std::make_shared<BenchObject>();
        g_lua.pushObject(object);
        g_lua.setGlobal("object");
        g_lua.pushObject(std::make_shared<DerivedBenchObject>());
        g_lua.setGlobal("derived");
    }
    ~BenchState()
    {
        object.reset();
        g_lua.closeLuaState();
    }

    void runLoop(const std::string& loop)
    {
        g_lua.loadBuffer(loop, "@bench");
        g_lua.safeCall(0, 0);
    }

    std::shared_ptr<BenchObject> object;
};

/// C++ allocations per item of the timed loop.
void countAllocations(benchmark::State& state, size_t before, int64_t items)
{
    state.counters["allocs_per_item"] = static_cast<double>(g_allocations - before) / static_cast<double>(items);
}

void BM_BoundMemberCall(benchmark::State& state)
{
    BenchState lua;
    const std::string loop = callLoop();
    const size_t before = g_allocations;
    for (auto _ : state)
        lua.runLoop(loop);
    state.SetItemsProcessed(state.iterations() * kCalls);
    countAllocations(state, before, state.iterations() * kCalls);
}
BENCHMARK(BM_BoundMemberCall)->Unit(benchmark::kMillisecond);

/// The member bound on the base class, called on an object of a derived class (every widget member).
void BM_BoundBaseMemberCall(benchmark::State& state)
{
    BenchState lua;
    const std::string loop = callLoop("derived");
    const size_t before = g_allocations;
    for (auto _ : state)
        lua.runLoop(loop);
    state.SetItemsProcessed(state.iterations() * kCalls);
    countAllocations(state, before, state.iterations() * kCalls);
}
BENCHMARK(BM_BoundBaseMemberCall)->Unit(benchmark::kMillisecond);

/// The game's whole registration on a bare engine state (it needs only the framework's Protocol).
void BM_GameChainMemberCall(benchmark::State& state)
{
    g_lua.init();
    g_lua.registerClass<Protocol>();
    registerClientLuaApi();
    g_lua.pushObject(std::make_shared<LocalPlayer>());
    g_lua.setGlobal("player");
    const std::string loop = "local o = player for i = 1, " + std::to_string(kCalls) + " do o:getId() end";
    const size_t before = g_allocations;
    for (auto _ : state) {
        g_lua.loadBuffer(loop, "@bench");
        g_lua.safeCall(0, 0);
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
    countAllocations(state, before, state.iterations() * kCalls);
    g_lua.closeLuaState();
}
BENCHMARK(BM_GameChainMemberCall)->Unit(benchmark::kMillisecond);

// The hand-written bindings. The object is a tagged block holding the shared pointer, as a careful
// binding keeps one.

struct Block
{
    const void* tag;
    std::shared_ptr<BenchObject> object;
};
constexpr char kBlockTag = 0;

/// A registry reference of an interned key, made once.
struct Keys
{
    int getters = LUA_NOREF;
    int methods = LUA_NOREF;
};
Keys g_keys;

int handValue(lua_State* L)
{
    const auto* block = static_cast<const Block*>(lua_touserdata(L, 1));
    if (!block || block->tag != &kBlockTag || !block->object)
        return luaL_error(L, "not an object");
    lua_pushinteger(L, block->object->value());
    return 1;
}

int handIndex(lua_State* L)
{
    // object, key
    lua_settop(L, 2);
    const auto* block = static_cast<const Block*>(lua_touserdata(L, 1));
    if (!block || lua_type(L, 2) != LUA_TSTRING || !lua_getmetatable(L, 1)) {
        lua_pushnil(L);
        return 1;
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, g_keys.getters);
    lua_rawget(L, 3);
    lua_pushvalue(L, 2);
    lua_gettable(L, 4); // falls back to the base class's getters
    if (!lua_isnil(L, -1)) {
        lua_pushvalue(L, 1);
        lua_call(L, 1, 1);
        return 1;
    }
    lua_settop(L, 3);
    if (block->tag == &kBlockTag && block->object && block->object->getFieldsTableRef() != -1) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, block->object->getFieldsTableRef());
        lua_pushvalue(L, 2);
        lua_gettable(L, -2);
        if (!lua_isnil(L, -1))
            return 1;
        lua_settop(L, 3);
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, g_keys.methods);
    lua_rawget(L, 3);
    lua_pushvalue(L, 2);
    lua_gettable(L, -2);
    return 1;
}

int handCollect(lua_State* L)
{
    static_cast<Block*>(lua_touserdata(L, 1))->~Block();
    return 0;
}

/// A state with one object in the global "object"; `flat` makes __index the methods table.
lua_State* handWrittenState(bool flat)
{
    lua_State* L = luaL_newstate();
    new (lua_newuserdata(L, sizeof(Block))) Block{&kBlockTag, std::make_shared<BenchObject>()};
    lua_newtable(L); // metatable
    lua_newtable(L); // methods
    lua_pushcfunction(L, &handValue);
    lua_setfield(L, -2, "value");
    if (flat) {
        lua_setfield(L, -2, "__index");
    } else {
        lua_setfield(L, -2, "methods");
        lua_newtable(L); // getters, with the base class's behind them
        lua_newtable(L);
        lua_newtable(L);
        lua_setfield(L, -2, "__index");
        lua_setmetatable(L, -2);
        lua_setfield(L, -2, "fieldgetters");
        lua_pushcfunction(L, &handIndex);
        lua_setfield(L, -2, "__index");
        lua_pushliteral(L, "fieldgetters");
        g_keys.getters = luaL_ref(L, LUA_REGISTRYINDEX);
        lua_pushliteral(L, "methods");
        g_keys.methods = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    lua_pushcfunction(L, &handCollect);
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    lua_setglobal(L, "object");
    return L;
}

void runHandWritten(benchmark::State& state, bool flat)
{
    lua_State* L = handWrittenState(flat);
    const std::string loop = callLoop();
    for (auto _ : state) {
        luaL_loadbuffer(L, loop.data(), loop.size(), "@bench");
        lua_call(L, 0, 0);
    }
    lua_close(L);
    state.SetItemsProcessed(state.iterations() * kCalls);
}

void BM_HandWrittenCall(benchmark::State& state)
{
    runHandWritten(state, false);
}
BENCHMARK(BM_HandWrittenCall)->Unit(benchmark::kMillisecond);

void BM_FlatCall(benchmark::State& state)
{
    runHandWritten(state, true);
}
BENCHMARK(BM_FlatCall)->Unit(benchmark::kMillisecond);

// Events: the name is passed as callers pass it, a literal.

void BM_EventWithoutHandler(benchmark::State& state)
{
    BenchState lua;
    const size_t before = g_allocations;
    for (auto _ : state)
        benchmark::DoNotOptimize(lua.object->callLuaField<bool>("onNothingHere"));
    countAllocations(state, before, state.iterations());
}
BENCHMARK(BM_EventWithoutHandler);

void BM_EventWithoutHandlerOwnFields(benchmark::State& state)
{
    BenchState lua;
    g_lua.pushNumber(1);
    lua.object->setLuaField("label");
    for (auto _ : state)
        benchmark::DoNotOptimize(lua.object->callLuaField<bool>("onNothingHere"));
}
BENCHMARK(BM_EventWithoutHandlerOwnFields);

/// Two objects of different classes in turn; the figure is per event.
void BM_EventWithoutHandlerTwoClasses(benchmark::State& state)
{
    BenchState lua;
    const auto other = std::make_shared<OtherBenchObject>();
    for (auto _ : state) {
        benchmark::DoNotOptimize(lua.object->callLuaField<bool>("onNothingHere"));
        benchmark::DoNotOptimize(other->callLuaField<bool>("onNothingHere"));
    }
    state.SetItemsProcessed(state.iterations() * 2);
    state.counters["per_event_ns"] = benchmark::Counter(static_cast<double>(state.iterations() * 2),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EventWithoutHandlerTwoClasses);

void BM_UnorderedSetLookup(benchmark::State& state)
{
    const std::unordered_set<std::string> names{"onClick", "onHover", "onFocusChange", "onTextChange"};
    const std::string name = "onNothingHere";
    for (auto _ : state)
        benchmark::DoNotOptimize(names.count(name));
}
BENCHMARK(BM_UnorderedSetLookup);

// Paired runs report per-item times and their ratios for every repetition.

void runChunk(lua_State* L, const std::string& chunk)
{
    luaL_loadbuffer(L, chunk.data(), chunk.size(), "@bench");
    lua_call(L, 0, 0);
}

void BM_PairedCalls(benchmark::State& state)
{
    BenchState lua;
    lua_State* hand = handWrittenState(false);
    lua_State* flat = handWrittenState(true);
    const std::string loop = callLoop();
    const std::string baseLoop = callLoop("derived");
    double bound = 0, base = 0, handWritten = 0, flatCalls = 0;
    for (auto _ : state) {
        bound += timed([&] { lua.runLoop(loop); });
        base += timed([&] { lua.runLoop(baseLoop); });
        handWritten += timed([&] { runChunk(hand, loop); });
        flatCalls += timed([&] { runChunk(flat, loop); });
    }
    lua_close(hand);
    lua_close(flat);
    const double calls = static_cast<double>(state.iterations()) * kCalls;
    state.counters["bound_ns"] = bound / calls;
    state.counters["base_ns"] = base / calls;
    state.counters["hand_ns"] = handWritten / calls;
    state.counters["flat_ns"] = flatCalls / calls;
    state.counters["bound_to_hand"] = bound / handWritten;
    state.counters["base_to_hand"] = base / handWritten;
    state.counters["bound_to_flat"] = bound / flatCalls;
}
BENCHMARK(BM_PairedCalls)->Unit(benchmark::kMillisecond);

void BM_PairedEvents(benchmark::State& state)
{
    constexpr int kEvents = 10000;
    BenchState lua;
    const auto withFields = std::make_shared<BenchObject>();
    g_lua.pushNumber(1);
    withFields->setLuaField("label");
    const auto other = std::make_shared<OtherBenchObject>();
    const std::unordered_set<std::string> names{"onClick", "onHover", "onFocusChange", "onTextChange"};
    const std::string name = "onNothingHere";
    double plain = 0, fields = 0, twoClasses = 0, lookup = 0;
    for (auto _ : state) {
        plain += timed([&] {
            for (int i = 0; i < kEvents; ++i)
                benchmark::DoNotOptimize(lua.object->callLuaField<bool>("onNothingHere"));
        });
        fields += timed([&] {
            for (int i = 0; i < kEvents; ++i)
                benchmark::DoNotOptimize(withFields->callLuaField<bool>("onNothingHere"));
        });
        twoClasses += timed([&] {
            for (int i = 0; i < kEvents / 2; ++i) {
                benchmark::DoNotOptimize(lua.object->callLuaField<bool>("onNothingHere"));
                benchmark::DoNotOptimize(other->callLuaField<bool>("onNothingHere"));
            }
        });
        lookup += timed([&] {
            for (int i = 0; i < kEvents; ++i)
                benchmark::DoNotOptimize(names.count(name));
        });
    }
    const double events = static_cast<double>(state.iterations()) * kEvents;
    state.counters["event_ns"] = plain / events;
    state.counters["fields_ns"] = fields / events;
    state.counters["two_classes_ns"] = twoClasses / events;
    state.counters["set_ns"] = lookup / events;
    state.counters["event_to_set"] = plain / lookup;
    state.counters["fields_to_set"] = fields / lookup;
    state.counters["two_classes_to_set"] = twoClasses / lookup;
}
BENCHMARK(BM_PairedEvents);

} // namespace

BENCHMARK_MAIN();

#include "framework/lua/LuaBinder.h"
#include "framework/lua/LuaInterface.h"
#include "framework/lua/LuaObjectEvents.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>
#include <new>
#include <string>
#include <unordered_set>

/// Outside the anonymous namespace, like every class the client binds: such type names compare by
/// address.
class BenchObject : public LuaObject
{
public:
    int value() const { return m_value; }

private:
    int m_value = 7;
};

namespace {

constexpr int kCalls = 100000;

std::string callLoop()
{
    return "local o = object for i = 1, " + std::to_string(kCalls) + " do o:value() end";
}

/// The engine's state with BenchObject bound through the binder and one object in the global "object".
struct BenchState
{
    BenchState()
    {
        g_lua.init();
        g_lua.registerClass<BenchObject>();
        g_lua.bindClassMemberFunction<BenchObject>("value", &BenchObject::value);
        object = std::make_shared<BenchObject>();
        g_lua.pushObject(object);
        g_lua.setGlobal("object");
    }
    ~BenchState()
    {
        object.reset();
        g_lua.closeLuaState();
    }

    void runLoop()
    {
        g_lua.loadBuffer(callLoop(), "@bench");
        g_lua.safeCall(0, 0);
    }

    std::shared_ptr<BenchObject> object;
};

void BM_BoundMemberCall(benchmark::State& state)
{
    BenchState lua;
    for (auto _ : state)
        lua.runLoop();
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_BoundMemberCall)->Unit(benchmark::kMillisecond);

/// The floor: the same member lookup and call written by hand as plain C functions. The object is a
/// userdata holding the shared pointer; its metatable's __index looks the key up in the field
/// getters (which fall back to a base class's), then the object's own fields (none here), then the
/// methods, as the engine's does.
void BM_HandWrittenCall(benchmark::State& state)
{
    using Holder = std::shared_ptr<BenchObject>;
    lua_State* L = luaL_newstate();
    new (lua_newuserdata(L, sizeof(Holder))) Holder(std::make_shared<BenchObject>());
    lua_newtable(L); // metatable
    lua_newtable(L); // field getters, falling back to the base class's as the engine's do
    lua_newtable(L);
    lua_newtable(L);
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
    lua_setfield(L, -2, "fieldgetters");
    lua_newtable(L);
    lua_pushcfunction(L, [](lua_State* L) -> int {
        const Holder* object = static_cast<const Holder*>(lua_touserdata(L, 1));
        lua_settop(L, 0);
        lua_pushinteger(L, (*object)->value());
        return 1;
    });
    lua_setfield(L, -2, "value");
    lua_setfield(L, -2, "methods");
    lua_pushcfunction(L, [](lua_State* L) -> int {
        // object, key
        lua_getmetatable(L, 1);
        lua_getfield(L, -1, "fieldgetters");
        lua_pushvalue(L, 2);
        lua_gettable(L, -2);
        if (!lua_isnil(L, -1))
            return 1;
        lua_pop(L, 2);
        lua_getfield(L, -1, "methods");
        lua_pushvalue(L, 2);
        lua_gettable(L, -2);
        return 1;
    });
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, [](lua_State* L) -> int {
        static_cast<Holder*>(lua_touserdata(L, 1))->~Holder();
        return 0;
    });
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    lua_setglobal(L, "object");
    const std::string loop = callLoop();
    for (auto _ : state) {
        luaL_loadbuffer(L, loop.data(), loop.size(), "@bench");
        lua_call(L, 0, 0);
    }
    lua_close(L);
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_HandWrittenCall)->Unit(benchmark::kMillisecond);

void BM_EventWithoutHandler(benchmark::State& state)
{
    BenchState lua;
    for (auto _ : state)
        benchmark::DoNotOptimize(lua.object->callLuaField<bool>("onNothingHere"));
}
BENCHMARK(BM_EventWithoutHandler);

void BM_UnorderedSetLookup(benchmark::State& state)
{
    const std::unordered_set<std::string> names{"onClick", "onHover", "onFocusChange", "onTextChange"};
    const std::string name = "onNothingHere";
    for (auto _ : state)
        benchmark::DoNotOptimize(names.count(name));
}
BENCHMARK(BM_UnorderedSetLookup);

} // namespace

BENCHMARK_MAIN();

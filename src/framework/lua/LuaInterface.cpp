#include "framework/lua/LuaInterface.h"

#include "framework/core/Logger.h"
#include "framework/lua/LuaException.h"
#include "framework/lua/detail/LuaApi.h"
#include "framework/resources/ResourceManager.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <fmt/format.h>

LuaInterface g_lua;

// State

void LuaInterface::init()
{
    m_mainThread = std::this_thread::get_id();
    createLuaState();

    pushThread();
    lua_getfenv(m_currentState, -1);
    m_globalEnvRef = ref();
    pop();

    LuaObject::setFieldsTableReleaser([](int fieldsRef) { g_lua.unref(fieldsRef); });
    g_logger.setTracebackProvider([] {
        // Any thread may log, but only the main thread may touch the state.
        if (!g_lua.isInitialized() || std::this_thread::get_id() != g_lua.m_mainThread)
            return std::string();
        return g_lua.traceback("", 1);
    });
    g_resources.setScriptDirProvider([] { return g_lua.getCurrentSourcePath(); });

    registerRootClass();
}

namespace {

/// The C library's allocator: the state's memory is then ordinary heap memory, so the leak checker
/// follows the native objects and functions that Lua owns.
void* allocate(void*, void* block, size_t, size_t size)
{
    if (size == 0) {
        std::free(block);
        return nullptr;
    }
    // Most requests are for new objects: malloc's own path is shorter than realloc's.
    if (!block)
        return std::malloc(size);
    return std::realloc(block, size);
}

} // namespace

void LuaInterface::createLuaState()
{
    m_currentState = lua_newstate(&allocate, nullptr);
    // A LuaJIT built without 64-bit GC references must place its memory itself.
    if (!m_currentState)
        m_currentState = luaL_newstate();
    if (!m_currentState) {
        g_logger.fatal("Unable to create lua state");
        return;
    }
    lua_State* L = m_currentState;
    luaL_openlibs(L);
    luadetail::openBit32(L);

    newTable();
    newTable();
    pushCString("v");
    setField("__mode");
    setMetatable();
    m_weakTableRef = ref();

    pushCString("fieldgetters");
    m_fieldGettersKeyRef = ref();
    pushCString("methods");
    m_methodsKeyRef = ref();
    lua_pushcfunction(L, &LuaInterface::errorHandler);
    m_errorHandlerRef = ref();

    getGlobalField("package", "loaders");
    if (isTable()) {
        lua_pushcfunction(L, &LuaInterface::scriptLoader);
        rawSeti(5);
    }
    pop();

    lua_pushcfunction(L, &LuaInterface::scriptDofile);
    setGlobal("dofile");
    lua_pushcfunction(L, &LuaInterface::scriptDofiles);
    setGlobal("dofiles");
    lua_pushcfunction(L, &LuaInterface::scriptLoadfile);
    setGlobal("loadfile");
}

void LuaInterface::closeLuaState()
{
    if (m_currentState) {
        lua_close(m_currentState);
        m_currentState = nullptr;
    }
    m_weakTableRef = -1;
    m_fieldGettersKeyRef = -1;
    m_methodsKeyRef = -1;
    m_errorHandlerRef = -1;
    m_globalEnvRef = -1;
    m_nativeCallDepth = 0;
    releaseDeferredObjects();
    luadetail::clearClassInfos();
    LuaObject::setFieldsTableReleaser(nullptr);
    g_logger.setTracebackProvider(nullptr);
    g_resources.setScriptDirProvider(nullptr);
}

void LuaInterface::collectGarbage()
{
    static bool collecting = false;
    if (collecting || !m_currentState)
        return;
    collecting = true;
    lua_gc(m_currentState, LUA_GCCOLLECT, 0);
    lua_gc(m_currentState, LUA_GCCOLLECT, 0);
    collecting = false;
}

// Stack

int LuaInterface::stackSize()
{
    return lua_gettop(m_currentState);
}

void LuaInterface::setStackSize(int size)
{
    lua_settop(m_currentState, size);
}

void LuaInterface::pop(int n)
{
    if (n > 0)
        lua_pop(m_currentState, n);
}

void LuaInterface::insert(int index)
{
    lua_insert(m_currentState, index);
}
void LuaInterface::remove(int index)
{
    lua_remove(m_currentState, index);
}
void LuaInterface::pushValue(int index)
{
    lua_pushvalue(m_currentState, index);
}
void LuaInterface::pushNil()
{
    lua_pushnil(m_currentState);
}
void LuaInterface::pushBoolean(bool value)
{
    lua_pushboolean(m_currentState, value);
}
void LuaInterface::pushInteger(int value)
{
    lua_pushinteger(m_currentState, value);
}
void LuaInterface::pushNumber(double value)
{
    lua_pushnumber(m_currentState, value);
}

void LuaInterface::pushCString(const char* text)
{
    if (text)
        lua_pushstring(m_currentState, text);
    else
        lua_pushnil(m_currentState);
}

void LuaInterface::pushString(const std::string& text)
{
    lua_pushlstring(m_currentState, text.data(), text.size());
}
void LuaInterface::pushThread()
{
    lua_pushthread(m_currentState);
}
void LuaInterface::createTable(int arraySize, int recordSize)
{
    lua_createtable(m_currentState, arraySize, recordSize);
}
void LuaInterface::getField(const std::string& key, int index)
{
    lua_getfield(m_currentState, index, key.c_str());
}
void LuaInterface::setField(const std::string& key, int index)
{
    lua_setfield(m_currentState, index, key.c_str());
}
void LuaInterface::rawGet(int index)
{
    lua_rawget(m_currentState, index);
}
void LuaInterface::rawGeti(int n, int index)
{
    lua_rawgeti(m_currentState, index, n);
}
void LuaInterface::rawSet(int index)
{
    lua_rawset(m_currentState, index);
}
void LuaInterface::rawSeti(int n, int index)
{
    lua_rawseti(m_currentState, index, n);
}
bool LuaInterface::getMetatable(int index)
{
    return lua_getmetatable(m_currentState, index) != 0;
}
void LuaInterface::setMetatable(int index)
{
    lua_setmetatable(m_currentState, index);
}
void LuaInterface::getGlobal(const std::string& name)
{
    lua_getfield(m_currentState, LUA_GLOBALSINDEX, name.c_str());
}
void LuaInterface::setGlobal(const std::string& name)
{
    lua_setfield(m_currentState, LUA_GLOBALSINDEX, name.c_str());
}

void LuaInterface::getGlobalField(const std::string& global, const std::string& key)
{
    getGlobal(global);
    if (isTable()) {
        getField(key);
        remove(-2);
    } else if (!isNil()) {
        // Indexing any other value would raise a Lua error where no script is running.
        pop();
        pushNil();
    }
}

bool LuaInterface::next(int index)
{
    return lua_next(m_currentState, index) != 0;
}

void LuaInterface::clearTable(int index)
{
    // The following key is fetched before the current one is cleared, so the traversal survives.
    pushNil();
    if (!next(index - 1))
        return;
    pop();
    while (true) {
        pushValue(-1);
        if (next(index - 2)) {
            pop();
            insert(-2);
            pushNil();
            rawSet(index - 3);
        } else {
            pushNil();
            rawSet(index - 2);
            return;
        }
    }
}

bool LuaInterface::isNil(int index)
{
    return lua_isnil(m_currentState, index);
}
bool LuaInterface::isBoolean(int index)
{
    return lua_isboolean(m_currentState, index);
}
bool LuaInterface::isNumber(int index)
{
    return lua_isnumber(m_currentState, index) != 0;
}
bool LuaInterface::isString(int index)
{
    return lua_isstring(m_currentState, index) != 0;
}
bool LuaInterface::isTable(int index)
{
    return lua_istable(m_currentState, index);
}
bool LuaInterface::isFunction(int index)
{
    return lua_isfunction(m_currentState, index);
}
bool LuaInterface::isCFunction(int index)
{
    return lua_iscfunction(m_currentState, index) != 0;
}
bool LuaInterface::isUserdata(int index)
{
    return lua_isuserdata(m_currentState, index) != 0;
}
bool LuaInterface::toBoolean(int index)
{
    return lua_toboolean(m_currentState, index) != 0;
}
int LuaInterface::toInteger(int index)
{
    return static_cast<int>(lua_tointeger(m_currentState, index));
}
double LuaInterface::toNumber(int index)
{
    return lua_tonumber(m_currentState, index);
}

std::string LuaInterface::toString(int index)
{
    size_t length = 0;
    const char* text = lua_tolstring(m_currentState, index, &length);
    return text ? std::string(text, length) : std::string();
}

bool LuaInterface::popBoolean()
{
    const bool value = toBoolean(-1);
    pop();
    return value;
}

int LuaInterface::popInteger()
{
    const int value = toInteger(-1);
    pop();
    return value;
}

std::string LuaInterface::popString()
{
    std::string value = toString(-1);
    pop();
    return value;
}

const char* LuaInterface::typeName(int index)
{
    return lua_typename(m_currentState, lua_type(m_currentState, index));
}

// References

int LuaInterface::ref()
{
    return luaL_ref(m_currentState, LUA_REGISTRYINDEX);
}

void LuaInterface::unref(int ref)
{
    if (ref >= 0 && m_currentState)
        luaL_unref(m_currentState, LUA_REGISTRYINDEX, ref);
}

void LuaInterface::getRef(int ref)
{
    if (ref < 0)
        lua_pushnil(m_currentState);
    else
        lua_rawgeti(m_currentState, LUA_REGISTRYINDEX, ref);
}

int LuaInterface::weakRef()
{
    int32_t id = s_weakRefCounter + 1;
    if (id == 0x7fffffff)
        id = 0;
    s_weakRefCounter = id;
    getRef(m_weakTableRef);
    insert(-2);
    rawSeti(id);
    pop();
    return id;
}

void LuaInterface::getWeakRef(int weakRef)
{
    getRef(m_weakTableRef);
    rawGeti(weakRef);
    remove(-2);
}

// Native functions

namespace {

/// The block of a function holder; the tag tells it from any other userdata, since scripts can reach
/// the holder and its finalizer through the debug library and swap in other values.
struct FunctionUserdata
{
    const void* tag;
    LuaNativeFunction* function;
};

constexpr char kFunctionTag = 0;

/// The block of a generated function: the entry and the bytes it was registered with, which follow
/// the block. The tag again keeps out every other userdata, so entry and bytes always belong together.
struct RawFunctionUserdata
{
    const void* tag;
    LuaRawFunction::Entry entry;
    size_t size;
};

constexpr char kRawFunctionTag = 0;

FunctionUserdata* functionUserdataAt(lua_State* L, int index)
{
    // Only full userdata have a size; a light userdata reads as size 0 (other values give no pointer).
    auto* block = static_cast<FunctionUserdata*>(lua_touserdata(L, index));
    if (!block || lua_objlen(L, index) != sizeof(FunctionUserdata))
        return nullptr;
    return block->tag == &kFunctionTag ? block : nullptr;
}

const RawFunctionUserdata* rawFunctionUserdataAt(lua_State* L, int index)
{
    auto* block = static_cast<const RawFunctionUserdata*>(lua_touserdata(L, index));
    if (!block)
        return nullptr;
    const size_t size = lua_objlen(L, index);
    if (size < sizeof(RawFunctionUserdata) || block->tag != &kRawFunctionTag ||
        size != sizeof(RawFunctionUserdata) + block->size)
        return nullptr;
    return block;
}

} // namespace

void LuaInterface::pushNativeFunction(const LuaNativeFunction& function)
{
    lua_State* L = m_currentState;
    auto* holder = static_cast<FunctionUserdata*>(lua_newuserdata(L, sizeof(FunctionUserdata)));
    *holder = FunctionUserdata{&kFunctionTag, nullptr};
    holder->function = new LuaNativeFunction(function);
    ++m_totalFunctionRefs;

    newTable();
    lua_pushcfunction(L, &LuaInterface::functionFinalizer);
    setField("__gc");
    setMetatable();

    lua_pushcclosure(L, &LuaInterface::nativeCallWrapper, 1);
}

int LuaInterface::nativeCallWrapper(lua_State* L)
{
    const FunctionUserdata* holder = functionUserdataAt(L, lua_upvalueindex(1));
    if (!holder || !holder->function)
        return 0;
    return callProtected(L, [L, holder] {
        const int numRets = (*holder->function)(&g_lua);
        // A count beyond what the function left would hand Lua values from below the call's stack.
        return std::clamp(numRets, 0, lua_gettop(L));
    });
}

void LuaInterface::pushNativeFunction(const LuaRawFunction& function)
{
    lua_State* L = m_currentState;
    auto* block = static_cast<RawFunctionUserdata*>(lua_newuserdata(L, sizeof(RawFunctionUserdata) + function.size));
    *block = RawFunctionUserdata{&kRawFunctionTag, function.entry, function.size};
    std::memcpy(block + 1, function.data, function.size);
    lua_pushcclosure(L, &LuaInterface::rawCallWrapper, 1);
}

int LuaInterface::rawCallWrapper(lua_State* L)
{
    const RawFunctionUserdata* block = rawFunctionUserdataAt(L, lua_upvalueindex(1));
    if (!block)
        return 0;
    // The entry copies its bytes before anything can run that might replace the upvalue. Generated
    // entries count exactly what they pushed.
    return callProtected(L, [block] { return block->entry(&g_lua, block + 1); });
}

void LuaInterface::releaseDeferredObjects()
{
    // Destructors may run scripts that release more objects: take the list before letting go.
    std::vector<LuaObjectPtr> released;
    while (!m_deferredReleases.empty()) {
        released.swap(m_deferredReleases);
        released.clear();
    }
    // The list keeps its memory: objects are released in runs, one run per collection step.
    if (released.capacity() > m_deferredReleases.capacity())
        released.swap(m_deferredReleases);
}

int LuaInterface::functionFinalizer(lua_State* L)
{
    LuaStateGuard guard(L);
    // Scripts can reach this through the debug library, so the argument is checked like any other.
    FunctionUserdata* holder = functionUserdataAt(L, 1);
    lua_settop(L, 0);
    if (holder && holder->function) {
        LuaNativeFunction* function = holder->function;
        holder->function = nullptr;
        delete function;
        --g_lua.m_totalFunctionRefs;
    }
    return 0;
}

void LuaInterface::registerTableFunction(const std::string& table, const std::string& field,
                                         const LuaNativeFunction& function)
{
    getGlobal(table);
    pushNativeFunction(function);
    setField(field);
    pop();
}

void LuaInterface::registerTableFunction(const std::string& table, const std::string& field,
                                         const LuaRawFunction& function)
{
    getGlobal(table);
    pushNativeFunction(function);
    setField(field);
    pop();
}

void LuaInterface::registerGlobalFunction(const std::string& name, const LuaNativeFunction& function)
{
    pushNativeFunction(function);
    setGlobal(name);
}

void LuaInterface::registerGlobalFunction(const std::string& name, const LuaRawFunction& function)
{
    pushNativeFunction(function);
    setGlobal(name);
}

void LuaInterface::registerGlobalTable(const std::string& name)
{
    notifyRegistration(LuaRegistrationKind::GlobalTable, name);
    newTable();
    setGlobal(name);
}

// Environments

int LuaInterface::newSandboxEnv()
{
    newTable();
    newTable();
    getRef(m_globalEnvRef);
    setField("__index");
    setMetatable();
    return ref();
}

void LuaInterface::setEnv(int index)
{
    lua_setfenv(m_currentState, index);
}

void LuaInterface::setGlobalEnvironment(int envRef)
{
    pushThread();
    getRef(envRef);
    setEnv(-2);
    pop();
}

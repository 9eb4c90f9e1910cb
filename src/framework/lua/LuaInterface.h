#pragma once

#include "framework/core/LuaObject.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

struct lua_State;
class LuaInterface;

namespace luabinder {
template <typename F> struct ObjectsRequired;
}

/// What a registration call made: a `g_` table, a class (with its base), or a function stored in a
/// singleton table, a class table (method or class function) or the globals.
enum class LuaRegistrationKind
{
    GlobalTable,
    Class,
    SingletonFunction,
    ClassMemberFunction,
    ClassStaticFunction,
    GlobalFunction,
};

/// Sees every registration call: `table` is the table or class (empty for a global function), `name`
/// the function's name (empty for a table or class), `base` the base class of a class.
using LuaRegistrationObserver = std::function<void(LuaRegistrationKind kind, const std::string& table,
                                                   const std::string& name, const std::string& base)>;

/// The one kind of native function that Lua calls: it finds its arguments on the current stack
/// (the first at index 1) and returns how many results it left on top.
using LuaNativeFunction = std::function<int(LuaInterface*)>;

/// A native function that the binder generates at compile time, for callables that are plain bytes
/// (member and function pointers, a singleton's instance): `entry` reads its arguments like a
/// LuaNativeFunction, `data` is a copy of the `size` bytes given at registration. The call needs no
/// general function wrapper and no allocation.
struct LuaRawFunction
{
    using Entry = int (*)(LuaInterface* lua, const void* data);
    Entry entry;
    const void* data;
    size_t size;
};

/// The only way from native code into Lua (`g_lua`): one LuaJIT state for the whole run, used only on
/// the main thread. While a native function called from Lua runs, the "current state" is the calling
/// coroutine's, so that every stack operation acts on the stack of the call in progress.
///
/// Sections: state (LuaInterface.cpp), classes and objects (LuaClasses.cpp), scripts, calls and
/// environments (LuaScripts.cpp). Value conversions are in LuaValueCasts.h and LuaCallbacks.h,
/// events in LuaObjectEvents.h, the binder in LuaBinder.h.
class LuaInterface
{
public:
    // State

    void init();
    void closeLuaState();
    bool isInitialized() const { return m_currentState != nullptr; }
    /// Two full collection cycles; a call made while one runs returns at once.
    void collectGarbage();

    // Stack

    int stackSize();
    /// Cuts the stack to `size` values or pads it with nils up to it.
    void setStackSize(int size);
    void pop(int n = 1);
    void insert(int index);
    void remove(int index);
    void pushValue(int index);
    void pushNil();
    void pushBoolean(bool value);
    void pushInteger(int value);
    void pushNumber(double value);
    void pushCString(const char* text);
    void pushString(const std::string& text);
    void pushThread();
    void createTable(int arraySize, int recordSize);
    void newTable() { createTable(0, 0); }
    void getField(const std::string& key, int index = -1);
    void setField(const std::string& key, int index = -2);
    void rawGet(int index = -2);
    void rawGeti(int n, int index = -1);
    void rawSet(int index = -3);
    void rawSeti(int n, int index = -2);
    /// Pushes the metatable of the value at index; pushes nothing and returns false when it has none.
    bool getMetatable(int index = -1);
    void setMetatable(int index = -2);
    void getGlobal(const std::string& name);
    /// Pops the top value into the global of that name.
    void setGlobal(const std::string& name);
    /// global[key], or the nil of the global itself when it is nil.
    void getGlobalField(const std::string& global, const std::string& key);
    bool next(int index = -2);
    /// Sets every key of the table at a negative index to nil.
    void clearTable(int index = -1);

    bool isNil(int index = -1);
    bool isBoolean(int index = -1);
    bool isNumber(int index = -1);
    bool isString(int index = -1);
    bool isTable(int index = -1);
    bool isFunction(int index = -1);
    bool isCFunction(int index = -1);
    bool isUserdata(int index = -1);
    bool toBoolean(int index = -1);
    int toInteger(int index = -1);
    double toNumber(int index = -1);
    std::string toString(int index = -1);
    bool popBoolean();
    int popInteger();
    std::string popString();
    const char* typeName(int index = -1);

    // References

    /// Pops the top value into the registry; -1 stands for no reference (nil).
    int ref();
    void unref(int ref);
    void getRef(int ref);
    /// Pops the top value into the weak-values table under a new id, which never gets released.
    int weakRef();
    void getWeakRef(int weakRef);
    /// The registry reference of the table of globals, taken at init.
    int getGlobalEnvironmentRef() const { return m_globalEnvRef; }

    // Classes and objects

    void registerClass(const std::string& className, const std::string& baseClass = "LuaObject");
    template <typename T, typename Base = LuaObject> void registerClass()
    {
        registerClass(LuaObject::classNameOf(typeid(T)), LuaObject::classNameOf(typeid(Base)));
    }
    template <typename C> void registerClassMemberFunction(const std::string& field, const LuaNativeFunction& function)
    {
        registerTableFunction(LuaObject::classNameOf(typeid(C)), field, function);
    }
    template <typename C> void registerClassMemberFunction(const std::string& field, const LuaRawFunction& function)
    {
        registerTableFunction(LuaObject::classNameOf(typeid(C)), field, function);
    }
    /// Pushes a new userdata sharing ownership of the object, with its class metatable.
    void pushObject(const LuaObjectPtr& object);
    /// The object of an object userdata made by pushObject; an empty pointer for any other value,
    /// including userdata that other code made (file handles, function holders, light userdata).
    LuaObjectPtr toObject(int index = -1);
    /// The same object without taking a share of it, for the native call in progress: an object that
    /// scripts release while any native call runs is kept until the outermost one has returned.
    LuaObject* objectAt(int index = -1);

    // Binder (defined in LuaBinder.h)

    /// A member function of a singleton, stored in the global table (made by registerGlobalTable).
    template <typename M, typename C>
    requires std::is_member_function_pointer_v<M>
    void bindSingletonFunction(const std::string& global, const std::string& field, M member, C* instance);
    template <typename F>
    void bindSingletonFunction(const std::string& global, const std::string& field, const F& function);
    /// The same, refusing nil for every object argument (`luabinder::objectsRequired`).
    template <typename M, typename C>
    void bindSingletonFunction(const std::string& global, const std::string& field,
                               luabinder::ObjectsRequired<M> member, C* instance);
    /// A member function of C or of a base of it, in the class table of C (registered first).
    template <typename C, typename M>
    requires std::is_member_function_pointer_v<M>
    void bindClassMemberFunction(const std::string& field, M member);
    template <typename C, typename M>
    void bindClassMemberFunction(const std::string& field, luabinder::ObjectsRequired<M> member);
    template <typename C, typename F> void bindClassStaticFunction(const std::string& field, const F& function);
    template <typename F> void bindGlobalFunction(const std::string& name, const F& function);

    // Native functions

    void pushNativeFunction(const LuaNativeFunction& function);
    void pushNativeFunction(const LuaRawFunction& function);
    void registerTableFunction(const std::string& table, const std::string& field, const LuaNativeFunction& function);
    void registerTableFunction(const std::string& table, const std::string& field, const LuaRawFunction& function);
    void registerGlobalFunction(const std::string& name, const LuaNativeFunction& function);
    void registerGlobalFunction(const std::string& name, const LuaRawFunction& function);
    void registerGlobalTable(const std::string& name);
    /// Lets tests check the shape of a whole registration; an empty observer stops the reports.
    void setRegistrationObserver(LuaRegistrationObserver observer) { m_registrationObserver = std::move(observer); }

    // Scripts and calls

    void loadBuffer(const std::string& buffer, const std::string& chunkName);
    void loadScript(const std::string& fileName);
    void loadFunction(const std::string& text, const std::string& chunkName = "lua function buffer");
    void evaluateExpression(const std::string& expression, const std::string& chunkName = "lua expression");
    /// Runs every ".lua" file of the directory (given with its trailing "/"), in sorted order.
    void loadFiles(const std::string& directory);
    /// Protected call of the function under the arguments; numRets -1 keeps every result.
    int safeCall(int numArgs = 0, int numRets = -1);
    /// Runs before the engine lets Lua code run (safeCall, traceback), so that a library above may
    /// put off work that no script could see until one can: the UI registers child ids so. One at a
    /// time; none by default.
    void setScriptBarrier(void (*barrier)()) { m_scriptBarrier = barrier; }
    /// Calls a handler value (nil, a function or a table of functions); errors are logged.
    int callHandlers(int numArgs = 0, int numRets = -1);
    template <typename... Args>
    void callGlobalField(const std::string& global, const std::string& field, const Args&... args);

    std::string traceback(const std::string& message = "", int level = 0);
    /// The directory of the Lua function on top (popped), from its "@" source name; "" for others.
    std::string functionSourcePath();
    /// The directory of the nearest Lua function on the call stack from the level up.
    std::string getCurrentSourcePath(int level = 0);

    // Environments

    int newSandboxEnv();
    /// Pops a table into the environment of the function or thread at index.
    void setEnv(int index = -2);
    void setGlobalEnvironment(int envRef);

    // Value conversions (defined in LuaValueCasts.h)

    template <typename T> T popValue();
    template <typename T> T valueAt(int index = -1);

    // Counters, for diagnostics and tests

    int getNativeCallDepth() const { return m_nativeCallDepth; }
    int getObjectUserdataCount() const { return m_totalObjectRefs; }
    int getFunctionUserdataCount() const { return m_totalFunctionRefs; }
    uint64_t getClassTableVersion() const { return m_classTableVersion; }
    /// The next id handed out by weakRef follows this one.
    static void setWeakRefCounter(int32_t value) { s_weakRefCounter = value; }

private:
    friend class LuaStateGuard;
    friend class LuaNativeCallScope;

    void createLuaState();
    void registerRootClass();
    void notifyRegistration(LuaRegistrationKind kind, const std::string& table, const std::string& name = {},
                            const std::string& base = {})
    {
        if (m_registrationObserver)
            m_registrationObserver(kind, table, name, base);
    }

    /// Runs a native function's body for Lua: the calling state current, the call counted, and every
    /// C++ exception turned into a Lua error once no C++ handler is left (defined in detail/LuaApi.h).
    /// The body's count of results must not exceed what it left on the stack.
    template <typename Body> static int callProtected(lua_State* L, Body&& body);
    void releaseDeferredObjects();

    // Entry points from Lua: each makes the calling state current for its duration.
    static int nativeCallWrapper(lua_State* L);
    static int rawCallWrapper(lua_State* L);
    static int functionFinalizer(lua_State* L);
    static int errorHandler(lua_State* L);
    static int scriptLoader(lua_State* L);
    static int scriptDofile(lua_State* L);
    static int scriptDofiles(lua_State* L);
    static int scriptLoadfile(lua_State* L);

    // Metamethods of the classes: the index and collect handlers are entered from Lua directly, the
    // others through the native-call wrapper.
    static int classTableStore(LuaInterface* lua);
    static int objectIndex(lua_State* L);
    static int objectNewIndex(LuaInterface* lua);
    static int objectEquals(LuaInterface* lua);
    static int objectCollect(lua_State* L);

    lua_State* m_currentState = nullptr;
    int m_weakTableRef = -1;
    /// Registry references of the interned keys the index handler reads on every member access.
    int m_fieldGettersKeyRef = -1;
    int m_methodsKeyRef = -1;
    /// Registry reference of the message handler of safeCall: pushing the function anew would make a
    /// new closure, and garbage, for every call into Lua.
    int m_errorHandlerRef = -1;
    void (*m_scriptBarrier)() = nullptr;
    int m_nativeCallDepth = 0;
    int m_totalObjectRefs = 0;
    int m_totalFunctionRefs = 0;
    int m_globalEnvRef = -1;
    /// Objects whose last Lua owner went while a native call ran; that call may still use them.
    std::vector<LuaObjectPtr> m_deferredReleases;
    uint64_t m_classTableVersion = 0;
    std::thread::id m_mainThread;
    LuaRegistrationObserver m_registrationObserver;

    inline static int32_t s_weakRefCounter = 0;
};

extern LuaInterface g_lua;

#include "framework/lua/LuaValueCasts.h"

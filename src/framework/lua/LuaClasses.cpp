// Lua classes of native classes (four global tables per class, linked to the base class's) and the
// object userdata that carry native objects into scripts.

#include "framework/core/Logger.h"
#include "framework/lua/LuaBinder.h"
#include "framework/lua/LuaException.h"
#include "framework/lua/LuaInterface.h"
#include "framework/lua/detail/LuaApi.h"

#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <typeinfo>

namespace {

/// The block of an object userdata. The tag marks blocks that pushObject made, so that no other
/// userdata (a file handle, a function holder) is ever read as a shared pointer.
struct ObjectUserdata
{
    const void* tag;
    LuaObjectPtr object;
};

constexpr char kObjectTag = 0;

/// `userdata` is what lua_touserdata gave for the index.
ObjectUserdata* objectUserdataAt(lua_State* L, int index, void* userdata)
{
    // Only full userdata have a size; a light userdata reads as size 0.
    auto* block = static_cast<ObjectUserdata*>(userdata);
    if (!block || lua_objlen(L, index) != sizeof(ObjectUserdata) || block->tag != &kObjectTag)
        return nullptr;
    return block;
}

ObjectUserdata* objectUserdataAt(lua_State* L, int index)
{
    return objectUserdataAt(L, index, lua_touserdata(L, index));
}

/// A key as the object handlers take it: strings as they are, numbers as their decimal text, any
/// other value as the empty string.
std::string keyText(lua_State* L, int index)
{
    if (lua_type(L, index) == LUA_TSTRING || lua_type(L, index) == LUA_TNUMBER)
        return g_lua.toString(index);
    return {};
}

/// Scripts can call the metamethods directly, with any arguments: cut or pad them to what the handler
/// reads, so that no handler works below the call's stack.
void takeArguments(LuaInterface* lua, int count)
{
    lua->setStackSize(count);
}

} // namespace

void LuaInterface::registerClass(const std::string& className, const std::string& baseClass)
{
    notifyRegistration(LuaRegistrationKind::Class, className, {}, baseClass);
    const std::string getters = className + "_fieldgetters";
    const std::string setters = className + "_fieldsetters";
    const std::string metatable = className + "_mt";

    // class table, field getters, field setters, metatable
    for (const std::string& name : {className, getters, setters, metatable}) {
        newTable();
        pushValue(-1);
        setGlobal(name);
    }

    // The two handlers that run for every member access and every collected object skip the general
    // function wrapper.
    lua_pushcfunction(m_currentState, &LuaInterface::objectIndex);
    setField("__index");
    pushNativeFunction(&LuaInterface::objectNewIndex);
    setField("__newindex");
    pushNativeFunction(&LuaInterface::objectEquals);
    setField("__eq");
    lua_pushcfunction(m_currentState, &LuaInterface::objectCollect);
    setField("__gc");
    pushValue(-4);
    setField("methods");
    pushValue(-3);
    setField("fieldgetters");
    pushValue(-2);
    setField("fieldsetters");

    const bool link = !className.empty() && className != "LuaObject";

    // The class table and the getter table: base lookup, and a store handler that counts new keys.
    for (const auto& [index, baseSuffix] : {std::pair{-4, ""}, std::pair{-3, "_fieldgetters"}}) {
        newTable();
        if (link) {
            getGlobal(baseClass + baseSuffix);
            setField("__index");
        }
        pushNativeFunction(&LuaInterface::classTableStore);
        setField("__newindex");
        setMetatable(index - 1);
    }

    if (link) {
        newTable();
        getGlobal(baseClass + "_fieldsetters");
        setField("__index");
        setMetatable(-3);
    }

    pop(4);
}

void LuaInterface::pushObject(const LuaObjectPtr& object)
{
    if (!object) {
        pushNil();
        return;
    }
    lua_State* L = m_currentState;
    void* memory = lua_newuserdata(L, sizeof(ObjectUserdata));
    new (memory) ObjectUserdata{&kObjectTag, object};
    ++m_totalObjectRefs;

    object->pushMetatable();
    if (isNil())
        g_logger.fatal("metatable for class '{}' not found, did you bind the C++ class?", object->getClassName());
    setMetatable();
}

LuaObjectPtr LuaInterface::toObject(int index)
{
    if (const ObjectUserdata* block = objectUserdataAt(m_currentState, index))
        return block->object;
    return nullptr;
}

LuaObject* LuaInterface::objectAt(int index)
{
    if (const ObjectUserdata* block = objectUserdataAt(m_currentState, index))
        return block->object.get();
    return nullptr;
}

int LuaInterface::classTableStore(LuaInterface* lua)
{
    // table, key, value
    takeArguments(lua, 3);
    if (!lua->isTable(1) || lua->isNil(2))
        return 0;
    ++lua->m_classTableVersion;
    lua->rawSet(-3);
    lua->pop();
    return 0;
}

int LuaInterface::objectIndex(lua_State* L)
{
    // The hottest handler of the engine (every obj.key and obj:method()): it works on the raw stack
    // and looks the key up as the Lua value it already is.
    return callProtected(L, [L] {
        // object, key
        lua_settop(L, 2);
        void* userdata = lua_touserdata(L, 1);
        if (!userdata && !lua_isuserdata(L, 1)) {
            lua_pushnil(L);
            return 1;
        }
        if (lua_type(L, 2) != LUA_TSTRING) {
            const std::string key = keyText(L, 2);
            lua_pushlstring(L, key.data(), key.size());
            lua_replace(L, 2);
        }
        if (!lua_getmetatable(L, 1)) {
            lua_pushnil(L);
            return 1;
        }
        // object, key, metatable (a class metatable has no metatable of its own, so raw reads are
        // the same as plain ones and skip interning the key text)
        lua_rawgeti(L, LUA_REGISTRYINDEX, g_lua.m_fieldGettersKeyRef);
        lua_rawget(L, 3);
        lua_pushvalue(L, 2);
        lua_gettable(L, 4);
        if (!lua_isnil(L, -1)) {
            // object, key, metatable, getters, getter
            lua_pushvalue(L, 1);
            g_lua.callHandlers(1, 1);
            return 1;
        }
        lua_settop(L, 3);

        // The object's own fields, behind the filter of their names.
        const ObjectUserdata* block = objectUserdataAt(L, 1, userdata);
        if (block && block->object && block->object->getFieldsTableRef() != -1) {
            size_t length = 0;
            const char* key = lua_tolstring(L, 2, &length);
            const uint64_t bits = LuaObject::fieldNameBits(std::string_view(key, length));
            if ((block->object->getFieldNameFilter() & bits) == bits) {
                lua_rawgeti(L, LUA_REGISTRYINDEX, block->object->getFieldsTableRef());
                // Own fields are stored under the key's C text, which ends at a NUL.
                if (std::memchr(key, 0, length))
                    lua_getfield(L, -1, key);
                else {
                    lua_pushvalue(L, 2);
                    lua_gettable(L, -2);
                }
                if (!lua_isnil(L, -1))
                    return 1;
                lua_settop(L, 3);
            }
        }

        lua_rawgeti(L, LUA_REGISTRYINDEX, g_lua.m_methodsKeyRef);
        lua_rawget(L, 3);
        lua_pushvalue(L, 2);
        lua_gettable(L, -2);
        return 1;
    });
}

int LuaInterface::objectNewIndex(LuaInterface* lua)
{
    lua_State* L = lua->m_currentState;
    // object, key, value
    takeArguments(lua, 3);
    if (!lua->isUserdata(1))
        return 0;
    const std::string key = keyText(L, 2);
    const LuaObjectPtr object = lua->toObject(1);

    if (lua->getMetatable(1)) {
        lua->getField("fieldsetters");
        lua->getField(key);
        if (!lua->isNil()) {
            // object, key, value, metatable, setters, setter
            lua->pushValue(1);
            lua->pushValue(3);
            lua->callHandlers(2, 0);
            return 0;
        }
        lua->pop(3);
    }

    if (object)
        object->setLuaField(key);
    return 0;
}

int LuaInterface::objectEquals(LuaInterface* lua)
{
    lua_State* L = lua->m_currentState;
    const ObjectUserdata* a = objectUserdataAt(L, 1);
    const ObjectUserdata* b = objectUserdataAt(L, 2);
    lua->pushBoolean(a && b && a->object.get() == b->object.get());
    return 1;
}

int LuaInterface::objectCollect(lua_State* L)
{
    return callProtected(L, [L] {
        ObjectUserdata* block = objectUserdataAt(L, 1);
        lua_settop(L, 0);
        if (block && block->object) {
            // The object loses this owner; the block keeps its tag and an empty pointer. A native call
            // in progress may still use the object, so it goes when the outermost call has ended.
            g_lua.m_deferredReleases.push_back(std::move(block->object));
            --g_lua.m_totalObjectRefs;
        }
        return 0;
    });
}

void LuaInterface::registerRootClass()
{
    registerClass<LuaObject>();
    bindClassMemberFunction<LuaObject>("getClassName", &LuaObject::getClassName);
    registerClassMemberFunction<LuaObject>("getFieldsTable", [](LuaInterface* lua) {
        if (lua->stackSize() == 0)
            lua->pushNil();
        const LuaObjectPtr object = lua->toObject(-1);
        lua->pop();
        if (!object)
            throw LuaException("failed to call a member function because the passed object is nil", -1);
        object->getFieldsTable();
        return 1;
    });
}

void luabinder::throwMissingObject(LuaInterface* lua, int index, const std::type_info& expected)
{
    // An object of another class is named by its class, anything else by its Lua type.
    const LuaObject* given = lua->objectAt(index);
    const std::string what = given ? given->getClassName() : std::string(lua->typeName(index));
    throw LuaException("argument " + std::to_string(index) + " must be an object of class " +
                           LuaObject::classNameOf(expected) + ", got " + what,
                       -1);
}

// The members of LuaObject that touch the Lua state.

#include "framework/core/LuaObject.h"

#include "framework/lua/LuaClassInfo.h"
#include "framework/lua/LuaInterface.h"
#include "framework/lua/detail/LuaApi.h"

#include <typeindex>
#include <unordered_map>

namespace {

std::unordered_map<std::type_index, LuaClassInfo>& classInfos()
{
    static std::unordered_map<std::type_index, LuaClassInfo> infos;
    return infos;
}

/// Events come in runs on objects of a few classes (a widget tree, the things of a tile): the classes
/// looked up last are kept aside, so that most lookups compare pointers instead of hashing a type name.
struct RecentClassInfos
{
    struct Entry
    {
        const std::type_info* type = nullptr;
        LuaClassInfo* info = nullptr;
    };
    static constexpr size_t kSize = 4;
    Entry entries[kSize];
    size_t next = 0; ///< the entry that the next new class replaces
};
RecentClassInfos g_recentClassInfos;

} // namespace

void luadetail::clearClassInfos()
{
    g_recentClassInfos = {};
    classInfos().clear();
}

void LuaObject::makeLuaFieldsTable()
{
    if (m_fieldsTableRef == -1) {
        g_lua.newTable();
        m_fieldsTableRef = g_lua.ref();
    }
}

void LuaObject::setLuaField(const std::string& key)
{
    makeLuaFieldsTable();
    g_lua.getRef(m_fieldsTableRef);
    g_lua.insert(-2);
    g_lua.setField(key);
    g_lua.pop();
    m_fieldNameFilter |= fieldNameBits(key);
}

void LuaObject::getLuaField(const std::string& key)
{
    const uint64_t bits = fieldNameBits(key);
    if (m_fieldsTableRef == -1 || (m_fieldNameFilter & bits) != bits) {
        g_lua.pushNil();
        return;
    }
    g_lua.getRef(m_fieldsTableRef);
    g_lua.getField(key);
    g_lua.remove(-2);
}

bool LuaObject::hasLuaField(const std::string& key) const
{
    const uint64_t bits = fieldNameBits(key);
    if (m_fieldsTableRef == -1 || (m_fieldNameFilter & bits) != bits)
        return false;
    g_lua.getRef(m_fieldsTableRef);
    g_lua.getField(key);
    const bool found = !g_lua.isNil();
    g_lua.pop(2);
    return found;
}

void LuaObject::releaseLuaFieldsTable()
{
    if (m_fieldsTableRef != -1) {
        g_lua.unref(m_fieldsTableRef);
        m_fieldsTableRef = -1;
    }
    m_fieldNameFilter = 0;
}

void LuaObject::pushFieldsTable() const
{
    g_lua.getRef(m_fieldsTableRef);
}

void LuaObject::getFieldsTable()
{
    // Scripts may store into the table directly, past setLuaField: the filter must admit every name.
    if (m_fieldsTableRef != -1)
        m_fieldNameFilter = ~uint64_t(0);
    pushFieldsTable();
}

namespace {

/// The class's entry, made on its first use; remembered among the recent ones.
[[gnu::noinline]] LuaClassInfo& findClassInfo(const LuaObject& object, const std::type_info& dynamicType)
{
    auto& infos = classInfos();
    const std::type_index type(dynamicType);
    auto it = infos.find(type);
    if (it == infos.end()) {
        LuaClassInfo info;
        g_lua.getGlobal(object.getClassName() + "_mt");
        info.metatableRef = g_lua.isNil() ? (g_lua.pop(), -1) : g_lua.ref();
        info.versionSeen = g_lua.getClassTableVersion();
        it = infos.emplace(type, std::move(info)).first;
    }
    // Entries never move: the map is node-based and only cleared with the state.
    g_recentClassInfos.entries[g_recentClassInfos.next] = {&dynamicType, &it->second};
    g_recentClassInfos.next = (g_recentClassInfos.next + 1) % RecentClassInfos::kSize;
    return it->second;
}

} // namespace

LuaClassInfo& LuaObject::getClassInfo() const
{
    const std::type_info& dynamicType = typeid(*this);
    for (const auto& entry : g_recentClassInfos.entries) {
        if (entry.type == &dynamicType)
            return *entry.info;
    }
    return findClassInfo(*this, dynamicType);
}

void LuaObject::pushMetatable()
{
    g_lua.getRef(getClassInfo().metatableRef);
}

bool LuaObject::pushLuaMember(const std::string& key)
{
    LuaClassInfo& info = getClassInfo();
    const uint64_t version = g_lua.getClassTableVersion();
    const uint64_t* missingBits = nullptr;
    if (info.versionSeen == version) {
        missingBits = info.recentMisses.find(key);
        if (!missingBits) {
            if (const auto missing = info.missingMembers.find(key); missing != info.missingMembers.end()) {
                info.recentMisses.remember(key, missing->second);
                missingBits = &missing->second;
            }
        }
    }
    if (missingBits) {
        // Most objects have no own field of an event's name: the filter answers without Lua.
        if (m_fieldsTableRef == -1)
            return false;
        const uint64_t bits = *missingBits;
        if ((m_fieldNameFilter & bits) != bits)
            return false;
        getLuaField(key);
    } else {
        if (info.versionSeen != version) {
            info.versionSeen = version;
            info.missingMembers.clear();
            info.recentMisses.clear();
        }
        g_lua.getRef(info.metatableRef);
        if (g_lua.isNil()) {
            // A class that was never registered has no members, only own fields.
            g_lua.pop();
            getLuaField(key);
        } else {
            g_lua.getField("fieldgetters");
            g_lua.getField(key);
            const bool hasGetter = !g_lua.isNil();
            g_lua.pop(2);
            if (!hasGetter) {
                getLuaField(key);
                if (g_lua.isNil()) {
                    g_lua.pop();
                    g_lua.getField("methods");
                    g_lua.getField(key);
                    g_lua.remove(-2);
                    if (g_lua.isNil())
                        info.missingMembers.emplace(key, fieldNameBits(key));
                }
                g_lua.remove(-2);
            } else {
                g_lua.pop();
                g_lua.pushObject(selfAs<LuaObject>());
                g_lua.getField(key);
                g_lua.remove(-2);
            }
        }
    }
    if (g_lua.isNil()) {
        g_lua.pop();
        return false;
    }
    return true;
}

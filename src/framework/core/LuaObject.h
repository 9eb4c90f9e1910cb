#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>

struct LuaClassInfo;

/// The base of every native object that scripts can see: it holds the object's own Lua fields table
/// (scripts may attach values and event functions to a native object) and a filter of the names
/// stored there. It is declared in the core so the core's own script-visible objects (the
/// dispatcher's events) can derive from it. Everything that touches the Lua state is implemented by
/// the Lua engine (framework/lua), which is linked wherever objects are handed to scripts.
class LuaObject : public std::enable_shared_from_this<LuaObject>
{
public:
    LuaObject() = default;
    LuaObject(const LuaObject&) = delete;
    LuaObject& operator=(const LuaObject&) = delete;
    virtual ~LuaObject();

    /// The bare name of the object's dynamic class, as scripts see it ("UIWidget").
    std::string getClassName() const;
    /// The bare name of a class: its readable type name without namespaces, so that registration,
    /// pushes and getClassName always agree.
    static std::string classNameOf(const std::type_info& type);

    /// The two bits that a name sets in the field-name filter (a 64-bit Bloom filter of the names of
    /// the own fields): bits h mod 64 and (h >> 6) mod 64 of the name's 32-bit FNV-1a hash.
    static constexpr uint64_t fieldNameBits(std::string_view name)
    {
        uint32_t hash = 0x811c9dc5u;
        for (const char c : name)
            hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
        return (uint64_t(1) << (hash & 63)) | (uint64_t(1) << ((hash >> 6) & 63));
    }

    /// A shared pointer of this object, converted without a check; throws std::bad_weak_ptr when
    /// no shared pointer owns the object.
    template <typename T> std::shared_ptr<T> selfAs() { return std::static_pointer_cast<T>(shared_from_this()); }

    // Implemented by the Lua engine.
    void setLuaField(const std::string& key);
    /// Makes the own fields table, when there is none yet, as the first setLuaField would.
    void makeLuaFieldsTable();
    void getLuaField(const std::string& key);
    bool hasLuaField(const std::string& key) const;
    void releaseLuaFieldsTable();
    void pushFieldsTable() const;
    void getFieldsTable();
    void pushMetatable();
    bool pushLuaMember(const std::string& key);
    /// The per-class cache of the class metatable and of the names that are no member of the class.
    LuaClassInfo& getClassInfo() const;
    /// Raises the event `key` on this object with the arguments; defined by the Lua engine's
    /// event header, which callers include.
    template <typename R = bool, typename... Args> R callLuaField(const std::string& key, const Args&... args);

    int getFieldsTableRef() const { return m_fieldsTableRef; }
    uint64_t getFieldNameFilter() const { return m_fieldNameFilter; }

    /// How a destroyed object gives its fields table back to the Lua state; the Lua engine installs
    /// it when it creates the state, since only then can a table exist.
    using FieldsTableReleaser = void (*)(int ref);
    static void setFieldsTableReleaser(FieldsTableReleaser releaser) { s_fieldsTableReleaser = releaser; }

protected:
    int m_fieldsTableRef = -1;      ///< registry reference of the own fields table; -1 when none
    uint64_t m_fieldNameFilter = 0; ///< Bloom filter of the names stored in that table

private:
    inline static FieldsTableReleaser s_fieldsTableReleaser = nullptr;
};

using LuaObjectPtr = std::shared_ptr<LuaObject>;

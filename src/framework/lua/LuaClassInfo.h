#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>

/// Name equality without a library call for the usual event names of 8 to 16 characters (two
/// overlapping 8-byte words): an event without a handler costs little more than this comparison.
struct LuaMemberNameEqual
{
    bool operator()(const std::string& a, const std::string& b) const noexcept
    {
        const size_t size = a.size();
        if (size != b.size())
            return false;
        if (size < 8 || size > 16)
            return a.compare(b) == 0;
        return word(a.data()) == word(b.data()) && word(a.data() + size - 8) == word(b.data() + size - 8);
    }

private:
    static uint64_t word(const char* text)
    {
        uint64_t value;
        std::memcpy(&value, text, sizeof(value));
        return value;
    }
};

/// The names last found missing from a class, each with its filter bits. A name of up to 24 characters,
/// as event names are, is known exactly by its length and three words, so that the events without a
/// handler that every widget made raises are answered without hashing their names.
struct LuaRecentMisses
{
    struct Slot
    {
        size_t size = 0; ///< 0: unused
        uint64_t words[3] = {};
        uint64_t bits = 0;
    };
    static constexpr size_t kSlots = 16;

    /// The bits of the name when it is here; nullptr otherwise.
    const uint64_t* find(const std::string& name) const
    {
        uint64_t words[3];
        if (!wordsOf(name, words))
            return nullptr;
        const Slot& slot = slots[slotOf(name.size(), words)];
        return slot.size == name.size() && slot.words[0] == words[0] && slot.words[1] == words[1] &&
                       slot.words[2] == words[2]
                   ? &slot.bits
                   : nullptr;
    }
    void remember(const std::string& name, uint64_t bits)
    {
        Slot slot;
        if (!wordsOf(name, slot.words))
            return;
        slot.size = name.size();
        slot.bits = bits;
        slots[slotOf(slot.size, slot.words)] = slot;
    }
    void clear()
    {
        for (Slot& slot : slots)
            slot = Slot{};
    }

private:
    /// Words that hold every byte of a name of 1 to 24 characters, read in fixed sizes (with overlaps,
    /// which the length makes exact) rather than by a library call; false for other names.
    static bool wordsOf(const std::string& name, uint64_t (&words)[3])
    {
        const size_t size = name.size();
        const char* bytes = name.data();
        words[0] = words[1] = words[2] = 0;
        if (size >= 8 && size <= 24) {
            std::memcpy(&words[0], bytes, 8);
            std::memcpy(&words[2], bytes + size - 8, 8);
            if (size > 16)
                std::memcpy(&words[1], bytes + 8, 8);
            return true;
        }
        if (size >= 4 && size < 8) {
            uint32_t head, tail;
            std::memcpy(&head, bytes, 4);
            std::memcpy(&tail, bytes + size - 4, 4);
            words[0] = head | uint64_t(tail) << 32;
            return true;
        }
        if (size >= 1 && size < 4) {
            for (size_t i = 0; i < size; ++i)
                words[0] |= uint64_t(static_cast<unsigned char>(bytes[i])) << (8 * i);
            return true;
        }
        return false;
    }
    static size_t slotOf(size_t size, const uint64_t (&words)[3])
    {
        return size_t(((words[0] ^ (words[1] >> 7) ^ (words[2] >> 13) ^ size) * 0x9E3779B97F4A7C15ull) >> 60) &
               (kSlots - 1);
    }

    Slot slots[kSlots];
};

/// What the engine caches per dynamic class of script-visible objects.
struct LuaClassInfo
{
    int metatableRef = -1;    ///< registry reference of the class metatable; -1 when none existed
    uint64_t versionSeen = 0; ///< class-table version for which missingMembers holds
    /// Names that are neither a field getter nor a method of the class as of versionSeen, each with
    /// its bits in the field-name filter, so that an event reaches an object's filter with one hash.
    std::unordered_map<std::string, uint64_t, std::hash<std::string>, LuaMemberNameEqual> missingMembers;
    /// The last of missingMembers asked for, looked at first; emptied with it.
    LuaRecentMisses recentMisses;
};

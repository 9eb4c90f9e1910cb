#pragma once

// The node table and the open set of the path searches. A search touches a few hundred to a few
// hundred thousand squares and is run again and again, so both keep their memory between searches
// (one set per thread) and the table forgets its entries in constant time by generation.

#include "client/common/Position.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace pathsearch {

/// The direction of a step to a neighbouring square, as `Position::directionTo` labels it; looked up
/// rather than computed, since every search asks it for every step.
inline Qvc::Direction stepDirection(int dx, int dy)
{
    static const std::array<Qvc::Direction, 9> table = [] {
        std::array<Qvc::Direction, 9> directions{};
        const Position centre(100, 100, 7);
        for (int i = 0; i < 9; ++i)
            directions[size_t(i)] = centre.directionTo(centre.translated(i % 3 - 1, i / 3 - 1));
        return directions;
    }();
    return table[size_t((dy + 1) * 3 + (dx + 1))];
}

/// The straight distance between two squares' columns and rows.
inline float straightDistance(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    const double dx = double(x1 - x2);
    const double dy = double(y1 - y2);
    return float(std::sqrt(dx * dx + dy * dy));
}

/// Calls `visit(dx, dy, x, y)` for the eight neighbours of (x, y), columns outer and rows inner,
/// skipping squares with a negative column or row. The order decides between equally good paths.
template <typename F> inline void forEachNeighbour(int32_t x, int32_t y, F&& visit)
{
    for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
            if ((dx == 0 && dy == 0) || x + dx < 0 || y + dy < 0)
                continue;
            visit(dx, dy, x + dx, y + dy);
        }
    }
}

/// A step is diagonal when both the column and the row change.
inline bool isDiagonal(int dx, int dy)
{
    return dx != 0 && dy != 0;
}

/// Maps the squares of one floor to a value: a node index, or `kBlocked`. Open addressing with
/// linear probing over one array, so that a probe touches one cache line; a slot belongs to the
/// current search when its generation matches.
class SquareTable
{
public:
    static constexpr int32_t kMissing = -2;
    static constexpr int32_t kBlocked = -1;

    /// Forgets every entry; keeps the memory.
    void clear()
    {
        m_size = 0;
        if (++m_generation == 0) {
            for (Slot& slot : m_slots)
                slot.generation = 0;
            m_generation = 1;
        }
    }

    size_t size() const { return m_size; }

    int32_t lookup(int32_t x, int32_t y) const
    {
        if (m_slots.empty())
            return kMissing;
        const uint64_t key = packKey(x, y);
        for (size_t index = home(key);; index = (index + 1) & m_mask) {
            const Slot& slot = m_slots[index];
            if (slot.generation != m_generation)
                return kMissing;
            if (slot.key == key)
                return slot.value;
        }
    }

    /// The square's value, inserted as `kMissing` when absent. The reference lasts until the next
    /// insertion.
    int32_t& slot(int32_t x, int32_t y)
    {
        if ((m_size + 1) * 2 > m_slots.size())
            grow();
        const uint64_t key = packKey(x, y);
        size_t index = home(key);
        for (;; index = (index + 1) & m_mask) {
            Slot& slot = m_slots[index];
            if (slot.generation != m_generation)
                break;
            if (slot.key == key)
                return slot.value;
        }
        Slot& slot = m_slots[index];
        slot = {key, kMissing, m_generation};
        ++m_size;
        return slot.value;
    }

private:
    struct Slot
    {
        uint64_t key = 0;
        int32_t value = kMissing;
        uint32_t generation = 0;
    };

    static uint64_t packKey(int32_t x, int32_t y) { return (uint64_t(uint32_t(x)) << 32) | uint32_t(y); }
    size_t home(uint64_t key) const { return size_t((key * 0x9E3779B97F4A7C15ull) >> m_shift); }

    void grow()
    {
        std::vector<Slot> old = std::move(m_slots);
        const uint32_t oldGeneration = m_generation;
        const size_t capacity = old.empty() ? 1024 : old.size() * 2;
        m_slots.assign(capacity, Slot{});
        m_mask = capacity - 1;
        m_shift = 64;
        for (size_t c = capacity; c > 1; c >>= 1)
            --m_shift;
        m_generation = 1;
        for (const Slot& entry : old) {
            if (entry.generation != oldGeneration)
                continue;
            size_t index = home(entry.key);
            while (m_slots[index].generation == m_generation)
                index = (index + 1) & m_mask;
            m_slots[index] = {entry.key, entry.value, m_generation};
        }
    }

    std::vector<Slot> m_slots;
    uint32_t m_generation = 1;
    size_t m_mask = 0;
    int m_shift = 64;
    size_t m_size = 0;
};

/// A binary heap in an array whose smallest key comes out first. `KeyOf` gives an item's key at the
/// moment of comparison, so items may be node references whose cost changes while they wait. Ties
/// decide which of two equally good paths is found: a new item rises above a parent of the same key,
/// and when both children of a node have the same key, the right one moves up.
template <typename Item, typename KeyOf> class MinHeap
{
public:
    explicit MinHeap(KeyOf keyOf = {}) : m_keyOf(std::move(keyOf)) {}

    void setKeyOf(KeyOf keyOf) { m_keyOf = std::move(keyOf); }
    void clear() { m_items.clear(); }
    bool empty() const { return m_items.empty(); }

    void push(const Item& item)
    {
        // Moves the parents down into the hole rather than swapping: the same order, fewer writes.
        size_t i = m_items.size();
        m_items.push_back(item);
        Item* items = m_items.data();
        const auto key = m_keyOf(item);
        while (i > 0) {
            const size_t parent = (i - 1) / 2;
            if (m_keyOf(items[parent]) < key)
                break;
            items[i] = items[parent];
            i = parent;
        }
        items[i] = item;
    }

    Item pop()
    {
        const Item top = m_items.front();
        const Item last = m_items.back();
        m_items.pop_back();
        const size_t count = m_items.size();
        if (count == 0)
            return top;
        Item* items = m_items.data();
        const auto key = m_keyOf(last);
        size_t i = 0;
        for (;;) {
            const size_t left = 2 * i + 1;
            if (left >= count)
                break;
            size_t child = left;
            if (left + 1 < count)
                child += size_t(m_keyOf(items[left + 1]) <= m_keyOf(items[left]));
            if (!(m_keyOf(items[child]) < key))
                break;
            items[i] = items[child];
            i = child;
        }
        items[i] = last;
        return top;
    }

private:
    std::vector<Item> m_items;
    KeyOf m_keyOf;
};

} // namespace pathsearch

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

/// A step is diagonal when both the column and the row change.
inline bool isDiagonal(int dx, int dy)
{
    return dx != 0 && dy != 0;
}

/// Maps the squares of one floor to a value: a node index, or `kBlocked`. Open addressing with
/// linear probing; a slot belongs to the current search when its generation matches.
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
            std::fill(m_generations.begin(), m_generations.end(), 0u);
            m_generation = 1;
        }
    }

    size_t size() const { return m_size; }

    int32_t lookup(int32_t x, int32_t y) const
    {
        if (m_keys.empty())
            return kMissing;
        const uint64_t key = packKey(x, y);
        for (size_t slot = home(key);; slot = (slot + 1) & m_mask) {
            if (m_generations[slot] != m_generation)
                return kMissing;
            if (m_keys[slot] == key)
                return m_values[slot];
        }
    }

    /// The square's value, inserted as `kMissing` when absent. The reference lasts until the next
    /// insertion.
    int32_t& slot(int32_t x, int32_t y)
    {
        if ((m_size + 1) * 2 > m_keys.size())
            grow();
        const uint64_t key = packKey(x, y);
        size_t slot = home(key);
        for (;; slot = (slot + 1) & m_mask) {
            if (m_generations[slot] != m_generation)
                break;
            if (m_keys[slot] == key)
                return m_values[slot];
        }
        m_generations[slot] = m_generation;
        m_keys[slot] = key;
        m_values[slot] = kMissing;
        ++m_size;
        return m_values[slot];
    }

private:
    static uint64_t packKey(int32_t x, int32_t y) { return (uint64_t(uint32_t(x)) << 32) | uint32_t(y); }
    size_t home(uint64_t key) const { return size_t((key * 0x9E3779B97F4A7C15ull) >> m_shift); }

    void grow()
    {
        const size_t capacity = m_keys.empty() ? 1024 : m_keys.size() * 2;
        std::vector<uint64_t> keys(capacity);
        std::vector<int32_t> values(capacity);
        std::vector<uint32_t> generations(capacity, 0u);
        m_shift = 64;
        for (size_t c = capacity; c > 1; c >>= 1)
            --m_shift;
        const size_t mask = capacity - 1;
        for (size_t old = 0; old < m_keys.size(); ++old) {
            if (m_generations[old] != m_generation)
                continue;
            size_t slot = size_t((m_keys[old] * 0x9E3779B97F4A7C15ull) >> m_shift);
            while (generations[slot] == 1u)
                slot = (slot + 1) & mask;
            generations[slot] = 1u;
            keys[slot] = m_keys[old];
            values[slot] = m_values[old];
        }
        m_keys = std::move(keys);
        m_values = std::move(values);
        m_generations = std::move(generations);
        m_generation = 1;
        m_mask = mask;
    }

    std::vector<uint64_t> m_keys;
    std::vector<int32_t> m_values;
    std::vector<uint32_t> m_generations;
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
        m_items.push_back(item);
        size_t i = m_items.size() - 1;
        while (i > 0) {
            const size_t parent = (i - 1) / 2;
            if (m_keyOf(m_items[parent]) < m_keyOf(m_items[i]))
                break;
            std::swap(m_items[i], m_items[parent]);
            i = parent;
        }
    }

    Item pop()
    {
        Item top = m_items.front();
        m_items.front() = m_items.back();
        m_items.pop_back();
        const size_t count = m_items.size();
        size_t i = 0;
        for (;;) {
            const size_t left = 2 * i + 1;
            if (left >= count)
                break;
            const size_t right = left + 1;
            size_t child = left;
            if (right < count && m_keyOf(m_items[right]) <= m_keyOf(m_items[left]))
                child = right;
            if (!(m_keyOf(m_items[child]) < m_keyOf(m_items[i])))
                break;
            std::swap(m_items[i], m_items[child]);
            i = child;
        }
        return top;
    }

private:
    std::vector<Item> m_items;
    KeyOf m_keyOf;
};

} // namespace pathsearch

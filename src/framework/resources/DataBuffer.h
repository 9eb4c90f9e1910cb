#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

/// A growable array for the byte-oriented streams: capacity starts at 64 and doubles when it must
/// grow, so a stream written byte by byte reallocates only a logarithmic number of times.
template <typename T> class DataBuffer
{
public:
    static constexpr std::size_t kInitialCapacity = 64;

    DataBuffer() { m_storage.reserve(kInitialCapacity); }

    std::size_t size() const { return m_storage.size(); }
    std::size_t capacity() const { return m_capacity; }
    bool empty() const { return m_storage.empty(); }
    T* data() { return m_storage.data(); }
    const T* data() const { return m_storage.data(); }
    T& operator[](std::size_t index) { return m_storage[index]; }
    const T& operator[](std::size_t index) const { return m_storage[index]; }

    /// Makes room for `needed` elements, doubling the capacity until it suffices.
    void grow(std::size_t needed)
    {
        if (needed <= m_capacity)
            return;
        std::size_t capacity = std::max<std::size_t>(m_capacity, kInitialCapacity);
        while (capacity < needed)
            capacity *= 2;
        m_storage.reserve(capacity);
        m_capacity = capacity;
    }

    /// Makes the capacity exactly `capacity` when it is larger than now, without changing the size.
    void reserve(std::size_t capacity)
    {
        if (capacity <= m_capacity)
            return;
        m_storage.reserve(capacity);
        m_capacity = capacity;
    }

    /// Sets the size; a buffer that must grow gets exactly that capacity, new elements are `fill`.
    void resize(std::size_t size, T fill = T())
    {
        reserve(size);
        m_storage.resize(size, fill);
    }

    void append(const T* values, std::size_t count)
    {
        grow(m_storage.size() + count);
        m_storage.insert(m_storage.end(), values, values + count);
    }

    void push_back(const T& value)
    {
        grow(m_storage.size() + 1);
        m_storage.push_back(value);
    }

    /// Frees the storage: size and capacity become 0.
    void clear()
    {
        std::vector<T>().swap(m_storage);
        m_capacity = 0;
    }

private:
    std::vector<T> m_storage;
    std::size_t m_capacity = kInitialCapacity;
};

#pragma once

#include "framework/util/smallcopy.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

/// Remembers what a function that depends on nothing but a text made of the texts it was given last:
/// one slot per hash of the text, the newest text taking the slot. The widgets made from one style all
/// read the same few texts (the style's values and section tags), so each is translated about once.
/// For the main thread's UI only.
template <typename V, size_t kSlots = 64> class UITextMemo
{
    static_assert((kSlots & (kSlots - 1)) == 0, "a power of two");

public:
    /// make(text) for a text not remembered; what it throws passes through and nothing is kept.
    template <typename Make> V get(std::string_view text, Make&& make)
    {
        const Key key(text);
        Slot& slot = m_slots[key.slot() & (kSlots - 1)];
        if (slot.key == key && (text.size() <= Key::kWhole || slot.longText == text))
            return slot.value;
        V value = make(text);
        slot.key = key;
        slot.longText.assign(text.size() <= Key::kWhole ? std::string_view() : text);
        slot.value = value;
        return value;
    }

private:
    /// The first 15 bytes of the text, zero-padded, and its length: the whole text when it is no longer,
    /// as style values and tags mostly are.
    struct Key
    {
        static constexpr size_t kWhole = 15;
        uint64_t head = 0;
        uint64_t tail = ~uint64_t(0); ///< no text's key: an unused slot matches nothing

        Key() = default;
        explicit Key(std::string_view text)
        {
            unsigned char bytes[16] = {};
            copySmall(bytes, text.data(), text.size() < kWhole ? text.size() : kWhole);
            bytes[15] = static_cast<unsigned char>(text.size() < 255 ? text.size() : 255);
            std::memcpy(&head, bytes, 8);
            std::memcpy(&tail, bytes + 8, 8);
        }
        bool operator==(const Key& other) const { return head == other.head && tail == other.tail; }
        size_t slot() const { return size_t(((head * 0x9E3779B97F4A7C15ull) ^ (tail * 0xC2B2AE3D27D4EB4Full)) >> 40); }
    };

    struct Slot
    {
        Key key;
        std::string longText; ///< the text when it is longer than the key holds
        V value{};
    };

    std::array<Slot, kSlots> m_slots;
};

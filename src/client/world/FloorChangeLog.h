#pragma once

#include "client/common/Position.h"

#include <array>
#include <cstddef>
#include <cstdint>

/// Which squares of each floor changed lately in a way that can change what a map view draws of them:
/// a count per floor, and the squares of its last changes. A view that keeps a floor's picture reads the
/// squares changed since the count it last saw, and draws only those anew; one that fell further behind
/// than the log reaches learns that it cannot know them. Main thread only.
class FloorChangeLog
{
public:
    /// Changes a view can fall behind and still learn each square of.
    static constexpr uint32_t kKept = 256;

    static void note(const Position& position)
    {
        Floor& floor = s_floors[size_t(position.z) & 15];
        floor.squares[floor.count % kKept] = Square{position.x, position.y};
        ++floor.count;
    }

    /// The changes of floor z so far; it only grows (and wraps after 2^32).
    static uint32_t count(int z) { return s_floors[size_t(z) & 15].count; }

    /// Calls `visit(position)` for each change of floor z after the first `since` of them, oldest first,
    /// and answers true; answers false, visiting nothing, when the log no longer holds them all.
    template <typename Visit> static bool visitSince(int z, uint32_t since, Visit&& visit)
    {
        const Floor& floor = s_floors[size_t(z) & 15];
        const uint32_t missed = floor.count - since;
        if (missed > kKept)
            return false;
        for (uint32_t i = since; i != floor.count; ++i) {
            const Square& square = floor.squares[i % kKept];
            visit(Position(square.x, square.y, int16_t(z)));
        }
        return true;
    }

private:
    // Without member initialisers: the log is static, and starts zeroed.
    struct Square
    {
        int32_t x;
        int32_t y;
    };
    struct Floor
    {
        uint32_t count;
        std::array<Square, kKept> squares;
    };

    inline static std::array<Floor, 16> s_floors{};
};

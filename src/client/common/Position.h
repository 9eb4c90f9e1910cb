#pragma once

#include "client/common/Const.h"

#include <cstddef>
#include <cstdint>
#include <functional>

/// One square of the game world: column x (grows east), row y (grows south) and floor z (7 is the
/// surface, smaller is higher). (65535, 65535, 255), the default, is the one invalid position; any
/// other triple is valid, even off the map. Files and messages carry x and y as u16 and z as u8.
class Position
{
public:
    constexpr Position() = default;
    constexpr Position(int32_t x, int32_t y, int16_t z) : x(x), y(y), z(z) {}

    constexpr bool operator==(const Position& other) const = default;

    constexpr bool isValid() const { return !(x == 65535 && y == 65535 && z == 255); }
    /// A square the map can store: 65535 columns and rows, 16 floors.
    constexpr bool isMapPosition() const { return x >= 0 && x <= 65534 && y >= 0 && y <= 65534 && z >= 0 && z <= 15; }

    constexpr Position translated(int32_t dx, int32_t dy, int16_t dz = 0) const
    {
        return {x + dx, y + dy, static_cast<int16_t>(z + dz)};
    }
    /// The neighbouring square one step toward the direction (a diagonal moves both ways); the
    /// position itself for a value that is no direction.
    Position translatedToDirection(Qvc::Direction direction) const;
    /// The greater of the column and row distances; floors are ignored.
    int32_t distanceTo(const Position& other) const;

    /// Moves to the square that covers this one from the floor above; false, unchanged, when that
    /// would leave the world.
    bool stepUpDiagonal();
    /// Moves to the square that this one covers on the floor below; false, unchanged, when that
    /// would leave the world.
    bool stepDownDiagonal();

    /// The path finder's table key; different positions may share it.
    constexpr uint32_t hash() const
    {
        return (static_cast<uint32_t>(x) * 8192u + static_cast<uint32_t>(y)) * 16u +
               static_cast<uint32_t>(static_cast<int32_t>(z));
    }

    /// Radians in [0, 2 pi) towards `to`, north at a quarter turn; -1 for the same column and row.
    float angleTo(const Position& to) const;
    /// The direction of `angleTo` in eighths of a turn; East for the same column and row.
    Qvc::Direction directionTo(const Position& to) const;

    int32_t x = 65535;
    int32_t y = 65535;
    int16_t z = 255;
};

/// The script functions of the same names.
float getAngleFromPos(const Position& from, const Position& to);
Qvc::Direction getDirectionFromPos(const Position& from, const Position& to);

template <> struct std::hash<Position>
{
    std::size_t operator()(const Position& position) const noexcept { return position.hash(); }
};

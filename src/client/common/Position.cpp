/*
 * Does the arithmetic of map squares: distances, diagonal floor changes, and the conversion of
 * position pairs into angles and directions. directionTo sorts the result of angleTo into eight
 * sectors, and the two free functions forward to these methods.
 */
#include "client/common/Position.h"

#include <cmath>
#include <cstdlib>

namespace {

/// The float nearest to two pi: angles stay below it.
constexpr float kTwoPi = 6.2831855f;

bool insideWorld(int32_t x, int32_t y, int32_t z)
{
    return x >= 0 && x <= 65535 && y >= 0 && y <= 65535 && z >= 0 && z <= 15;
}

} // namespace

int32_t Position::distanceTo(const Position& other) const
{
    // Widened to 64 bits so the subtraction cannot overflow. From (100, 100) to (103, 98) the
    // distances are 3 and 2, giving 3.
    const int64_t dx = std::llabs(int64_t(x) - other.x);
    const int64_t dy = std::llabs(int64_t(y) - other.y);
    return static_cast<int32_t>(std::max(dx, dy));
}

bool Position::stepUpDiagonal()
{
    // All three coordinates are tested before one changes, so a refusal leaves the position whole;
    // on floor 0, z - 1 is -1 and fails.
    if (!insideWorld(x + 1, y + 1, z - 1))
        return false;
    ++x;
    ++y;
    --z;
    return true;
}

bool Position::stepDownDiagonal()
{
    if (!insideWorld(x - 1, y - 1, z + 1))
        return false;
    --x;
    --y;
    ++z;
    return true;
}

float Position::angleTo(const Position& to) const
{
    if (x == to.x && y == to.y)
        return -1.0f;
    // The row difference is taken the other way round because rows grow south: one square north
    // gives atan2(1, 0), a quarter turn.
    float angle = static_cast<float>(std::atan2(double(y) - double(to.y), double(to.x) - double(x)));
    if (angle < 0)
        angle += kTwoPi;
    return angle;
}

Qvc::Direction Position::directionTo(const Position& to) const
{
    // The -1 for equal columns and rows becomes about -57 degrees, which the first test below
    // turns into East.
    const float degrees = static_cast<float>((180.0 / std::acos(-1.0)) * double(angleTo(to)));
    if (degrees >= 337.5f || degrees < 22.5f)
        return Qvc::East;
    if (degrees < 67.5f)
        return Qvc::NorthEast;
    if (degrees < 112.5f)
        return Qvc::North;
    if (degrees < 157.5f)
        return Qvc::NorthWest;
    if (degrees < 202.5f)
        return Qvc::West;
    if (degrees < 247.5f)
        return Qvc::SouthWest;
    if (degrees < 292.5f)
        return Qvc::South;
    if (degrees < 337.5f)
        return Qvc::SouthEast;
    return Qvc::InvalidDirection;
}

float getAngleFromPos(const Position& from, const Position& to)
{
    return from.angleTo(to);
}

Qvc::Direction getDirectionFromPos(const Position& from, const Position& to)
{
    return from.directionTo(to);
}

Position Position::translatedToDirection(Qvc::Direction direction) const
{
    switch (direction) {
    case Qvc::North:
        return translated(0, -1);
    case Qvc::East:
        return translated(1, 0);
    case Qvc::South:
        return translated(0, 1);
    case Qvc::West:
        return translated(-1, 0);
    case Qvc::NorthEast:
        return translated(1, -1);
    case Qvc::SouthEast:
        return translated(1, 1);
    case Qvc::SouthWest:
        return translated(-1, 1);
    case Qvc::NorthWest:
        return translated(-1, -1);
    default:
        return *this;
    }
}

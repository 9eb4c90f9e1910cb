/*
 * Animates a picture flying from one square to another. setPath fixes the direction, pixel delta
 * and duration, restarts the timer and schedules the missile's removal from g_map; draw then
 * derives the offset from elapsed time, so no per-frame state is updated. The picture comes from a
 * missile type id or from an item, and the item wins when both are set. The item must be set
 * before setPath, because it changes the duration, and before setItemCount, which otherwise does
 * nothing.
 */
#include "client/world/Missile.h"

#include "client/world/Item.h"
#include "client/world/Map.h"
#include "client/world/ThingPool.h"
#include "client/world/ThingType.h"
#include "client/world/ThingTypeManager.h"
#include "client/world/WorldSeams.h"
#include "client/world/WorldTime.h"

#include "framework/core/EventDispatcher.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kMaxDistance = 300.0f;
constexpr float kItemFactor = 75.0f;
constexpr float kMinDuration = 50.0f;
constexpr float kMaxDuration = 30000.0f;

/// A pixel offset as an integer, 0 when the computation went astray.
int clampOffset(float value)
{
    // Tested before the clamp, which would let NaN through to an integer conversion that is
    // undefined for it.
    if (!std::isfinite(value))
        return 0;
    return int(std::clamp(value, -32768.0f, 32768.0f));
}

/// The pattern column and row of the picture that faces a direction.
std::pair<int, int> patternOf(Qvc::Direction direction)
{
    // The pictures form a 3 x 3 compass: columns run west to east, rows north to south. Any other
    // direction takes the middle one.
    switch (direction) {
    case Qvc::North:
        return {1, 0};
    case Qvc::East:
        return {2, 1};
    case Qvc::South:
        return {1, 2};
    case Qvc::West:
        return {0, 1};
    case Qvc::NorthEast:
        return {2, 0};
    case Qvc::SouthEast:
        return {2, 2};
    case Qvc::SouthWest:
        return {0, 2};
    case Qvc::NorthWest:
        return {0, 0};
    default:
        return {1, 1};
    }
}

} // namespace

Missile::Missile() : m_timer(world::clock()) {}

MissilePtr Missile::createPooled()
{
    return makePooled<Missile>();
}

void Missile::setId(uint32_t id)
{
    // Only the low 16 bits count, so 65541 becomes 5. Zero or an id beyond the loaded types
    // becomes 0, which draw skips unless an item is set.
    const uint32_t low = id & 0xFFFF;
    m_id = low != 0 && low < g_things.getThingTypes(ThingCategoryMissile).size() ? uint16_t(low) : 0;
}

const ThingTypePtr& Missile::getThingType() const
{
    if (m_item)
        return m_item->getThingType();
    return g_things.getThingType(m_id, ThingCategoryMissile);
}

ThingType* Missile::rawGetThingType() const
{
    if (m_item)
        return m_item->rawGetThingType();
    const auto& types = g_things.getThingTypes(ThingCategoryMissile);
    // An empty slot falls back to the null type, so draw can dereference the result.
    return m_id < types.size() && types[m_id] ? types[m_id].get() : g_things.getNullThingType().get();
}

void Missile::setItemId(uint32_t id)
{
    const uint32_t low = id & 0xFFFF;
    const bool valid = low != 0 && low < g_things.getThingTypes(ThingCategoryItem).size();
    // An invalid id still creates an item, with id 0, so the missile goes on taking the item
    // paths.
    m_item = Item::create(valid ? int(low) : 0);
}

void Missile::setItemCount(uint8_t count)
{
    if (m_item)
        m_item->setCount(count);
}

// Leaves the missile still at a position: the zero delta gives a zero offset at any time. Unlike a
// full setPath, it schedules no removal.
void Missile::resetFlight(const Position& position)
{
    m_position = position;
    m_delta = Point(0, 0);
    m_duration = kDefaultDuration;
    m_timer.restart();
}

void Missile::setPath(const Position& from, const Position& to)
{
    if (!from.isValid()) {
        resetFlight(Position(0, 0, 0));
        return;
    }
    if (!to.isValid()) {
        resetFlight(from);
        return;
    }

    m_direction = from.directionTo(to);
    m_position = from;

    const float dx = float(int(to.x) - int(from.x));
    const float dy = float(int(to.y) - int(from.y));
    float distance = std::sqrt(dx * dx + dy * dy);
    if (!std::isfinite(distance))
        distance = 0.0f;
    // Caps the distance used for the duration only; the delta below keeps its full length.
    distance = std::min(distance, kMaxDistance);

    const float factor = m_item ? kItemFactor : kDefaultDuration;
    // The square root makes long flights faster per square: an item takes 150 for 4 squares and
    // 300 for 16. A flight within one square gives 0 and falls back to the factor itself.
    float duration = std::sqrt(distance) * factor;
    if (!std::isfinite(duration) || duration <= 0.0f)
        duration = factor;
    m_duration = std::clamp(duration, kMinDuration, kMaxDuration);

    // A square is 32 pixels wide, so 3 squares east and 2 north give (96, -64).
    m_delta = Point(int(dx * 32.0f), int(dy * 32.0f));
    m_timer.restart();

    // The event holds its own reference, so the missile outlives any other owner until removeThing
    // has run.
    auto self = selfAs<Missile>();
    world::dispatcher().scheduleEvent([self] { g_map.removeThing(self); }, int(m_duration));
}

Point Missile::getFlightOffset(float scaleFactor) const
{
    if (!m_travel || !std::isfinite(m_duration) || m_duration <= 0.0f)
        return Point(0, 0);
    // Capped at 1 so that a missile whose removal comes late waits on its target instead of flying
    // past. The offset is cut to whole pixels before scaling: half of 96 is 48, drawn at 96 with
    // scale 2.
    const float ratio = std::clamp(float(m_timer.ticksElapsed()) / m_duration, 0.0f, 1.0f);
    return Point(clampOffset(float(int(float(m_delta.x) * ratio)) * scaleFactor),
                 clampOffset(float(int(float(m_delta.y) * ratio)) * scaleFactor));
}

void Missile::draw(const Point& dest, float scaleFactor, bool animate, LightView* lightView)
{
    if ((m_id == 0 && !m_item) || !animate)
        return;
    const Point target = dest + getFlightOffset(scaleFactor);
    if (m_item) {
        m_item->draw(target, scaleFactor, animate, lightView);
        return;
    }
    WorldPainter* painter = world::painter();
    if (!painter)
        return;
    WorldPainter::ThingDraw draw;
    draw.dest = target;
    draw.scaleFactor = scaleFactor;
    std::tie(draw.xPattern, draw.yPattern) = patternOf(m_direction);
    draw.lightView = lightView;
    painter->drawThingType(*rawGetThingType(), draw);
}

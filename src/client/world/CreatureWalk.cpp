// The walking half of Creature: step timing, the smooth and classic offset models, the walk
// animation, the walking tile and the drawn elevation.
#include "client/world/Creature.h"

#include "client/world/Map.h"
#include "client/world/ThingType.h"
#include "client/world/ThingTypeManager.h"
#include "client/world/Tile.h"

#include "framework/core/EventDispatcher.h"
#include "framework/lua/LuaObjectEvents.h"

#include <algorithm>
#include <cmath>

namespace {

/// The update timing divides a step into this many updates.
constexpr int kUpdatesPerStep = 32;
/// After a step ends the walking picture stays this long before it returns to standing.
constexpr int kWalkResetDelay = 50;
/// The longest a jump correction takes to fade, in ms.
constexpr int kCorrectionDuration = 100;

bool isDiagonal(Qvc::Direction direction)
{
    return direction == Qvc::NorthEast || direction == Qvc::SouthEast || direction == Qvc::SouthWest ||
           direction == Qvc::NorthWest;
}

/// Step duration at a speed, without the diagonal factor: single precision, truncated.
int plainStepDuration(int speed)
{
    // Each point of speed takes one percent off the base duration: speed 0 gives the full base, 50
    // gives half. Speed 100 gives 0 and higher speeds go negative, so callers must apply a minimum
    // of 1.
    const float duration =
        float(Creature::kBaseStepDuration) - (float(speed) / 100.0f) * float(Creature::kBaseStepDuration);
    return static_cast<int>(duration);
}

/// The classic model's pixel clock: the plain duration, at least 1, plus 10 ms.
int classicStepDuration(int speed)
{
    return std::max(1, plainStepDuration(speed)) + 10;
}

/// The unit vector of a direction in screen axes (x east, y south); zero for none.
PointF directionVector(Qvc::Direction direction)
{
    float x = 0, y = 0;
    switch (direction) {
    case Qvc::East:
        x = 1;
        break;
    case Qvc::West:
        x = -1;
        break;
    case Qvc::North:
        y = -1;
        break;
    case Qvc::South:
        y = 1;
        break;
    case Qvc::NorthEast:
        x = 1, y = -1;
        break;
    case Qvc::SouthEast:
        x = 1, y = 1;
        break;
    case Qvc::SouthWest:
        x = -1, y = 1;
        break;
    case Qvc::NorthWest:
        x = -1, y = -1;
        break;
    default:
        break;
    }
    return {x, y};
}

int tileElevation(const TilePtr& tile)
{
    // No tile counts as elevation 0, which lets getDrawElevation() blend towards a square that is
    // absent from the map.
    if (!tile)
        return 0;
    tile->updateElevationCache();
    return tile->getTopElevation();
}

} // namespace

int Creature::getStepDuration(bool ignoreDiagonal) const
{
    int duration = plainStepDuration(m_speed);
    // The factor depends on the last step's direction, so walk() must store that direction before
    // asking for a duration. The result is truncated: a plain 201 ms becomes 422 ms on a diagonal.
    if (!ignoreDiagonal && isDiagonal(m_lastStepDirection))
        duration = static_cast<int>(duration * 2.1);
    return std::max(duration, 1);
}

int Creature::getWalkStepDuration() const
{
    // While a step has a stored duration that one is used, so progress is measured against the
    // value the step was started or rescaled with.
    return m_stepDuration > 0 ? m_stepDuration : getStepDuration(false);
}

int Creature::getVisualStepDuration() const
{
    // The classic model times its animation by the plain duration, without the diagonal factor.
    if (!s_smoothWalk)
        return std::max(1, plainStepDuration(m_speed));
    return m_visualStepDuration > 0 ? m_visualStepDuration : getStepDuration(false);
}

float Creature::getWalkTicksElapsed() const
{
    return float(walkElapsedMicros()) / 1000.0f;
}

float Creature::getStepProgress() const
{
    const int duration = getWalkStepDuration();
    if (duration <= 0)
        return 1.0f;
    return std::clamp(getWalkTicksElapsed() / float(duration), 0.0f, 1.0f);
}

float Creature::getStepTicksLeft() const
{
    return std::max(0.0f, float(getWalkStepDuration()) - getWalkTicksElapsed());
}

float Creature::getVisualProgress() const
{
    // A creature at rest counts as having finished its step, which stands for no remaining offset.
    if (!m_walking || m_visualStepDuration <= 0)
        return 1.0f;
    return std::clamp(getWalkTicksElapsed() / float(m_visualStepDuration), 0.0f, 1.0f);
}

void Creature::updateVisualStepDuration()
{
    m_visualStepDuration = std::max(m_stepDuration, 1);
    // The drawn step may last longer than the real one. With a minimum of 150 ms, a straight 100
    // ms step is drawn over 150 ms, so it ends with a third of the way still undrawn; the position
    // correction started in terminateWalk() then fades that remainder out.
    if (s_minVisualStepDuration > 0) {
        int minimum = s_minVisualStepDuration;
        if (isDiagonal(m_lastStepDirection))
            minimum = static_cast<int>(minimum * 2.1);
        m_visualStepDuration = std::max(m_visualStepDuration, minimum);
    }
}

void Creature::walk(const Position& oldPos, const Position& newPos)
{
    if (oldPos == newPos)
        return;

    const Qvc::Direction direction = oldPos.directionTo(newPos);
    m_lastStepDirection = m_direction = m_walkDirection = direction;
    m_lastStepFrom = oldPos;
    m_lastStepTo = newPos;
    m_walking = true;
    m_walkTimer.restart();

    // A step that begins in the frame that ended the previous one carries its overshoot, so steps
    // join without a pause.
    const int64_t now = clock().micros();
    m_walkTicksOffset = 0;
    // The equality holds only while the clock still returns the value terminateWalk() saw. The
    // carry is limited to the time since the previous frame: with a step that ended at 1,003,000
    // µs, a previous frame at 994,000 and now at 1,010,000, the new step starts 7,000 µs in.
    if (m_stepTerminatedTicks == now) {
        m_stepTerminatedTicks = -1;
        const int64_t start = std::max(m_stepEndTicks, clock().previousMicros());
        if (now - start > 0)
            m_walkTicksOffset = now - start;
    }

    m_walkedPixels = 0;
    // A pending reset would drop the creature to its standing picture in the middle of this step.
    // Cancelling it also keeps the animation counter running across joined steps.
    if (m_walkResetEvent) {
        m_walkResetEvent->cancel();
        m_walkResetEvent = nullptr;
    }

    m_stepDuration = getStepDuration(false);
    updateVisualStepDuration();
    // Must run before nextWalkUpdate(), because m_walkOffset and m_visualPosition still describe
    // the last drawn place here and the update overwrites both. It also needs the visual duration
    // set just above, which limits how long the fade lasts.
    startPositionCorrection(getWalkOffsetAt(0));
    nextWalkUpdate();
}

void Creature::stopWalk()
{
    if (m_walking)
        terminateWalk();
}

Position Creature::getPrewalkingPosition(bool) const
{
    return getPosition();
}

void Creature::nextWalkUpdate()
{
    // walk() and setSpeed() call this directly while an update may be pending; cancelling that one
    // keeps a single chain per creature.
    if (m_walkUpdateEvent) {
        m_walkUpdateEvent->cancel();
        m_walkUpdateEvent = nullptr;
    }

    updateWalk();
    // updateWalk() may have ended the step, and then nothing more is scheduled.
    if (!m_walking)
        return;

    const int duration = getWalkStepDuration();
    // A 500 ms step updates every 15 ms. Near the end the wait shrinks to the time left, so with
    // 6.4 ms to go it is 6 ms, and it never falls below 1.
    int interval = std::max(duration / kUpdatesPerStep, 1);
    const float left = float(duration) - getWalkTicksElapsed();
    if (left > 0)
        interval = std::max(1, std::min(interval, static_cast<int>(left)));

    auto self = selfAs<Creature>();
    m_walkUpdateEvent = dispatcher().scheduleEvent(
        [self] {
            // The event is already running, so its handle is dropped before nextWalkUpdate() could
            // try to cancel it.
            self->m_walkUpdateEvent = nullptr;
            self->nextWalkUpdate();
        },
        interval);
}

void Creature::updateWalk()
{
    if (s_smoothWalk) {
        // The offset comes first because refreshWalkingTile() picks the square from the rounded
        // offset.
        updateVisualWalkOffset();
        m_walkedPixels = std::min(static_cast<int>(getVisualProgress() * kStepPixels), kStepPixels);
        updateWalkAnimation(static_cast<uint8_t>(m_walkedPixels));
        refreshWalkingTile();
        // The end is judged by the real step duration, not the drawn one. The local player's step
        // is not ended here; its progress stays clamped at 1 until stopWalk() or another walk().
        if (!isLocalPlayer() && m_walking && getWalkTicksElapsed() >= float(m_stepDuration))
            terminateWalk();
        return;
    }

    const double pixelTime = classicStepDuration(m_speed) * (1.0 / kStepPixels);
    const int64_t elapsedMillis = m_walkTimer.ticksElapsed() / 1000;
    const int pixels = std::min(static_cast<int>(double(elapsedMillis) / pixelTime), kStepPixels);
    // The count never drops within a step, so a slower pace or rounding cannot pull the picture
    // backwards.
    m_walkedPixels = std::max(m_walkedPixels, pixels);
    updateWalkAnimation(static_cast<uint8_t>(m_walkedPixels));
    updateWalkOffset(static_cast<uint8_t>(m_walkedPixels));
    refreshWalkingTile();
    // Pixels run on the plain duration plus 10 ms, but the end uses the diagonal factor. On a
    // diagonal with a plain duration of 200 ms the pixels are done after 210 ms and the step ends
    // at 420 ms.
    if (!isLocalPlayer() && m_walking && elapsedMillis >= getStepDuration(false))
        terminateWalk();
}

void Creature::updateWalkOffset(uint8_t pixels)
{
    // The creature's position is already the destination, so the offset points back to where it
    // came from and shrinks to zero. After 10 pixels of a step east, x is -(kStepPixels - 10).
    const int remaining = kStepPixels - pixels;
    int x = 0, y = 0;
    switch (m_walkDirection) {
    case Qvc::North:
        y = remaining;
        break;
    case Qvc::South:
        y = -remaining;
        break;
    case Qvc::East:
        x = -remaining;
        break;
    case Qvc::West:
        x = remaining;
        break;
    case Qvc::NorthEast:
        x = -remaining, y = remaining;
        break;
    case Qvc::SouthEast:
        x = -remaining, y = -remaining;
        break;
    case Qvc::SouthWest:
        x = remaining, y = -remaining;
        break;
    case Qvc::NorthWest:
        x = remaining, y = remaining;
        break;
    default:
        break;
    }
    m_walkOffsetRounded = {x, y};
    m_walkOffset = {float(x), float(y)};
    m_visualPosition = getPrewalkingPosition();
}

PointF Creature::getWalkOffsetAt(float progress) const
{
    // The creature arrives from the square behind it: the offset points back along the step.
    const PointF back = directionVector(m_walkDirection) * -1.0f;
    const float remaining = kStepPixels - kStepPixels * progress;
    return {back.x * remaining, back.y * remaining};
}

void Creature::updateVisualWalkOffset()
{
    if (!s_smoothWalk)
        return;

    PointF offset = m_walking ? getWalkOffsetAt(getVisualProgress()) : PointF();
    // The correction fades linearly on top of the step's own offset: 8 pixels over 100 ms still
    // add 6 after 25 ms. Once the time is up it is cleared, so later frames skip this.
    if (m_correctionDuration >= 1) {
        const float fraction = float(m_correctionTimer.ticksElapsed()) / 1000.0f / float(m_correctionDuration);
        if (fraction >= 1.0f) {
            m_correctionOffset = {};
            m_correctionDuration = 0;
        } else {
            offset += m_correctionOffset * (1.0f - fraction);
        }
    }
    m_walkOffset = offset;
    // At rest (most creatures, every frame) there is nothing to round.
    m_walkOffsetRounded = offset.x == 0.0f && offset.y == 0.0f
                              ? Point()
                              : Point(static_cast<int>(std::lround(offset.x)), static_cast<int>(std::lround(offset.y)));
    m_visualPosition = getPrewalkingPosition();
}

void Creature::startPositionCorrection(const PointF& current)
{
    m_correctionOffset = {};
    m_correctionDuration = 0;
    if (!s_smoothWalk)
        return;

    const Position target = getPrewalkingPosition();
    const Position& drawn = m_visualPosition;
    // A jump to another floor, by more than two squares, or from or to an invalid position is not
    // smoothed; the creature appears at its new place at once.
    if (!drawn.isValid() || !target.isValid() || drawn.z != target.z || std::abs(drawn.x - target.x) > 2 ||
        std::abs(drawn.y - target.y) > 2) {
        clearPositionCorrection();
        return;
    }

    // The jump the eye would see between the last drawn place and the new one.
    float gx = float(drawn.x - target.x) * kStepPixels + m_walkOffset.x - current.x;
    // Both axes subtract the new drawn place from the old one. At the start of a step east from x
    // 100 to 101, a creature that was at rest gives -kStepPixels + 0 + kStepPixels = 0, so a
    // normal step needs no correction.
    float gy = float(drawn.y - target.y) * kStepPixels + m_walkOffset.y - current.y;

    // During a step only the part of the gap along the walking direction is kept, so the fade
    // cannot push the creature sideways off its path.
    if (m_walking) {
        PointF along = directionVector(m_walkDirection);
        // Diagonal vectors are (±1, ±1), about 1.41 long. Without this division a gap of (10, 10)
        // would project to 20 and come back as (20, 20); with it the result is (10, 10) again.
        const float length = std::sqrt(along.x * along.x + along.y * along.y);
        if (length > 0)
            along = {along.x / length, along.y / length};
        const float projected = gx * along.x + gy * along.y;
        gx = projected * along.x;
        gy = projected * along.y;
    }

    const float largest = std::max(std::abs(gx), std::abs(gy));
    // Both axes shrink by the same factor to keep the direction: a gap of two squares by one
    // becomes one square by half.
    if (largest > kStepPixels) {
        gx *= kStepPixels / largest;
        gy *= kStepPixels / largest;
    }
    if (std::abs(gx) < 0.5f && std::abs(gy) < 0.5f)
        return;

    m_correctionOffset = {gx, gy};
    // During a step the fade is no longer than the drawn step.
    m_correctionDuration = m_walking ? std::min(kCorrectionDuration, m_visualStepDuration) : kCorrectionDuration;
    m_correctionTimer.restart();
}

void Creature::clearPositionCorrection()
{
    m_walkOffsetRounded = {};
    m_walkOffset = {};
    m_correctionOffset = {};
    m_correctionDuration = 0;
    m_visualPosition = Position();
}

void Creature::updateWalkAnimation(uint8_t pixels)
{
    if (m_outfit.getCategory() != ThingCategoryCreature)
        return;

    const int duration = getVisualStepDuration();
    const ThingType* type = rawGetThingType();
    const AnimatorPtr animator = type->getAnimator(FrameGroupMoving);
    const int phases = animator ? animator->getAnimationPhases() : type->getAnimationPhases(FrameGroupMoving);
    int lastPhase = phases - 1;

    // The phases after the first share the step: 9 phases and 300 ms give 320 / 8 = 40, then 50
    // with the extra 10.
    int interval = lastPhase > 0 ? (duration + 20) / lastPhase : duration;
    interval = static_cast<uint16_t>(interval + 10);
    if (interval < 20)
        interval = 20;

    if (m_outfit.getMount() != 0) {
        const int mountPhases =
            g_things.getThingType(static_cast<uint16_t>(m_outfit.getMount()), ThingCategoryCreature)
                ->getAnimationPhases(FrameGroupMoving);
        // The outfit and its mount share one phase number, so the shorter animation sets the
        // cycle: 9 outfit phases with 4 mount phases count from 0 to 3. The interval above keeps
        // the outfit's own pace.
        if (mountPhases <= lastPhase)
            lastPhase = mountPhases - 1;
    }

    // A mount without pictures leaves no phase to count through (and nothing to divide by).
    if (lastPhase <= 0) {
        m_walkAnimationPhase = 0;
    } else {
        const int64_t now = clock().millis();
        // With an interval of 50 and the last change at 1000, a change made at 1060 is recorded as
        // 1050, so the delay is made up by the next one. At 1080 the gap exceeds 75 and the count
        // restarts from 1080.
        const int64_t next = m_lastAnimationStepTime + interval;
        if (now >= next && pixels < kStepPixels) {
            ++m_walkAnimationCounter;
            m_walkAnimationPhase = m_walkAnimationCounter % (lastPhase + 1);
            // Keep the cadence unless the animation fell far behind.
            m_lastAnimationStepTime = double(now - m_lastAnimationStepTime) > 1.5 * interval ? now : next;
            return;
        }
        if (m_walkAnimationPhase == 0 && pixels < kStepPixels) {
            m_walkAnimationPhase = m_walkAnimationCounter % (lastPhase + 1);
            return;
        }
    }

    // Reached on each update once the pixels are complete, so the check keeps a single reset
    // pending.
    if (pixels == kStepPixels && !m_walkResetEvent)
        scheduleWalkReset();
}

// Callers check m_walkResetEvent first. Overwriting a live handle would leave an event behind that
// walk() can no longer cancel.
void Creature::scheduleWalkReset()
{
    auto self = selfAs<Creature>();
    m_walkResetEvent = dispatcher().scheduleEvent(
        [self] {
            self->m_walkAnimationCounter = 0;
            self->m_walkAnimationPhase = 0;
            self->m_walkResetEvent = nullptr;
        },
        kWalkResetDelay);
}

void Creature::terminateWalk()
{
    if (m_walkUpdateEvent) {
        m_walkUpdateEvent->cancel();
        m_walkUpdateEvent = nullptr;
    }

    if (const TilePtr walkingTile = m_walkingTile.lock())
        walkingTile->removeWalkingCreature(selfAs<Creature>());
    m_walkingTile.reset();

    m_stepTerminatedTicks = -1;
    if (s_smoothWalk && m_walking) {
        const int64_t now = clock().micros();
        const int64_t overshoot = walkElapsedMicros() - int64_t(m_stepDuration) * 1000;
        // A 200 ms step noticed after 207,000 µs has its end set back by 7,000 µs, for walk() to
        // carry over. A step stopped early has a negative overshoot and leaves the mark at -1, so
        // the next one starts from zero.
        if (overshoot >= 0) {
            m_stepEndTicks = now - overshoot;
            m_stepTerminatedTicks = now;
        }
    }

    // Cleared before the correction starts, so the gap is not reduced to the walking direction and
    // may fade over the full correction time.
    m_walking = false;
    m_walkedPixels = 0;
    m_walkTicksOffset = 0;
    m_visualStepDuration = 0;

    if (s_smoothWalk) {
        // The creature now rests on its square, so the target offset is zero and whatever was
        // still undrawn becomes the correction.
        startPositionCorrection({0, 0});
    } else {
        m_walkOffsetRounded = {};
        m_walkOffset = {};
    }

    if (!m_walkResetEvent)
        scheduleWalkReset();
}

void Creature::refreshWalkingTile()
{
    // The correction can push the offset past one square; the clamp limits it to that.
    const int x = std::clamp(m_walkOffsetRounded.x, -kStepPixels, kStepPixels);
    const int y = std::clamp(m_walkOffsetRounded.y, -kStepPixels, kStepPixels);
    const int referenceX = x + 63 - getDisplacementX();
    const int referenceY = y + 63 - getDisplacementY();

    TilePtr tile;
    const Position base = getPrewalkingPosition();
    bool found = false;
    for (int xi = -1; xi <= 1 && !found; ++xi) {
        for (int yi = -1; yi <= 1 && !found; ++yi) {
            // The three-by-three grid of squares starts one square up and left of the creature's
            // position, so a reference point in the middle cell means its own square. A point
            // outside the grid leaves tile null, and the creature is taken off its previous
            // walking tile.
            const int left = (xi + 1) * kStepPixels;
            const int top = (yi + 1) * kStepPixels;
            if (referenceX >= left && referenceX <= left + kStepPixels - 1 && referenceY >= top &&
                referenceY <= top + kStepPixels - 1) {
                // Set even when no tile results, since the cells do not overlap and no other can
                // match.
                found = true;
                // A creature that is not on the map has no square to be drawn on.
                const Position square = base.translated(xi, yi);
                if (base.isValid() && square.isMapPosition())
                    tile = g_map.getOrCreateTile(square);
            }
        }
    }

    const TilePtr previous = m_walkingTile.lock();
    // Most of the work is skipped unless the creature has crossed into another square.
    if (tile == previous)
        return;

    auto self = selfAs<Creature>();
    // Leaves the old tile before joining the new one, so it is not registered as walking on both.
    if (previous)
        previous->removeWalkingCreature(self);
    if (tile) {
        tile->addWalkingCreature(self);
        if (tile->isEmpty())
            g_map.notifyTileUpdate(tile->getPosition(), true);
    }
    m_walkingTile = tile;
}

int Creature::getDrawElevation() const
{
    if (m_walking) {
        if (s_smoothWalk) {
            // The height slides between the two squares with the drawn progress: from 8 to 24, a
            // quarter of the way gives 12. An absent tile counts as 0 here.
            const int from = tileElevation(g_map.getTile(m_lastStepFrom));
            const int to = tileElevation(g_map.getTile(m_lastStepTo));
            return static_cast<int>(std::lround(getVisualProgress() * float(to - from) + float(from)));
        }
        const TilePtr fromTile = g_map.getTile(m_lastStepFrom);
        const TilePtr toTile = g_map.getTile(m_lastStepTo);
        // The classic model blends only when both tiles exist and otherwise takes the height of
        // the walking tile. With 16 pixels walked, going from 8 to 24 gives 16.
        if (fromTile && toTile) {
            const int from = tileElevation(fromTile);
            const int to = tileElevation(toTile);
            return static_cast<int>(std::lround(double(to - from) * m_walkedPixels / 32.0 + from));
        }
        return tileElevation(m_walkingTile.lock());
    }
    return tileElevation(getTile());
}

Point Creature::getDrawOffset(float scale) const
{
    const int elevation = getDrawElevation();
    // Elevation moves the picture up and left by the same amount. At scale 2, elevation 8 and a
    // walk offset of (10, 0) give a lift of 16 and a result of (4, -16).
    const int lift = static_cast<int>(float(elevation) * scale);
    return {static_cast<int>(std::lround(scale * m_walkOffset.x)) - lift,
            static_cast<int>(std::lround(scale * m_walkOffset.y)) - lift};
}

void Creature::setSpeed(int16_t speed)
{
    const int16_t old = m_speed;
    if (speed == old)
        return;
    m_speed = speed;

    if (m_walking) {
        if (s_smoothWalk) {
            // Keep the same fraction of the step done, at the new pace.
            const int oldDuration = getWalkStepDuration();
            const int64_t elapsed = std::clamp<int64_t>(walkElapsedMicros(), 0, int64_t(oldDuration) * 1000);
            // Brings the drawn offset up to date under the old durations, so the correction below
            // compares the place at the old pace with the place at the new one.
            updateVisualWalkOffset();
            m_stepDuration = getStepDuration(false);
            updateVisualStepDuration();
            m_walkTimer.restart();
            // Scales the elapsed time by the ratio of the durations, rounding by adding half the
            // divisor: 100,000 µs of a 400 ms step become 50,000 µs of a 200 ms one. The divisor
            // is at least 1, because getWalkStepDuration() never returns less.
            m_walkTicksOffset = (int64_t(m_stepDuration) * elapsed + oldDuration / 2) / oldDuration;
            startPositionCorrection(getWalkOffsetAt(getVisualProgress()));
        } else {
            const int oldPace = classicStepDuration(old);
            const int newPace = classicStepDuration(speed);
            const int64_t elapsed = m_walkTimer.ticksElapsed();
            // Time is rescaled only while the pixels are still moving: 105,000 µs at a pace of 210
            // become 55,000 at 110.
            if (elapsed < int64_t(oldPace) * 1000)
                m_walkTimer.adjust(elapsed * newPace / oldPace);
            m_stepDuration = getStepDuration(false);
        }
        // The pending update was timed for the old duration, so it is replaced at once; this may
        // already end the step.
        nextWalkUpdate();
    }

    // Called last, so a script sees the step already adjusted. It receives the new speed first,
    // then the old, and is not called when the speed is unchanged.
    callLuaField<void>("onSpeedChange", speed, old);
}

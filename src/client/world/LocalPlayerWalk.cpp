// The walking half of LocalPlayer: steps walked ahead of the server and their confirmation or
// cancel, the server's steps, the walk lock, and the auto-walk's path searches, pieces and retries.
#include "client/world/LocalPlayer.h"

#include "client/world/Map.h"
#include "client/world/WorldHooks.h"
#include "client/world/WorldLuaValues.h"

#include "framework/core/Clock.h"
#include "framework/core/EventDispatcher.h"
#include "framework/lua/LuaObjectEvents.h"

#include <algorithm>
#include <cstdlib>

namespace {

/// The server takes at most this many steps in one auto-walk; longer paths go in pieces.
constexpr size_t kMaxAutoWalkSteps = 127;
/// A new auto-walk locks single steps this long, so that a held key does not race it.
constexpr int kAutoWalkLock = 200;
/// How long after the server's step ends the player still counts as walking on its order, in ms.
constexpr int kServerWalkEndDelay = 100;
/// The first retry of a refused auto-walk, in ms; failed searches then wait 100 ms longer each time.
constexpr int kFirstRetryDelay = 200;
/// The retries counted so far after which a refusal or a failed search ends the auto-walk: a refused
/// auto-walk is searched again four times at most.
constexpr int kMaxAutoWalkRetries = 3;

void cancelEvent(const ScheduledEventPtr& event)
{
    if (event)
        event->cancel();
}

/// The offset of a step `distance` pixels ahead of the square, along the direction.
PointF forwardOffset(Qvc::Direction direction, float distance)
{
    const Position step = Position(0, 0, 0).translatedToDirection(direction);
    return {float(step.x) * distance, float(step.y) * distance};
}

} // namespace

Position LocalPlayer::getPrewalkingPosition(bool last) const
{
    if (!m_preWalkPositions.empty() && (last || m_preWalkPositions.size() >= 2))
        return last ? m_preWalkPositions.back() : m_preWalkPositions[m_preWalkPositions.size() - 2];
    return getPosition();
}

bool LocalPlayer::canWalk(Qvc::Direction, bool ignoreLock) const
{
    if (isWalkLocked() && !ignoreLock)
        return false;
    if (m_speed == 0 || isPreWalking())
        return false;
    return !m_walking || isAutoWalking() || m_serverWalking;
}

void LocalPlayer::preWalk(Qvc::Direction direction)
{
    const Position start = m_preWalkPositions.empty() ? getPosition() : m_preWalkPositions.back();
    const Position target = start.translatedToDirection(direction);
    cancelEvent(m_serverWalkEndEvent);
    m_preWalkPositions.push_back(target);
    if (m_preWalkPositions.size() > 1)
        requestVisibleTilesCacheUpdate();
    Creature::walk(start, target);
}

void LocalPlayer::walk(const Position& oldPos, const Position& newPos)
{
    m_autoWalkRetries = 0;
    if (isPreWalking()) {
        const auto confirmed = std::find(m_preWalkPositions.begin(), m_preWalkPositions.end(), newPos);
        if (confirmed != m_preWalkPositions.end()) {
            m_preWalkPositions.erase(m_preWalkPositions.begin(), confirmed + 1);
            // The step is already shown; the last confirmation lets it end.
            if (!isPreWalking())
                updateWalk();
            return;
        }
        m_preWalkPositions.clear();
    }
    m_serverWalking = true;
    cancelEvent(m_serverWalkEndEvent);
    Creature::walk(oldPos, newPos);
}

void LocalPlayer::updateWalk()
{
    if (!m_walking)
        return;
    Creature::updateWalk();
    if (m_walking && getWalkTicksElapsed() >= float(getWalkStepDuration()) && !isPreWalking())
        terminateWalk();
}

void LocalPlayer::terminateWalk()
{
    Creature::terminateWalk();
    m_preWalkPositions.clear();
    m_walking = false;
    // The correction was measured while squares were still walked ahead; measure it again.
    if (isSmoothWalk())
        startPositionCorrection({0, 0});

    if (m_serverWalking) {
        cancelEvent(m_serverWalkEndEvent);
        auto self = selfAs<LocalPlayer>();
        m_serverWalkEndEvent =
            dispatcher().scheduleEvent([self] { self->m_serverWalking = false; }, kServerWalkEndDelay);
    }
    callLuaField<void>("onWalkFinish");
}

void LocalPlayer::stopWalk()
{
    Creature::stopWalk();
    m_preWalkPositions.clear();
}

PointF LocalPlayer::getWalkOffsetAt(float progress) const
{
    // Walking ahead, the player stands on the square it left and is drawn moving toward the next.
    if (isPreWalking())
        return forwardOffset(m_walkDirection, float(kStepPixels) * progress);
    return Creature::getWalkOffsetAt(progress);
}

void LocalPlayer::updateWalkOffset(uint8_t pixels)
{
    if (!isPreWalking()) {
        Creature::updateWalkOffset(pixels);
        return;
    }
    const PointF offset = forwardOffset(m_walkDirection, float(pixels));
    m_walkOffsetRounded = {int(offset.x), int(offset.y)};
    m_walkOffset = offset;
    m_visualPosition = getPrewalkingPosition(false);
}

void LocalPlayer::cancelWalk(Qvc::Direction direction)
{
    const bool hadPreWalked = isPreWalking();
    m_preWalkPositions.clear();
    requestVisibleTilesCacheUpdate();
    if (hadPreWalked)
        stopWalk();
    if (retryAutoWalk())
        return;
    callLuaField<void>("onCancelWalk", direction);
}

bool LocalPlayer::retryAutoWalk()
{
    if (!isAutoWalking())
        return false;
    if (const WorldHooks* hooks = worldHooks())
        hooks->stopPlayerAction();
    if (m_autoWalkRetries > kMaxAutoWalkRetries) {
        m_autoWalkDestination = Position();
        return false;
    }

    cancelEvent(m_autoWalkEvent);
    auto self = selfAs<LocalPlayer>();
    const Position destination = m_autoWalkDestination;
    m_autoWalkEvent = dispatcher().scheduleEvent(
        [self, destination] { self->autoWalk(destination, self->m_autoWalkFlag, true); }, kFirstRetryDelay);
    ++m_autoWalkRetries;
    return true;
}

bool LocalPlayer::autoWalk(const Position& destination, bool flag, bool retry)
{
    const WorldHooks* hooks = worldHooks();
    if (hooks && hooks->isSpectating())
        return false;

    // A copy: the destination may be this player's own field.
    const Position goal = destination;
    m_autoWalkDestination = Position();
    m_lastAutoWalkPosition = Position();
    m_autoWalkFlag = flag;
    cancelEvent(m_autoWalkEvent);
    if (!retry)
        m_autoWalkRetries = 0;

    const Position start = getPrewalkingPosition(false);
    if (start == goal)
        return true;

    m_autoWalkDestination = goal;
    if (hooks) {
        auto self = selfAs<LocalPlayer>();
        hooks->findPathAsync(start, goal, [self, flag, retry](const PathFindResultPtr& result) {
            self->onAutoWalkPath(result, flag, retry);
        });
    }
    if (!retry)
        lockWalk(kAutoWalkLock);
    return true;
}

void LocalPlayer::onAutoWalkPath(const PathFindResultPtr& result, bool flag, bool retry)
{
    // Off the map (the game ended meanwhile) no square of the path can be placed.
    if (!result || !getPosition().isValid())
        return;
    // A newer request replaced this one, or the walk was stopped.
    if (result->destination != m_autoWalkDestination)
        return;

    if (result->status != Qvc::PathFindResultOk) {
        if (m_autoWalkRetries > 0 && m_autoWalkRetries <= kMaxAutoWalkRetries) {
            cancelEvent(m_autoWalkEvent);
            auto self = selfAs<LocalPlayer>();
            const Position destination = result->destination;
            m_autoWalkEvent = dispatcher().scheduleEvent(
                [self, destination, flag, retry] { self->autoWalk(destination, flag, retry); },
                (m_autoWalkRetries + 2) * 100);
            ++m_autoWalkRetries;
            return;
        }
        failAutoWalk(result->status);
        return;
    }

    std::vector<Qvc::Direction> path = result->path;
    if (path.size() > kMaxAutoWalkSteps)
        path.resize(kMaxAutoWalkSteps);
    if (path.empty()) {
        failAutoWalk(Qvc::PathFindResultOk);
        return;
    }

    // Where this piece of the path ends; short of the destination the next piece starts there.
    Position end = getPrewalkingPosition(false);
    for (const Qvc::Direction direction : path) {
        const Position next = end.translatedToDirection(direction);
        if (!next.isValid())
            break;
        end = next;
    }
    if (end != m_autoWalkDestination)
        m_lastAutoWalkPosition = end;

    if (const WorldHooks* hooks = worldHooks())
        hooks->autoWalk(path, result->start, m_autoWalkDestination, flag);
}

void LocalPlayer::failAutoWalk(Qvc::PathFindResult status)
{
    m_autoWalkDestination = Position();
    m_autoWalkFlag = false;
    callLuaField<void>("onAutoWalkFail", status);
}

void LocalPlayer::stopAutoWalk()
{
    m_autoWalkDestination = Position();
    m_lastAutoWalkPosition = Position();
    m_autoWalkFlag = false;
    cancelEvent(m_autoWalkEvent);
    m_autoWalkEvent = nullptr;
}

void LocalPlayer::onPositionChange(const Position& newPos, const Position& oldPos)
{
    Creature::onPositionChange(newPos, oldPos);
    if (newPos == m_autoWalkDestination) {
        stopAutoWalk();
        return;
    }
    if (isAutoWalking() && newPos == m_lastAutoWalkPosition)
        autoWalk(m_autoWalkDestination, false, false);
}

void LocalPlayer::lockWalk(int millis)
{
    // Both sides are compared as 32-bit values, as the lock always has been.
    const int32_t current = static_cast<int32_t>(m_walkLockExpiration);
    const int32_t until = static_cast<int32_t>(static_cast<uint32_t>(clock().millis()) + static_cast<uint32_t>(millis));
    m_walkLockExpiration = std::max(current, until);
}

bool LocalPlayer::isWalkLocked() const
{
    return m_walkLockExpiration != 0 && clock().millis() < m_walkLockExpiration;
}

bool LocalPlayer::hasSight(const Position& pos) const
{
    const Position& here = getPosition();
    const AwareRange& range = g_map.getAwareRange();
    return std::abs(here.x - pos.x) <= range.left - 1 && std::abs(here.y - pos.y) <= range.top - 1 && here.z == pos.z;
}

void LocalPlayer::requestVisibleTilesCacheUpdate()
{
    if (const MapViewSinkPtr& view = g_map.getMapView())
        view->requestVisibleTilesCacheUpdate();
}

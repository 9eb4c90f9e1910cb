/*
 * Holds what the server reports about a creature, raises Lua events when it changes, and decides
 * what leaving and entering a square means. onDisappear notes the square and queues
 * raiseDisappear; an onAppear that comes first cancels it and treats the change as a step or a
 * teleport, while one that comes later brings a removed creature back. Tint fades and progress
 * bars are chains of scheduled events, where each step plans the next and a new call cancels the
 * pending one. Setters store the new value before raising its event, so a handler that asks for it
 * gets the new one.
 */
#include "client/world/Creature.h"

#include "client/world/Map.h"
#include "client/world/ThingType.h"
#include "client/world/ThingTypeManager.h"
#include "client/world/Tile.h"
#include "client/world/WorldHooks.h"
#include "client/world/WorldLuaValues.h"
#include "client/world/WorldSeams.h"
#include "client/world/WorldTime.h"

#include "framework/core/EventDispatcher.h"
#include "framework/lua/LuaObjectEvents.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

namespace {

// A bound belongs to the band below it: 93 gives the first colour, 92 the second, and 3 or less
// the last.
Color healthColorOf(uint8_t percent)
{
    if (percent > 92)
        return Color(0, 188, 0);
    if (percent > 60)
        return Color(80, 161, 80);
    if (percent > 30)
        return Color(161, 161, 0);
    if (percent > 8)
        return Color(191, 10, 10);
    if (percent > 3)
        return Color(145, 15, 15);
    return Color(44, 15, 15);
}

/// The look type ids the manager holds for a category; none for a category it does not know.
size_t thingTypeCount(ThingCategory category)
{
    if (category >= ThingLastCategory)
        return 0;
    return g_things.getThingTypes(category).size();
}

} // namespace

void Creature::setTimeSource(const Clock* clock, EventDispatcher* dispatcher)
{
    world::setTimeSource(clock, dispatcher);
}

// The timers are built from m_clock, so it has to stay declared before them: members are
// initialised in declaration order. A creature keeps the clock and dispatcher it was created with.
Creature::Creature()
    : m_clock(&world::clock()), m_dispatcher(&world::dispatcher()), m_outfitColorTimer(*m_clock),
      m_progressBarTimer(*m_clock), m_walkTimer(*m_clock), m_correctionTimer(*m_clock)
{}

Creature::~Creature() = default;

const ThingTypePtr& Creature::getThingType() const
{
    return g_things.getThingType(static_cast<uint16_t>(m_outfit.getId()), ThingCategoryCreature);
}

ThingType* Creature::rawGetThingType() const
{
    // Type 0 and negative types are accepted outfits, and a new thing-type file may hold fewer
    // types than the one the outfit was checked against: stay inside the table.
    const auto& types = g_things.getThingTypes(ThingCategoryCreature);
    // The cast turns a negative type into a high id, -1 into 65535, which the bound check sends to
    // the null type when the table is shorter than that.
    const auto id = static_cast<uint16_t>(m_outfit.getId());
    if (id < types.size() && types[id])
        return types[id].get();
    return g_things.getNullThingType().get();
}

void Creature::draw(const Point& dest, float scaleFactor, bool animate, LightView* lightView)
{
    WorldPainter* painter = world::painter();
    if (!painter)
        return;
    // Held: what the drawing reaches may let go of the creature.
    const auto held = weak_from_this().lock();
    painter->drawCreature(*this, dest, scaleFactor, animate, lightView);
}

// Takes the largest picture among the worn rows and the wings, then adds the companion's 32 pixels
// on top.
int Creature::getExactSize(int, int, int, int, int, FrameGroupType)
{
    const ThingType& type = *rawGetThingType();
    const auto group = FrameGroupType(m_frameGroup);
    // The mounted pictures are the second z pattern; a look without one measures nothing mounted.
    const int zPattern = m_outfit.getMount() != 0 ? 1 : 0;
    const auto addons = uint32_t(m_outfit.getAddons());
    int size = 0;
    for (int y = 0; y < type.getNumPatternY(group); ++y) {
        // Row 0 is always measured, and row y needs bit y - 1 of the addons: addons 2 measures
        // rows 0 and 2. The limit of 32 keeps the shift within the width of the integer, beyond
        // which it is undefined.
        if (y > 0 && (y > 32 || !(addons & (1u << (y - 1)))))
            continue;
        for (int layer = 0; layer < type.getLayers(group); ++layer)
            size = std::max(size, type.getExactSize(layer, Qvc::South, y, zPattern, 0, group));
    }
    if (const ThingType* wings = g_things.findThingType(m_outfit.getWings(), ThingCategoryCreature))
        size = std::max(size, wings->getExactSize(0, 0, 0, 0, 0, FrameGroupIdle));
    if (m_outfit.getCompanion() != 0)
        size += 32;
    return size;
}

Point Creature::getDisplacement() const
{
    if (m_outfit.getCategory() == ThingCategoryEffect)
        return {8, 8};
    if (m_outfit.getCategory() != ThingCategoryCreature)
        return {0, 0};
    return rawGetThingType()->getDisplacement();
}

Point Creature::getMountedDisplacement() const
{
    if (m_outfit.getCategory() != ThingCategoryCreature || m_outfit.getMount() == 0)
        return getDisplacement();
    return g_things.getThingType(static_cast<uint16_t>(m_outfit.getMount()), ThingCategoryCreature)->getDisplacement();
}

int Creature::getDisplacementX() const
{
    return getMountedDisplacement().x;
}

int Creature::getDisplacementY() const
{
    return getMountedDisplacement().y;
}

void Creature::onPositionChange(const Position& newPos, const Position& oldPos)
{
    callLuaField<void>("onPositionChange", newPos, oldPos);
}

void Creature::onAppear()
{
    // Cancelling before raiseDisappear has run leaves m_removed false, so the code below sees a
    // move and not a new arrival.
    if (m_disappearEvent) {
        m_disappearEvent->cancel();
        m_disappearEvent = nullptr;
    }

    if (const WorldHooks* hooks = worldHooks())
        hooks->registerCreatureAppearanceTime(m_id);

    // m_removed starts out true, so a first appearance ends here, as does a return after
    // raiseDisappear. No step is drawn, because there is no earlier square to walk from.
    if (m_removed) {
        stopWalk();
        clearPositionCorrection();
        m_removed = false;
        callLuaField<void>("onAppear");
        return;
    }

    // A copy: event handlers may move the creature.
    const Position position = getPosition();
    // Taken off and put back on the same square: scripts were not told that it left, so they are
    // not told that it came back.
    if (m_oldPosition == position)
        return;

    const bool oneStep = m_oldPosition.z == position.z && std::abs(m_oldPosition.x - position.x) <= 1 &&
                         std::abs(m_oldPosition.y - position.y) <= 1;
    // The permission is used up by one step, so the next one needs allowAppearWalk again. A move
    // of one square without it is handled as a teleport; diagonal moves count as one square, a
    // change of floor does not.
    if (oneStep && m_allowAppearWalk) {
        m_allowAppearWalk = false;
        const Position from = m_oldPosition;
        walk(from, position);
        callLuaField<void>("onWalk", from, position);
        return;
    }

    // A teleport: no step is drawn, and scripts see the creature leave and arrive.
    const Position oldPosition = m_oldPosition;
    stopWalk();
    startPositionCorrection({0, 0});
    callLuaField<void>("onDisappear");
    callLuaField<void>("onAppear");
    if (isLocalPlayer())
        g_lua.callGlobalField("g_game", "onTeleport", selfAs<Creature>(), position, oldPosition);
}

void Creature::onDisappear()
{
    // Drops an earlier pending removal, so that at most one is queued and m_disappearEvent refers
    // to it.
    if (m_disappearEvent)
        m_disappearEvent->cancel();

    // Noted now because the position will already be the new one when onAppear compares the two.
    m_oldPosition = getPosition();

    // Deferred by one dispatcher round: a move takes the creature off and puts it back in the same
    // round, and the re-appearance cancels this and walks instead.
    auto self = selfAs<Creature>();
    m_disappearEvent = dispatcher().addEvent([self] { self->raiseDisappear(); });
}

// Runs when no re-appearance cancelled it. From here on onAppear takes the creature as a new
// arrival, because m_removed is set.
void Creature::raiseDisappear()
{
    m_removed = true;
    stopWalk();
    // The running bar is stopped here, while a tint fade is left to run to its end.
    if (m_progressBarEvent) {
        m_progressBarEvent->cancel();
        m_progressBarEvent = nullptr;
        m_progressBarPercent = 0;
    }
    callLuaField<void>("onDisappear");
    // Reset after the script event, so handlers can still read where the creature was. The local
    // player keeps its position.
    if (!isLocalPlayer())
        setPosition(Position());
    m_oldPosition = Position();
    m_disappearEvent = nullptr;
}

void Creature::onTurn(Qvc::Direction direction)
{
    m_direction = direction;
    callLuaField<void>("onTurn", direction);
}

void Creature::onDeath()
{
    callLuaField<void>("onDeath");
}

// Also replaces an alias in force, so an alias has to be set after the name.
void Creature::setName(const std::string& name)
{
    m_name = name;
    m_nameText = name;
}

void Creature::setNameAlias(const std::string& alias)
{
    m_nameText = alias.empty() ? m_name : alias;
}

// The fraction is cut off, so 50 percent gives 12 of the 25 pixels. Nothing caps the result: 200
// gives 50.
int Creature::fillWidth(uint8_t percent)
{
    // Division first, in double precision: 116 gives 28, not 29.
    return static_cast<int>(std::trunc(double(percent) / 100.0 * 25.0));
}

void Creature::setHealthPercent(uint8_t percent)
{
    m_healthColor = healthColorOf(percent);

    const uint8_t old = m_healthPercent;
    m_healthPercent = percent;
    callLuaField<void>("onHealthPercentChange", percent, old);

    if ((isMonster() && s_drawMonsterHealthPercent) || (isPlayer() && !isLocalPlayer() && s_drawPlayerHealthPercent))
        m_healthPercentText = fmt::format("{}%", percent);

    // Set after the event, so a handler of onHealthPercentChange still reads the previous width.
    m_healthFillWidth = fillWidth(percent);

    // Runs on every report of 0, including a repeated one.
    if (percent == 0)
        onDeath();
}

void Creature::setManaPercent(uint8_t percent)
{
    m_manaPercent = percent;
    m_hasManaPercent = true;
    // The local player's fill is not touched here, though its percentage is stored and the event
    // raised as for others.
    if (!isLocalPlayer())
        setManaFill(percent);
    callLuaField<void>("onManaPercentChange", percent, true);
}

void Creature::setOutfit(const Outfit& outfit)
{
    const Outfit old = m_outfit;

    if (outfit.getCategory() == ThingCategoryCreature) {
        const int32_t type = outfit.getId();
        const uint32_t id = static_cast<uint16_t>(type);
        // The check uses the low 16 bits, as the type lookup does: type 65536 becomes 0 and is
        // refused, while 0 and negative types pass. A refused outfit changes nothing and raises no
        // event.
        if (type > 0 && (id == 0 || id >= thingTypeCount(ThingCategoryCreature)))
            return;
        m_outfit = outfit;
    } else {
        const uint32_t auxId = static_cast<uint16_t>(outfit.getAuxId());
        // A category the manager does not know counts as holding no types, so it is refused here
        // as well.
        if (auxId == 0 || auxId >= thingTypeCount(outfit.getCategory()))
            return;
        // Just the aux id and the category are taken over; the other values of the given outfit
        // are not copied.
        m_outfit.setAuxId(outfit.getAuxId());
        m_outfit.setCategory(outfit.getCategory());
    }

    m_walkAnimationPhase = 0;
    callLuaField<void>("onOutfitChange", m_outfit, old);
}

void Creature::setOutfitColor(const Color& color, int duration)
{
    // Without this, the steps of the old fade would go on overwriting the new tint.
    if (m_outfitColorEvent) {
        m_outfitColorEvent->cancel();
        m_outfitColorEvent = nullptr;
    }
    if (duration <= 0) {
        m_outfitColor = color;
        return;
    }
    m_outfitColorTimer.restart();
    const float ms = float(duration);
    // Change per millisecond: a channel going from 0 to 200 over 1000 ms has 0.2, which puts it at
    // 60 after 300 ms.
    const std::array<float, 4> delta{(color.r() - m_outfitColor.r()) / ms, (color.g() - m_outfitColor.g()) / ms,
                                     (color.b() - m_outfitColor.b()) / ms, (color.a() - m_outfitColor.a()) / ms};
    updateOutfitColor(m_outfitColor, color, delta, duration);
}

void Creature::updateOutfitColor(const Color& start, const Color& target, const std::array<float, 4>& delta,
                                 int duration)
{
    const int64_t elapsed = m_outfitColorTimer.ticksElapsed();
    // Ends on the exact target instead of a rounded value, and lets go of the finished event.
    if (elapsed >= duration) {
        m_outfitColor = target;
        m_outfitColorEvent = nullptr;
        return;
    }
    const float t = float(elapsed);
    // Worked out from the elapsed time and not added up step by step, so a late event does not
    // slow the fade.
    m_outfitColor =
        Color(start.r() + delta[0] * t, start.g() + delta[1] * t, start.b() + delta[2] * t, start.a() + delta[3] * t);
    // The step holds the creature, so a fade in progress finishes even when nothing else does.
    auto self = selfAs<Creature>();
    m_outfitColorEvent = dispatcher().scheduleEvent(
        [self, start, target, delta, duration] { self->updateOutfitColor(start, target, delta, duration); }, 100);
}

// The first update runs at once, so scripts get onProgressBarUpdate before onProgressBarStart. A
// duration of 0 clears the bar and raises just the start event.
void Creature::setProgressBar(uint32_t duration, bool leftToRight)
{
    if (m_progressBarEvent) {
        m_progressBarEvent->cancel();
        m_progressBarEvent = nullptr;
    }
    if (duration != 0) {
        m_progressBarTimer.restart();
        updateProgressBar(duration, leftToRight);
    } else {
        m_progressBarPercent = 0;
    }
    callLuaField<void>("onProgressBarStart", duration, leftToRight);
}

void Creature::updateProgressBar(uint32_t duration, bool leftToRight)
{
    const int64_t elapsed = m_progressBarTimer.ticksElapsed();
    if (elapsed >= int64_t(duration)) {
        m_progressBarPercent = 0;
        m_progressBarEvent = nullptr;
    } else {
        double percent = double(elapsed) / duration * 100;
        // Right to left counts down: 250 of 1000 ms is 25, less 100 is -75, shown as 75.
        if (!leftToRight)
            percent -= 100;
        m_progressBarPercent = uint8_t(std::abs(percent));
        // The step holds the creature, so a running bar finishes even when nothing else does.
        auto self = selfAs<Creature>();
        m_progressBarEvent = dispatcher().scheduleEvent(
            [self, duration, leftToRight] { self->updateProgressBar(duration, leftToRight); }, 50);
    }
    // Also raised by the last step, with 0 percent, which tells scripts that the bar has run out.
    callLuaField<void>("onProgressBarUpdate", m_progressBarPercent, duration, leftToRight);
}

// Shared by the six mark setters, which differ in the field they pass and the name of the script
// event.
void Creature::setMark(uint8_t& field, uint8_t value, const char* event)
{
    field = value;
    callLuaField<void>(event, value);
}

void Creature::setSkull(uint8_t skull)
{
    setMark(m_skull, skull, "onSkullChange");
}

void Creature::setShield(uint8_t shield)
{
    setMark(m_shield, shield, "onShieldChange");
}

void Creature::setEmblem(uint8_t emblem)
{
    setMark(m_emblem, emblem, "onEmblemChange");
}

void Creature::setType(uint8_t type)
{
    setMark(m_type, type, "onTypeChange");
}

void Creature::setIcon(uint8_t icon)
{
    setMark(m_icon, icon, "onIconChange");
}

void Creature::setRace(uint8_t race)
{
    setMark(m_race, race, "onRaceChange");
}

bool Creature::isInvisible() const
{
    // The aux id counts just together with the effect category; 13 in another category leaves the
    // creature visible.
    return m_outfit.getCategory() == ThingCategoryEffect && m_outfit.getAuxId() == 13;
}

bool Creature::canShoot(int distance) const
{
    const TilePtr tile = getTile();
    return tile && tile->canShoot(distance);
}

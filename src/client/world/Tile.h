#pragma once

#include "client/common/Const.h"
#include "client/common/Position.h"
#include "client/world/Declarations.h"
#include "client/world/FloorChangeLog.h"

#include "framework/core/LuaObject.h"
#include "framework/core/ScheduledEvent.h"
#include "framework/core/Timer.h"
#include "framework/ui/declarations.h"
#include "framework/util/color.h"
#include "framework/util/size.h"

#include <array>
#include <boost/container/small_vector.hpp>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

/// A square's stack. Most squares hold a ground and a thing or two; keeping those inline spares every
/// square of a map description its own heap block.
using TileStack = boost::container::small_vector<ThingPtr, 3>;

/// One square of the map on one floor: the ordered stack of things (grounds, borders, bottom and top
/// items, creatures, then common items, newest first), the effects shown on it, the creatures
/// walking across it, and what scripts pin to it (a label, a timer, a footprint, a fill, a widget).
/// Held by the map's blocks; never moves.
class Tile : public LuaObject
{
public:
    static constexpr int kMaxThings = 10;
    static constexpr int kMaxTimerMs = 60000;
    static constexpr int kFootprintMs = 1000;
    static constexpr int kMaxElevation = 24;

    explicit Tile(const Position& position);
    ~Tile() override;

    // Stack changes.
    /// stackPos below 0 or 255 places by stack priority (-2 under the common items); any other
    /// index is cut to the stack size. On a full stack the thing at index 10 leaves; a thing that
    /// would itself land there is not added.
    void addThing(const ThingPtr& thing, int stackPos);
    bool removeThing(const ThingPtr& thing);
    /// Takes off every thing that lay here when it began and drops the footprint event and the
    /// widget; effects, walking creatures, label and timer stay.
    void clean();
    /// A thing of the stack changed in a way that changes how or where the tile draws (its type,
    /// count, look or visibility): the tile refreshes its caches and the map tells its views. A thing
    /// whose type now has another stack priority moves to its place, told once with the rest. A thing
    /// the stack does not hold changes nothing.
    void onThingChanged(const Thing& thing);
    /// `addThing`, `removeThing` and `clean` as scripts make them: the change then reaches the map's
    /// view and minimap as the map's own edits do.
    void addThingAndNotify(const ThingPtr& thing, int stackPos);
    bool removeThingAndNotify(const ThingPtr& thing);
    void cleanAndNotify();
    void addWalkingCreature(const CreaturePtr& creature);
    void removeWalkingCreature(const CreaturePtr& creature);

    // Queries.
    ThingPtr getThing(int stackPos) const;
    int getThingStackPos(const ThingPtr& thing) const;
    bool hasThing(const ThingPtr& thing) const;
    ItemVector getItems() const;
    ItemPtr getGround() const;
    uint16_t getGroundSpeed() const;
    ThingPtr getTopThing() const;
    ThingPtr getTopLookThing() const;
    ThingPtr getTopUseThing() const;
    ThingPtr getTopMultiUseThing() const;
    ThingPtr getTopMoveThing() const;
    CreaturePtr getTopCreature(bool checkAround = false) const;
    bool isWalkable(bool ignoreCreatures = false) const;
    bool isPathable() const;
    bool isLookPossible() const;
    bool isFullGround() const
    {
        updateGroundKind();
        return m_fullGround;
    }
    bool isFullyOpaque() const
    {
        updateGroundKind();
        return m_fullyOpaque;
    }
    bool isClickable() const;
    bool isEmpty() const { return m_things.empty(); }
    bool isDrawable() const { return !m_things.empty() || !m_walkingCreatures.empty() || !m_effects.empty(); }
    bool isErasable() const;
    bool isSingleSized() const;
    bool hasCreature() const;
    bool hasBlockingCreature() const;
    bool hasLight()
    {
        if (m_lightDirty)
            refreshLight();
        return m_hasLightCached;
    }
    bool hasElevation(int count = 1) const;
    bool needsHookEast() const;
    bool needsHookSouth() const;
    bool blocksFloorView(bool anyBottom) const;
    bool canShoot(int distance) const;
    uint8_t getMinimapColorByte() const;

    // The elevation cache: the ground's and the pile's height in pixels, at most 24 each.
    // Inline: the map view asks them of every visible square every frame.
    void updateElevationCache()
    {
        if (m_elevationDirty)
            refreshElevationCache();
    }
    uint8_t getGroundElevation()
    {
        updateElevationCache();
        return m_groundElevation;
    }
    uint8_t getTopElevation()
    {
        updateElevationCache();
        return m_topElevation;
    }
    bool isSingleSizedGround()
    {
        updateElevationCache();
        return m_singleSizedGround;
    }
    uint8_t getDrawElevation() const { return m_drawElevation; }
    void setDrawElevation(uint8_t elevation) { m_drawElevation = elevation; }

    // Decorations.
    void setText(const std::string& text, const Color& color);
    std::string getText() const;
    const StaticTextPtr& getTextLabel() const;
    /// ms above 60000 is refused (logged); 0 or less removes the timer.
    void setTimer(int ms, const Color& color);
    /// Remaining ms, 0 without a timer.
    int getTimer() const;
    const StaticTextPtr& getTimerText() const;
    /// Shows a footprint for a second; a second footprint restarts the second.
    void addFootprint(uint32_t id, Qvc::Direction direction);
    void removeFootprint();
    uint32_t getFootprintId() const { return m_decorations ? m_decorations->footprintId : 0; }
    Qvc::Direction getFootprintDirection() const
    {
        return m_decorations ? m_decorations->footprintDirection : Qvc::InvalidDirection;
    }
    /// Started with the last footprint.
    const Timer& getFootprintTimer() const;
    void setWidget(const UIWidgetPtr& widget);
    const UIWidgetPtr& getWidget() const;
    void removeWidget();
    /// Whether a label, timer, footprint, fill or widget was ever pinned to the square; most never had one.
    bool hasDecorations() const { return m_decorations != nullptr; }
    /// How many squares of floor z that exist now ever had one; a view need not look for them on a
    /// floor that has none.
    static uint32_t getDecoratedTileCount(int z) { return s_decoratedTiles[size_t(z) & 15]; }
    void setFill(const Color& color);
    const Color& getFill() const { return m_decorations ? m_decorations->fill : Color::alpha; }
    void resetFill();
    void overwriteMinimapColor(uint8_t color) { m_minimapColor = color; }
    bool hasTooltip() const { return m_hasTooltip; }
    void setLightBelow(bool lightBelow)
    {
        if (m_lightBelow != lightBelow)
            noteFloorChange();
        m_lightBelow = lightBelow;
    }
    bool hasLightBelow() const { return m_lightBelow; }

    /// Counts the changes of the stack and of the things in it; what is kept from the stack for
    /// drawing is current while this stays the same.
    uint32_t getRevision() const { return m_revision; }

    // What the map view keeps on the square.
    /// A summary of what the map view's cache depends on; 0 until the view first computes it.
    uint32_t getSignature() const { return m_signature; }
    void setSignature(uint32_t signature) { m_signature = signature; }
    /// How far, in whole squares, the lying corpses on top of the stack reach beyond the square to the
    /// left and up: the largest width - 1 and height - 1 of the things above the last creature, top,
    /// bottom, border or ground thing.
    Size getCoverExtent() const;
    /// Starts the square's own cover count afresh and counts one more cover on each square up and to
    /// the left that a thing of this square reaches over, `extraWidth` columns and `extraHeight` rows.
    void markNeighborsCovered(int extraWidth, int extraHeight);

    // Counters of the drawing passes.
    int getCoverCount() const { return m_coverCount; }
    void setCoverCount(int count) { m_coverCount = count; }
    int getDrawCount() const { return m_drawCount; }
    void setDrawCount(int count) { m_drawCount = count; }

    const TileStack& getThings() const { return m_things; }
    /// Things plus effects.
    int getThingCount() const { return static_cast<int>(m_things.size() + m_effects.size()); }
    const CreatureVector& getCreatures() const { return m_creatures; }
    const CreatureVector& getWalkingCreatures() const { return m_walkingCreatures; }
    const ThingList& getEffects() const { return m_effects; }
    const Position& getPosition() const { return m_position; }

private:
    /// Every change that can change what a map view draws of the square: its stack and the things in it,
    /// effects, walking creatures, footprints and the light from below.
    void noteFloorChange() { FloorChangeLog::note(m_position); }
    /// Where a thing of a stack priority goes: after the things of its priority when it is a creature or
    /// less, or when `underPile`; else before them, on top of the pile.
    size_t placeOf(int priority, bool underPile) const;
    /// Moves the thing at `index` to the place of its priority when it no longer lies in order.
    void keepInStackOrder(size_t index);
    void refreshLight();
    void refreshElevationCache();
    /// What the first thing of the stack is, asked of several squares per floor above for every square
    /// the map view looks at: worked out again only for another revision of the stack or of the thing types.
    void updateGroundKind() const
    {
        if (!m_groundKindKnown || m_groundKindRevision != m_revision || m_groundKindTypes != thingTypesGeneration())
            refreshGroundKind();
    }
    void refreshGroundKind() const;
    static uint32_t thingTypesGeneration();
    void updateLightBelow();
    bool anyThing(bool (Thing::*test)() const) const;
    bool anyItemWithTooltip() const;

    CreatureVector m_creatures;
    CreatureVector m_walkingCreatures;
    ThingList m_effects;
    TileStack m_things;
    Position m_position;
    uint8_t m_drawElevation = 0;
    uint8_t m_minimapColor = 0;
    bool m_lightBelow = false;
    bool m_hasTooltip = false;
    bool m_hasLightCached = false;
    bool m_lightDirty = true;
    int m_coverCount = 0;
    int m_drawCount = 0;
    uint32_t m_signature = 0;
    uint32_t m_revision = 0;
    uint8_t m_groundElevation = 0;
    uint8_t m_topElevation = 0;
    bool m_singleSizedGround = true;
    bool m_elevationDirty = true;
    mutable bool m_groundKindKnown = false;
    mutable bool m_fullGround = false;
    mutable bool m_fullyOpaque = false;
    mutable uint32_t m_groundKindRevision = 0;
    mutable uint32_t m_groundKindTypes = 0;
    /// What scripts and footprints pin to a square: few squares carry any, so they live apart.
    struct Decorations
    {
        uint32_t footprintId = 0;
        Qvc::Direction footprintDirection = Qvc::InvalidDirection;
        ScheduledEventPtr footprintEvent;
        Timer footprintTimer;
        StaticTextPtr text;
        StaticTextPtr timerText;
        int64_t timerEnd = 0;
        Color fill = Color::alpha;
        UIWidgetPtr widget;
    };
    Decorations& decorations();

    std::unique_ptr<Decorations> m_decorations;

    inline static std::array<uint32_t, 16> s_decoratedTiles{};
};

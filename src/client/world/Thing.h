#pragma once

#include "client/common/Position.h"
#include "client/world/Declarations.h"
#include "client/world/ThingTypeDefs.h"

#include "framework/core/LuaObject.h"
#include "framework/util/color.h"
#include "framework/util/point.h"

#include <cstdint>
#include <memory>
#include <string>

using ThingTypePtr = std::shared_ptr<ThingType>;
using AnimatorPtr = std::shared_ptr<Animator>;

/// Stack priorities: tiles order their stacks by them, smaller at the bottom.
enum StackPriority : int32_t
{
    StackPriorityGround = 0,
    StackPriorityGroundBorder = 1,
    StackPriorityOnBottom = 2,
    StackPriorityOnTop = 3,
    StackPriorityCreature = 4,
    StackPriorityCommon = 5,
};

/// The base of everything that stands on a tile or lies in a container slot: items, creatures,
/// effects, missiles and texts. It keeps the position, the pulsing highlight and a hidden flag that
/// only scripts use, and answers the attribute questions through its thing type. Held by shared
/// pointers; scripts hold the same object.
class Thing : public LuaObject
{
public:
    ~Thing() override = default;

    virtual void draw(const Point& dest, float scaleFactor, bool animate, LightView* lightView = nullptr);

    virtual void setId(uint32_t id) {}
    virtual uint32_t getId() const { return 0; }

    virtual bool isItem() const { return false; }
    virtual bool isEffect() const { return false; }
    virtual bool isMissile() const { return false; }
    virtual bool isCreature() const { return false; }
    virtual bool isNpc() const { return false; }
    virtual bool isMonster() const { return false; }
    virtual bool isPlayer() const { return false; }
    virtual bool isLocalPlayer() const { return false; }
    virtual bool isAnimatedText() const { return false; }
    virtual bool isStaticText() const { return false; }

    /// The manager's null thing type unless a subclass has a type.
    virtual const ThingTypePtr& getThingType() const;
    /// Never null.
    virtual ThingType* rawGetThingType() const;

    virtual Point getDisplacement() const;
    virtual int getDisplacementX() const;
    virtual int getDisplacementY() const;
    /// The size in pixels a picture of the type really covers; 0 while no painter is attached.
    virtual int getExactSize(int layer = 0, int xPattern = 0, int yPattern = 0, int zPattern = 0,
                             int animationPhase = 0, FrameGroupType frameGroup = FrameGroupIdle);
    /// The thing type's animator (idle group, else the first there is), or null.
    virtual AnimatorPtr getAnimator() const;

    virtual void onPositionChange(const Position& newPos, const Position& oldPos) {}
    virtual void onAppear() {}
    virtual void onDisappear() {}

    /// Stores the position and, when x, y or z changed, calls onPositionChange.
    void setPosition(const Position& position);
    const Position& getPosition() const { return m_position; }

    int getStackPriority() const;
    /// The index in the container or slot for an item off the map, else in its tile's stack; -1
    /// (logged) when no tile holds the position.
    int getStackPos();
    /// The map's tile at the position, or null.
    TilePtr getTile() const;
    /// The open container that holds the thing, for a container-slot position; else null.
    ContainerPtr getParentContainer() const;

    /// White when not marked; otherwise the marked colour with an alpha pulsing between 0.1 and 0.6
    /// once a second on the frame clock.
    Color getMarkedColor();
    /// An empty text clears the mark; any other marks the thing in the colour it names.
    void setMarked(const std::string& color);
    bool isMarked() const { return m_marked; }
    void setHidden(bool hidden);
    bool isHidden() const { return m_hidden; }
    void hide() { setHidden(true); }
    void show() { setHidden(false); }

    int getAnimationPhases(FrameGroupType group = FrameGroupIdle) const;
    int getWidth(FrameGroupType group = FrameGroupIdle) const;
    int getHeight(FrameGroupType group = FrameGroupIdle) const;

    // Attribute tests of the thing type.
    bool isGround() const;
    bool isGroundBorder() const;
    bool isOnBottom() const;
    bool isOnTop() const;
    bool isContainer() const;
    bool isStackable() const;
    bool isForceUse() const;
    bool isMultiUse() const;
    bool isFluidContainer() const;
    bool isSplash() const;
    bool isNotMoveable() const;
    bool isNotWalkable() const;
    bool isNotPathable() const;
    bool blockProjectile() const;
    bool isPickupable() const;
    bool isHangable() const;
    bool isHookSouth() const;
    bool isHookEast() const;
    bool isRotateable() const;
    bool isTranslucent() const;
    bool isLyingCorpse() const;
    bool isFullGround() const;
    bool isIgnoreLook() const;
    bool isMarketable() const;
    bool isUsable() const;
    bool isWrapable() const;
    bool isUnwrapable() const;
    bool isTopEffect() const;
    bool isDontHide() const;
    bool hasLight() const;
    bool hasLensHelp() const;
    bool hasElevation() const;
    int getElevation() const;
    uint16_t getClothSlot() const;
    MarketData getMarketData() const;

protected:
    /// Tells the tile the thing lies on, when one holds it, that the thing now draws differently: the
    /// tile refreshes what it keeps about its stack and the map passes the change on to its views.
    void notifyTileOfChange() const { notifyTileOfChangeAt(m_position); }
    void notifyTileOfChangeAt(const Position& position) const;

    Position m_position;
    bool m_marked = false;
    bool m_hidden = false;
    Color m_markedColor = Color::white;
};

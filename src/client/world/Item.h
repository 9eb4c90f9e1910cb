#pragma once

#include "client/world/Thing.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

/// One object of an item thing type on a tile, in a container or in an inventory slot: its ids, its
/// count or fluid kind, what the server sends with it, and the choice of the picture that fits its
/// count, fluid, hook or position.
class Item : public Thing
{
public:
    static ItemPtr create(int id);

    void draw(const Point& dest, float scaleFactor, bool animate, LightView* lightView = nullptr) override;

    /// An id outside the item thing types becomes 0.
    void setId(uint32_t id) override;
    uint32_t getId() const override { return m_clientId; }
    bool isItem() const override { return true; }
    const ThingTypePtr& getThingType() const override;
    ThingType* rawGetThingType() const override;
    int getExactSize(int layer = 0, int xPattern = 0, int yPattern = 0, int zPattern = 0, int animationPhase = 0,
                     FrameGroupType frameGroup = FrameGroupIdle) override;
    AnimatorPtr getAnimator() const override { return m_animator; }

    uint16_t getServerId() const { return m_serverId; }
    int getCountOrSubType() const { return m_countOrSubType; }
    void setCount(int count);
    /// The stack count of a stackable item, else 1.
    int getCount() const;
    /// The fluid kind of a splash or fluid container, else 0.
    int getSubType() const;
    bool isValid() const;
    /// The item type's name, empty when it has none.
    std::string getName() const;

    // A value that is the default costs no storage while the item carries nothing else.
    uint8_t getIndicator() const { return m_extras ? m_extras->indicator : 0; }
    void setIndicator(uint8_t indicator) { setExtra(&Extras::indicator, indicator); }
    uint8_t getEnchantSlots() const { return m_extras ? m_extras->enchantSlots : 0; }
    void setEnchantSlots(uint8_t slots) { setExtra(&Extras::enchantSlots, slots); }
    uint16_t getOverlayNumber() const { return m_extras ? m_extras->overlayNumber : 0; }
    void setOverlayNumber(uint16_t number) { setExtra(&Extras::overlayNumber, number); }
    /// Seconds since 1970; 0 when the item does not expire.
    int64_t getExpireTime() const { return m_extras ? m_extras->expireTime : 0; }
    void setExpireTime(int64_t time) { setExtra(&Extras::expireTime, time); }
    /// Seconds; used when there is no expiry time.
    uint32_t getDuration() const { return m_extras ? m_extras->duration : 0; }
    void setDuration(uint32_t duration) { setExtra(&Extras::duration, duration); }

    const std::string& getShader() const;
    void setShader(const std::string& shader);
    const std::string& getDescription() const;
    void setDescription(const std::string& description) { setExtra(&Extras::description, description); }

    /// The transparent colour means no tint.
    const Color& getColor() const { return m_color; }
    void setColor(const Color& color);

    /// An id of 0 or an empty text removes the tooltip.
    void setTooltip(uint16_t clientId, const std::string& name, const std::string& text);
    uint16_t getTooltipClientId() const { return m_extras ? m_extras->tooltipClientId : 0; }
    std::string getTooltipName() const { return m_extras ? m_extras->tooltipName : std::string(); }
    std::string getTooltipText() const { return m_extras ? m_extras->tooltipText : std::string(); }

    // The contents shown for the item; indexes count from 0. An index outside the list is refused:
    // logged, with no change and a null answer.
    void addContainerItem(const ItemPtr& item);
    bool addContainerItemIndexed(const ItemPtr& item, int index);
    ItemPtr getContainerItem(int index) const;
    ItemVector getContainerItems() const { return m_extras ? m_extras->containerItems : ItemVector(); }
    bool removeContainerItem(int index);
    void clearContainerItems()
    {
        if (m_extras)
            m_extras->containerItems.clear();
    }

    int getAnimationPhase(bool animate);
    /// The phase an item of `phases` phases shows now: the last one when not animated, else its
    /// animator's (which moves on when asked) or, without one, the clock's at 500 ms a phase.
    static int animationPhase(int phases, bool animate, Animator* animator);
    /// Writes the patterns the item's state selects; leaves the others as the caller set them.
    void calculatePatterns(int& xPattern, int& yPattern, int& zPattern) const;

private:
    /// Logs an index outside the contents.
    bool isContainerIndex(int index) const;

    /// What few items carry: a map description makes thousands of items that have none of it.
    struct Extras
    {
        ItemVector containerItems;
        uint8_t indicator = 0;
        uint8_t enchantSlots = 0;
        uint16_t overlayNumber = 0;
        uint16_t tooltipClientId = 0;
        uint32_t duration = 0;
        int64_t expireTime = 0;
        std::string tooltipName;
        std::string tooltipText;
        std::string shader;
        std::string description;
    };
    Extras& extras();
    /// Stores a value, leaving an item without extras alone while the value is the default.
    template <typename T> void setExtra(T Extras::*field, const T& value)
    {
        if (value != T() || m_extras)
            extras().*field = value;
    }

    uint16_t m_clientId = 0;
    uint16_t m_serverId = 0;
    int m_countOrSubType = 1;
    Color m_color = Color::alpha;
    AnimatorPtr m_animator;
    std::unique_ptr<Extras> m_extras;
};

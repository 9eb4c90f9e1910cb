#pragma once

#include "client/common/Const.h"
#include "client/world/Thing.h"

#include "framework/core/Timer.h"

#include <cstdint>

/// A projectile flying in a straight line from its position to a target square: a missile type
/// drawn facing its direction, or an item thrown. It leaves the map by itself when its flight ends.
class Missile : public Thing
{
public:
    static constexpr float kDefaultDuration = 150.0f;

    Missile();

    /// A missile from the pool the protocol draws from.
    static MissilePtr createPooled();

    void draw(const Point& dest, float scaleFactor, bool animate, LightView* lightView = nullptr) override;
    /// Keeps the low 16 bits when they name a missile type, else 0.
    void setId(uint32_t id) override;
    uint32_t getId() const override { return m_id; }
    bool isMissile() const override { return true; }
    const ThingTypePtr& getThingType() const override;
    ThingType* rawGetThingType() const override;

    /// Makes the missile an item in flight; an id that names no item type gives an item of id 0.
    void setItemId(uint32_t id);
    void setItemCount(uint8_t count);
    /// Aims the missile and schedules its removal when the flight ends; an invalid end leaves it
    /// standing with no removal.
    void setPath(const Position& from, const Position& to);

    void setDirection(Qvc::Direction direction) { m_direction = direction; }
    void setTravel(bool travel) { m_travel = travel; }
    void setSource(Qvc::EffectSource source) { m_source = source; }
    Qvc::Direction getDirection() const { return m_direction; }
    bool isTravel() const { return m_travel; }
    Qvc::EffectSource getSource() const { return m_source; }
    const ItemPtr& getItem() const { return m_item; }
    const Point& getDelta() const { return m_delta; }
    float getDuration() const { return m_duration; }
    /// Where the missile is drawn relative to its start square now.
    Point getFlightOffset(float scaleFactor) const;

private:
    void resetFlight(const Position& position);

    Timer m_timer;
    Point m_delta;
    float m_duration = kDefaultDuration;
    uint16_t m_id = 0;
    Qvc::Direction m_direction = Qvc::South;
    bool m_travel = true;
    ItemPtr m_item;
    Qvc::EffectSource m_source = Qvc::EffectSourceNeutral;
};

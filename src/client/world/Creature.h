#pragma once

#include "client/world/Thing.h"

#include <cstdint>

/// Any creature the server shows. This holds what the map and its tiles ask of a creature: its id,
/// whether it blocks the way, and where its current step started.
class Creature : public Thing
{
public:
    /// The creature type that never blocks a square.
    static constexpr uint8_t kTypeNonBlocking = 5;

    void setId(uint32_t id) override { m_id = id; }
    uint32_t getId() const override { return m_id; }
    bool isCreature() const override { return true; }

    virtual Position getPrewalkingPosition(bool beforePrewalk = false) const { return m_position; }

    bool isPassable() const { return m_passable; }
    void setPassable(bool passable) { m_passable = passable; }
    uint8_t getType() const { return m_type; }
    void setType(uint8_t type) { m_type = type; }
    bool isInvisible() const { return m_invisible; }
    void setInvisible(bool invisible) { m_invisible = invisible; }
    bool isRemoved() const { return m_removed; }
    void setRemoved(bool removed) { m_removed = removed; }
    bool isWalking() const { return m_walking; }
    /// How far the current step has gone, 0 to 1.
    float getStepProgress() const { return m_stepProgress; }
    const Position& getLastStepFromPosition() const { return m_lastStepFrom; }

protected:
    uint32_t m_id = 0;
    bool m_passable = false;
    uint8_t m_type = 255;
    bool m_invisible = false;
    bool m_removed = true;
    bool m_walking = false;
    float m_stepProgress = 0;
    Position m_lastStepFrom;
};

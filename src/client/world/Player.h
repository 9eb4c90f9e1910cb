#pragma once

#include "client/world/Creature.h"

/// Another player (and the base of the local player).
class Player : public Creature
{
public:
    bool isPlayer() const override { return true; }
};

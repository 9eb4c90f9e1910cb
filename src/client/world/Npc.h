#pragma once

#include "client/world/Creature.h"

/// A non-player character.
class Npc : public Creature
{
public:
    bool isNpc() const override { return true; }
};

/*
 * A creature that answers true to isMonster and adds nothing else.
 */
#pragma once

#include "client/world/Creature.h"

class Monster : public Creature
{
public:
    bool isMonster() const override { return true; }
};

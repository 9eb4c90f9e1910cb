#pragma once

#include "client/common/Position.h"
#include "client/world/Declarations.h"

#include <cstdint>
#include <memory>
#include <string>

/// What the game asks of the world model (the local player, creatures and the map), in one place.
namespace gameworld {

std::shared_ptr<LocalPlayer> createLocalPlayer(const std::string& name);
CreaturePtr asCreature(const std::shared_ptr<LocalPlayer>& player);
Position referencePosition(const LocalPlayer& player);
void setLocalPlayerId(LocalPlayer& player, uint32_t id);
void setPendingGame(LocalPlayer& player, bool pending);
int healthPercent(const LocalPlayer& player);
void stopWalk(LocalPlayer& player);
void stopAutoWalk(LocalPlayer& player);
void hideStaticSquare(Creature& creature);
/// The map drops its creatures, missiles and texts.
void cleanDynamicThings();
/// The map's awareness range returns to its default.
void resetAwareRange();

} // namespace gameworld

#include "client/game/GameWorldLinks.h"

// The world model is being built beside the game; until its classes exist these do nothing.
namespace gameworld {

std::shared_ptr<LocalPlayer> createLocalPlayer(const std::string& /*name*/)
{
    return nullptr;
}

void setLocalPlayerId(LocalPlayer& /*player*/, uint32_t /*id*/) {}
void setPendingGame(LocalPlayer& /*player*/, bool /*pending*/) {}
int healthPercent(const LocalPlayer& /*player*/)
{
    return 100;
}
void stopWalk(LocalPlayer& /*player*/) {}
void stopAutoWalk(LocalPlayer& /*player*/) {}
void hideStaticSquare(Creature& /*creature*/) {}
void cleanDynamicThings() {}
void resetAwareRange() {}

} // namespace gameworld

#include "client/game/GameWorldLinks.h"

#include "client/world/Map.h"

// The local player is being built beside the game; until it exists its calls do nothing.
namespace gameworld {

std::shared_ptr<LocalPlayer> createLocalPlayer(const std::string& /*name*/)
{
    return nullptr;
}

CreaturePtr asCreature(const std::shared_ptr<LocalPlayer>& /*player*/)
{
    return nullptr;
}
Position referencePosition(const LocalPlayer& /*player*/)
{
    return {};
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
void cleanDynamicThings()
{
    g_map.cleanDynamicThings();
}

void resetAwareRange()
{
    // The map's start-up state is its default awareness area.
    g_map.init();
}

} // namespace gameworld

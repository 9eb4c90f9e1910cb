#include "client/game/GameWorldHooks.h"

#include "client/game/Game.h"
#include "client/game/GameWorldLinks.h"

CreaturePtr GameWorldHooks::getLocalPlayer() const
{
    const auto& player = m_game.getLocalPlayer();
    return player ? gameworld::asCreature(player) : nullptr;
}

Position GameWorldHooks::getLocalPlayerReferencePosition() const
{
    const auto& player = m_game.getLocalPlayer();
    return player ? gameworld::referencePosition(*player) : Position();
}

ContainerPtr GameWorldHooks::getContainer(int /*id*/) const
{
    // Containers open with the container messages; until then none is open.
    return nullptr;
}

bool GameWorldHooks::isTileThingLuaCallbackEnabled() const
{
    return m_game.isTileThingLuaCallbackEnabled();
}

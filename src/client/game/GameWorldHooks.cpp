#include "client/game/GameWorldHooks.h"

#include "client/game/Game.h"
#include "client/world/LocalPlayer.h"

CreaturePtr GameWorldHooks::getLocalPlayer() const
{
    return m_game.getLocalPlayer();
}

Position GameWorldHooks::getLocalPlayerReferencePosition() const
{
    const auto& player = m_game.getLocalPlayer();
    return player ? player->getReferencePosition() : Position();
}

ContainerPtr GameWorldHooks::getContainer(int id) const
{
    return m_game.getContainer(id);
}

bool GameWorldHooks::isTileThingLuaCallbackEnabled() const
{
    return m_game.isTileThingLuaCallbackEnabled();
}

void GameWorldHooks::registerCreatureAppearanceTime(uint32_t creatureId) const
{
    m_game.registerCreatureAppearanceTime(creatureId);
}

std::string GameWorldHooks::findTitleShader(const std::string& name) const
{
    const TitleShader* shader = m_game.findTitleShader(name);
    return shader ? shader->name : std::string();
}

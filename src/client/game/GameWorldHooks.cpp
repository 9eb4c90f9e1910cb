/*
 * Answers the world model's questions by passing them to the game, turning types and missing
 * objects into what the caller expects. Path finding is the exception: it goes straight to
 * PathFinder and does not touch m_game.
 */
#include "client/game/GameWorldHooks.h"

#include "client/game/Game.h"
#include "client/map/PathFinder.h"
#include "client/world/LocalPlayer.h"

CreaturePtr GameWorldHooks::getLocalPlayer() const
{
    return m_game.getLocalPlayer();
}

Position GameWorldHooks::getLocalPlayerReferencePosition() const
{
    const auto& player = m_game.getLocalPlayer();
    // Without a local player the caller gets a default-built Position, so it needs no null check
    // but must expect that value.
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

bool GameWorldHooks::isSpectating() const
{
    return m_game.isSpectating();
}

void GameWorldHooks::findPathAsync(const Position& start, const Position& goal, PathFindCallback callback) const
{
    PathFinder::findPathAsync(start, goal, std::move(callback));
}

void GameWorldHooks::autoWalk(const std::vector<Qvc::Direction>& path, const Position& start,
                              const Position& destination, bool flag) const
{
    // The game takes plain integers, so the directions are converted one by one in the same order.
    m_game.autoWalk(std::vector<int>(path.begin(), path.end()), start, destination, flag);
}

void GameWorldHooks::stopPlayerAction() const
{
    m_game.stop();
}

PainterShaderProgramPtr GameWorldHooks::getTitleShaderProgram(const std::string& name) const
{
    return m_game.getTitleShaderProgram(name);
}

PainterShaderProgramPtr GameWorldHooks::getOutfitEffectProgram(uint32_t id, bool& multiply) const
{
    const OutfitEffect* effect = m_game.getOutfitEffect(id);
    // For an unknown id multiply is left as it was, so the caller must set it beforehand if it
    // reads it after a null result.
    if (!effect)
        return nullptr;
    multiply = effect->composition;
    return effect->program;
}

PainterShaderProgramPtr GameWorldHooks::getFootprintProgram(uint32_t id) const
{
    const Footprint* footprint = m_game.getFootprint(id);
    return footprint ? footprint->program : nullptr;
}

TexturePtr GameWorldHooks::getFootprintTexture(int direction) const
{
    return m_game.getFootprintTexture(direction);
}

/*
 * Declares the link through which world code reaches the game without including its header; a
 * forward declaration is enough, as only a reference is kept.
 */
#pragma once

#include "client/world/WorldHooks.h"

class Game;

/// What the world model asks of the game, answered from one game; `Game::init` installs it.
class GameWorldHooks : public WorldHooks
{
public:
    explicit GameWorldHooks(Game& game) : m_game(game) {}

    CreaturePtr getLocalPlayer() const override;
    Position getLocalPlayerReferencePosition() const override;
    ContainerPtr getContainer(int id) const override;
    bool isTileThingLuaCallbackEnabled() const override;
    void registerCreatureAppearanceTime(uint32_t creatureId) const override;
    bool isSpectating() const override;
    void findPathAsync(const Position& start, const Position& goal, PathFindCallback callback) const override;
    // The method is const only for the hooks object: through the reference, this call and
    // stopPlayerAction still act on the game.
    void autoWalk(const std::vector<Qvc::Direction>& path, const Position& start, const Position& destination,
                  bool flag) const override;
    void stopPlayerAction() const override;
    PainterShaderProgramPtr getTitleShaderProgram(const std::string& name) const override;
    PainterShaderProgramPtr getOutfitEffectProgram(uint32_t id, bool& multiply) const override;
    PainterShaderProgramPtr getFootprintProgram(uint32_t id) const override;
    TexturePtr getFootprintTexture(int direction) const override;

private:
    // Not owned, so the game must outlive this object.
    Game& m_game;
};

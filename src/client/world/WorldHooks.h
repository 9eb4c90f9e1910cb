#pragma once

#include "client/common/Position.h"
#include "client/world/Declarations.h"
#include "client/world/PathFindResult.h"

#include "framework/graphics/declarations.h"

#include <cstdint>
#include <string>
#include <vector>

/// What the world model asks of the game (the local player, the open containers, the game's
/// switches). The game library installs one at its start-up; until then, and in tests that install
/// none, the world behaves as outside a game: no local player, no open container, switches off.
class WorldHooks
{
public:
    virtual ~WorldHooks() = default;

    /// The player of this client, or null outside a game.
    virtual CreaturePtr getLocalPlayer() const = 0;
    /// The second position the server gives the local player; its floor decides, beside the
    /// player's own, which changes of the map reach the minimap. Invalid without a player.
    virtual Position getLocalPlayerReferencePosition() const = 0;
    /// The open container of that id, or null.
    virtual ContainerPtr getContainer(int id) const = 0;
    /// Whether tiles raise "onAddThing" and "onRemoveThing".
    virtual bool isTileThingLuaCallbackEnabled() const = 0;
    /// A creature was placed on the map; the game keeps when it last appeared.
    virtual void registerCreatureAppearanceTime(uint32_t creatureId) const {}

    // What the local player's walking asks of the game.
    /// Whether the game only watches another player: the local player then walks on nobody's order.
    virtual bool isSpectating() const { return false; }
    /// Searches a path away from the main thread; `callback` runs later on the main thread. Outside
    /// a game nothing is searched and the callback never runs.
    virtual void findPathAsync(const Position& start, const Position& goal, PathFindCallback callback) const {}
    /// Sends the found path to the server as one auto-walk toward `destination`.
    virtual void autoWalk(const std::vector<Qvc::Direction>& path, const Position& start, const Position& destination,
                          bool flag) const
    {}
    /// Stops what the player is doing (the game's stop action).
    virtual void stopPlayerAction() const {}

    // What creatures and tiles ask of the game's shader registries.
    /// The program of the game's title shader of that name (any case), or null.
    virtual PainterShaderProgramPtr getTitleShaderProgram(const std::string& name) const { return {}; }
    /// The program of the outfit effect of that id, or null; `multiply` tells whether the effect's
    /// part is drawn multiplied.
    virtual PainterShaderProgramPtr getOutfitEffectProgram(uint32_t id, bool& multiply) const { return {}; }
    /// The program of the footprint of that id, or null.
    virtual PainterShaderProgramPtr getFootprintProgram(uint32_t id) const { return {}; }
    /// The footprint picture of a direction, or null.
    virtual TexturePtr getFootprintTexture(int direction) const { return {}; }
};

/// Installs the hooks (null uninstalls them); the caller keeps them alive while installed.
void setWorldHooks(const WorldHooks* hooks);
/// The installed hooks, or null.
const WorldHooks* worldHooks();

namespace world {
/// The local player through the hooks, or null.
CreaturePtr localPlayer();
} // namespace world

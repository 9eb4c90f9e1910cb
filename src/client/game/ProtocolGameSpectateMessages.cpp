/*
 * Decodes the spectating message, whose first byte selects one of six layouts. Some kinds go to
 * m_game, others straight to script callbacks on g_game, and a change of a creature's flag updates
 * the creature before scripts hear of it.
 */
#include "client/game/Game.h"
#include "client/game/ProtocolGame.h"
#include "client/world/Creature.h"
#include "client/world/Map.h"

#include "framework/lua/LuaObjectEvents.h"
#include "framework/net/InputMessage.h"
#include "framework/util/exception.h"

namespace {

enum SpectateMessage : uint8_t
{
    SpectateStarted = 0,
    SpectateRefused = 1,
    SpectateStopped = 2,
    SpectatorCount = 3,
    SpectatableChange = 4,
    SpectateFlag = 5,
};

} // namespace

void ProtocolGame::parseSpectate(const InputMessagePtr& msg)
{
    switch (msg->getU8()) {
    case SpectateStarted: {
        // Reading into locals fixes the order of the reads; as call arguments they could be
        // evaluated in any order.
        const uint32_t playerId = msg->getU32();
        const std::string name = msg->getString();
        const uint16_t number = msg->getU16();
        m_game.processSpectateStarted(playerId, Game::formatCreatureName(name), number);
        break;
    }
    case SpectateRefused:
        g_lua.callGlobalField("g_game", "onSpectateRefused", msg->getString());
        break;
    case SpectateStopped: {
        const uint32_t playerId = msg->getU32();
        const std::string name = msg->getString();
        m_game.processSpectateStopped(playerId, name);
        break;
    }
    case SpectatorCount:
        g_lua.callGlobalField("g_game", "onSpectatorCount", msg->getU16());
        break;
    case SpectatableChange: {
        const uint32_t creatureId = msg->getU32();
        const bool spectatable = msg->getU8() != 0;
        // Both fields are already read, so an unknown creature is skipped without disturbing the
        // rest of the message.
        if (const CreaturePtr creature = g_map.getCreatureById(creatureId)) {
            creature->setSpectatable(spectatable);
            g_lua.callGlobalField("g_game", "onCreatureSpectatableChange", creature, spectatable);
        }
        break;
    }
    case SpectateFlag:
        m_game.processSpectateFlag(msg->getU8() != 0);
        break;
    default:
        // The length of an unknown kind cannot be known, so parsing cannot continue past it.
        stdext::throw_exception("unknown spectate message");
    }
}

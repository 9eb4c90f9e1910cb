#include "client/game/ProtocolGame.h"
#include "client/world/Creature.h"
#include "client/world/Map.h"
#include "client/world/Outfit.h"

#include "framework/core/Logger.h"
#include "framework/net/InputMessage.h"
#include "framework/util/exception.h"

#include <fmt/format.h>

namespace {

enum CreatureOpcode : uint16_t
{
    CreatureMana = 0x36,
    CreatureEmblem = 0x73,
    CreatureTimedSquare = 0x86,
    CreatureHealth = 0x8C,
    CreatureLight = 0x8D,
    CreatureOutfit = 0x8E,
    CreatureSpeed = 0x8F,
    CreatureSkull = 0x90,
    CreatureShield = 0x91,
    CreaturePassability = 0x92,
    CreatureMark = 0x93,
    CreatureAttachedEffect = 0x94,
    CreatureType = 0x95,
    CreatureSpecialSquare = 0x9E,
    CreatureText = 0xD5,
    CreatureTitle = 0xE1,
};

/// The map's creature of the record's id, or null after the log line when `logMissing` says so.
CreaturePtr creatureOf(uint32_t id, bool logMissing)
{
    CreaturePtr creature = g_map.getCreatureById(id);
    if (!creature && logMissing)
        g_logger.traceError("could not get creature");
    return creature;
}

} // namespace

void ProtocolGame::parseCreatureMessage(const InputMessagePtr& msg, uint16_t opcode)
{
    const uint32_t id = msg->getU32();
    switch (opcode) {
    case CreatureMana: {
        const uint8_t percent = msg->getU8();
        if (const CreaturePtr creature = creatureOf(id, false))
            creature->setManaPercent(percent);
        break;
    }
    case CreatureEmblem: {
        const uint8_t emblem = msg->getU8();
        if (const CreaturePtr creature = creatureOf(id, false))
            creature->setEmblem(emblem);
        break;
    }
    case CreatureTimedSquare:
        // The square itself is drawn by the creature's attachments, which keep no state here yet.
        msg->getU8();
        creatureOf(id, true);
        break;
    case CreatureHealth: {
        const bool hidden = msg->getU8() != 0;
        const uint8_t percent = msg->getU8();
        if (const CreaturePtr creature = creatureOf(id, false)) {
            creature->setHealthBarHidden(hidden);
            creature->setHealthPercent(percent);
        }
        break;
    }
    case CreatureLight: {
        Light light;
        light.intensity = msg->getU8();
        light.color = msg->getU8();
        if (const CreaturePtr creature = creatureOf(id, true))
            creature->setLight(light);
        break;
    }
    case CreatureOutfit: {
        const Outfit outfit = getOutfit(msg);
        if (const CreaturePtr creature = creatureOf(id, false))
            creature->setOutfit(outfit);
        break;
    }
    case CreatureSpeed: {
        const uint16_t speed = msg->getU16();
        if (const CreaturePtr creature = creatureOf(id, false))
            creature->setSpeed(int16_t(speed));
        break;
    }
    case CreatureSkull: {
        const uint8_t skull = msg->getU8();
        if (const CreaturePtr creature = creatureOf(id, false))
            creature->setSkull(skull);
        break;
    }
    case CreatureShield: {
        const uint8_t shield = msg->getU8();
        if (const CreaturePtr creature = creatureOf(id, false))
            creature->setShield(shield);
        break;
    }
    case CreaturePassability: {
        const bool blocking = msg->getU8() != 0;
        if (const CreaturePtr creature = creatureOf(id, false))
            creature->setPassable(!blocking);
        break;
    }
    case CreatureMark:
        msg->getU8();
        msg->getU8();
        creatureOf(id, true);
        break;
    case CreatureAttachedEffect:
        msg->getU16();
        break;
    case CreatureType: {
        const uint8_t type = msg->getU8();
        if (const CreaturePtr creature = creatureOf(id, true))
            creature->setType(type);
        break;
    }
    case CreatureSpecialSquare:
        msg->getU8();
        break;
    case CreatureText:
        msg->getU8();
        msg->getString();
        break;
    case CreatureTitle: {
        msg->getU8();
        const std::string title = msg->getString();
        msg->getString();
        msg->getString();
        if (const CreaturePtr creature = creatureOf(id, false))
            creature->setTitle(title);
        break;
    }
    default:
        stdext::throw_exception(fmt::format("unhandled opcode {}", opcode));
    }
}

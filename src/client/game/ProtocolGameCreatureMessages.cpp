/*
 * Applies changes of a single creature attribute, such as health, outfit, speed or a coloured
 * square, to creatures the map already knows. Records that the world dispatcher does not recognise
 * end up here. The id comes first, the opcode picks the remaining fields, and the creature is
 * looked up after those are read, so a record for an unknown creature is still consumed to its end
 * and the next one starts at the right byte.
 */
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

/// The mark kind that shows the timed square; every other kind is a lasting (static) square.
constexpr uint8_t kMarkTimed = 1;
/// The lasting mark's colour that hides its square.
constexpr uint8_t kMarkHidden = 255;

/// The map's creature of the record's id, or null after the log line when `logMissing` says so.
CreaturePtr creatureOf(uint32_t id, bool logMissing)
{
    CreaturePtr creature = g_map.getCreatureById(id);
    if (!creature && logMissing)
        g_logger.traceError("could not get creature");
    return creature;
}

} // namespace

// A missing creature is logged just for the timed square, light, mark and type records; the others
// skip it silently.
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
    case CreatureTimedSquare: {
        const uint8_t color = msg->getU8();
        if (const CreaturePtr creature = creatureOf(id, true))
            creature->addTimedSquare(color);
        break;
    }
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
        // The 16 bits are taken as a signed number, so a speed can be negative: 65436 on the wire
        // becomes -100.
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
        // The wire flag says blocking while the setter takes the opposite: 1 makes the creature
        // impassable, 0 passable.
        const bool blocking = msg->getU8() != 0;
        if (const CreaturePtr creature = creatureOf(id, false))
            creature->setPassable(!blocking);
        break;
    }
    case CreatureMark: {
        const uint8_t kind = msg->getU8();
        const uint8_t color = msg->getU8();
        const CreaturePtr creature = creatureOf(id, true);
        if (!creature)
            break;
        // The kind is tested before the colour, so 255 hides the square only for lasting marks:
        // kind 1 with 255 adds a timed square, kind 0 with 255 hides the static one, and kind 0
        // with 180 shows it in 8-bit colour 180.
        if (kind == kMarkTimed)
            creature->addTimedSquare(color);
        else if (color == kMarkHidden)
            creature->hideStaticSquare();
        else
            creature->showStaticSquare(Color::from8bit(color));
        break;
    }
    case CreatureAttachedEffect: {
        const uint16_t effectId = msg->getU16();
        if (const CreaturePtr creature = creatureOf(id, false))
            creature->addEffect(effectId);
        break;
    }
    case CreatureType: {
        const uint8_t type = msg->getU8();
        if (const CreaturePtr creature = creatureOf(id, true))
            creature->setType(type);
        break;
    }
    case CreatureSpecialSquare: {
        const uint8_t color = msg->getU8();
        if (const CreaturePtr creature = creatureOf(id, false)) {
            // Here 0 is the value that hides, not 255 as in the mark record, and the colour goes
            // through getOutfitColor instead of Color::from8bit.
            if (color == 0)
                creature->hideSpecialSquare();
            else
                creature->setSpecialSquareColor(getOutfitColor(color));
        }
        break;
    }
    case CreatureText: {
        const uint8_t color = msg->getU8();
        const std::string text = msg->getString();
        if (const CreaturePtr creature = creatureOf(id, false)) {
            // An empty text takes the current one away; the colour byte is present in the record
            // even then.
            if (text.empty())
                creature->clearText();
            else
                creature->setText(text, getOutfitColor(color));
        }
        break;
    }
    case CreatureTitle: {
        const uint8_t color = msg->getU8();
        const std::string title = msg->getString();
        const std::string styling = msg->getString();
        const std::string shader = msg->getString();
        if (const CreaturePtr creature = creatureOf(id, false)) {
            // The index is passed on unconverted, unlike the colours of the text and the special
            // square.
            creature->setTitleColorIndex(color);
            creature->setTitle(title);
            creature->setTitleStyling(styling);
            creature->setTitleShader(shader);
        }
        break;
    }
    default:
        // An opcode that neither dispatcher knows has no known length, so the reader cannot step
        // over it; the exception gives up the rest of the message.
        stdext::throw_exception(fmt::format("unhandled opcode {}", opcode));
    }
}

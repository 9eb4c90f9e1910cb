/*
 * Decodes the structures that world and player records are built from: positions, outfits, items,
 * creatures and whole map areas. A map description runs from the area to floors, then to squares,
 * then to the things on each square, where a leading u16 tells texts, creatures and items apart.
 * The readers share the message's cursor, and several change g_map as they go, so fields must be
 * consumed in wire order. Bad ids in outfits and unknown creatures are logged and reading goes on,
 * while a bad item id or marker throws and ends the message in parseMessage.
 */
#include "client/game/Game.h"
#include "client/game/ProtocolGame.h"
#include "client/world/AnimatedText.h"
#include "client/world/Item.h"
#include "client/world/LocalPlayer.h"
#include "client/world/Map.h"
#include "client/world/Monster.h"
#include "client/world/Npc.h"
#include "client/world/Outfit.h"
#include "client/world/StaticText.h"
#include "client/world/ThingPool.h"
#include "client/world/ThingType.h"
#include "client/world/ThingTypeManager.h"

#include "framework/core/EventDispatcher.h"
#include "framework/core/Logger.h"
#include "framework/lua/LuaObjectEvents.h"
#include "framework/net/InputMessage.h"
#include "framework/util/exception.h"

#include <ctime>
#include <fmt/format.h>

namespace {

// These markers stand where an item id could stand, so getThing has to test for them before it
// treats the value as an item.
constexpr uint16_t kStaticTextId = 0x60;
constexpr uint16_t kNewCreature = 0x61;
constexpr uint16_t kKnownCreature = 0x62;
constexpr uint16_t kCreatureTurn = 0x63;
// Stands in place of an x coordinate and announces a creature id instead of a position.
constexpr uint16_t kCreatureById = 0xFFFF;
// Values from here up end a square; the low byte holds a skip count, so 0xFF05 means five.
constexpr uint16_t kTileEnd = 0xFF00;
constexpr int kMaxTileThings = 256;
/// The effect an outfit shows when the server gives neither a creature nor an item look.
constexpr int kOutfitEffectVisible = 158;
constexpr int kOutfitEffectInvisible = 13;

// Used as an exclusive upper bound for ids: with 500 types, 499 is accepted and 500 is not.
size_t typeCount(ThingCategory category)
{
    return g_things.getThingTypes(category).size();
}

/// The state part of a new or known creature record, read whole before any of it is applied.
struct CreatureState
{
    bool healthBarHidden = false;
    uint8_t healthPercent = 0;
    bool hasMana = false;
    uint8_t manaPercent = 0;
    bool dummy = false;
    uint8_t direction = 0;
    Outfit outfit;
    Light light;
    uint16_t speed = 0;
    uint8_t skull = 0;
    uint8_t shield = 0;
    uint8_t titleColor = 0;
    std::string title;
    std::string titleStyling;
    std::string titleShader;
    uint8_t textColor = 0;
    std::string text;
    uint8_t specialSquareColor = 0;
    // For the emblem, type and icon, 255 means that nothing was given, and applyCreatureState then
    // leaves the creature's value alone. The known form carries no emblem and relies on this
    // default.
    uint8_t emblem = 255;
    uint8_t creatureType = 255;
    uint8_t icon = 255;
    uint8_t race = 0;
    bool blocking = false;
    bool spectatable = false;
};

// Copies a fully read record onto the creature. Some fields are conditional: mana needs its flag,
// a special square colour of 0 is skipped, and 255 skips the emblem, type or icon. The rest
// overwrite what was there, so an empty title replaces the old one and an empty text clears it.
void applyCreatureState(const CreaturePtr& creature, const CreatureState& state)
{
    creature->setHealthBarHidden(state.healthBarHidden);
    creature->setHealthPercent(state.healthPercent);
    if (state.hasMana)
        creature->setManaPercent(state.manaPercent);
    creature->setDummy(state.dummy);
    creature->setDirection(Qvc::Direction(state.direction));
    creature->setOutfit(state.outfit);
    // The u16 is taken as signed, as in parsePlayerStats.
    creature->setSpeed(int16_t(state.speed));
    creature->setSkull(state.skull);
    creature->setShield(state.shield);
    creature->setTitleColorIndex(state.titleColor);
    creature->setTitle(state.title);
    creature->setTitleStyling(state.titleStyling);
    creature->setTitleShader(state.titleShader);
    if (state.text.empty())
        creature->clearText();
    else
        creature->setText(state.text, getOutfitColor(state.textColor));
    creature->setPassable(!state.blocking);
    creature->setSpectatable(state.spectatable);
    creature->setLight(state.light);
    if (state.specialSquareColor != 0)
        creature->setSpecialSquareColor(getOutfitColor(state.specialSquareColor));
    if (state.emblem != 255)
        creature->setEmblem(state.emblem);
    if (state.creatureType != 255)
        creature->setType(state.creatureType);
    if (state.icon != 255)
        creature->setIcon(state.icon);
    creature->setRace(state.race);
}

} // namespace

Position ProtocolGame::getPosition(const InputMessagePtr& msg)
{
    const uint16_t x = msg->getU16();
    const uint16_t y = msg->getU16();
    const uint8_t z = msg->getU8();
    return Position(x, y, z);
}

// The look comes in one of three forms, chosen by which u16 is nonzero: creature look with
// colours, addons and effects (11 bytes), item look (4), or an effect (5). Sixteen bytes of mount,
// companion, footprint and wings follow in each form, giving 27, 20 or 21 in total.
Outfit ProtocolGame::getOutfit(const InputMessagePtr& msg)
{
    Outfit outfit;
    const uint16_t lookType = msg->getU16();
    if (lookType != 0) {
        outfit.setCategory(ThingCategoryCreature);
        // An unknown look is logged and replaced by 0 instead of throwing. Its colour bytes are
        // still read below, so the records after it stay readable.
        if (lookType >= typeCount(ThingCategoryCreature)) {
            g_logger.traceError("invalid outfit looktype {}", lookType);
            outfit.setId(0);
        } else {
            outfit.setId(lookType);
        }
        outfit.setHead(msg->getU8());
        outfit.setBody(msg->getU8());
        outfit.setLegs(msg->getU8());
        outfit.setFeet(msg->getU8());
        outfit.setAddons(msg->getU8());
        outfit.setHeadEffect(msg->getU8());
        outfit.setBodyEffect(msg->getU8());
        outfit.setLegsEffect(msg->getU8());
        outfit.setFeetEffect(msg->getU8());
    } else {
        const uint16_t itemLook = msg->getU16();
        if (itemLook != 0) {
            outfit.setCategory(ThingCategoryItem);
            if (itemLook >= typeCount(ThingCategoryItem)) {
                g_logger.traceError("invalid outfit looktypeex {}", itemLook);
                outfit.setAuxId(0);
            } else {
                outfit.setAuxId(itemLook);
            }
        } else {
            // Both looks are 0, so one more byte chooses between the two fixed effects; 1 alone
            // selects the visible one.
            outfit.setCategory(ThingCategoryEffect);
            outfit.setAuxId(msg->getU8() == 1 ? kOutfitEffectVisible : kOutfitEffectInvisible);
        }
    }

    outfit.setMount(msg->getU16());
    outfit.setMountHead(msg->getU8());
    outfit.setMountBody(msg->getU8());
    outfit.setMountLegs(msg->getU8());
    outfit.setMountFeet(msg->getU8());
    outfit.setMountHeadEffect(msg->getU8());
    outfit.setMountBodyEffect(msg->getU8());
    outfit.setMountLegsEffect(msg->getU8());
    outfit.setMountFeetEffect(msg->getU8());
    outfit.setCompanion(msg->getU16());
    outfit.setCompanionFlying(msg->getU8() == 1);
    outfit.setFootprint(msg->getU8());
    outfit.setWings(msg->getU16());
    return outfit;
}

// An id of 0 means it is still in the message; callers that have already consumed it pass it in.
// Throws when the created item has id 0, which abandons the rest of the message.
ItemPtr ProtocolGame::getItem(const InputMessagePtr& msg, int id)
{
    if (id == 0)
        id = msg->getU16();
    const ItemPtr item = Item::create(id);
    if (item->getId() == 0)
        stdext::throw_exception(fmt::format("unable to create item with invalid id {}", id));
    // Present for each item, whatever its type. The attributes decide only whether it is applied
    // as a count, not whether it is read.
    const uint32_t countOrSubType = msg->getU32();
    const ThingType* type = item->rawGetThingType();
    if (type->hasAttribute(ThingAttrStackable) || type->hasAttribute(ThingAttrFluidContainer) ||
        type->hasAttribute(ThingAttrSplash) || type->hasAttribute(ThingAttrChargeable))
        item->setCount(int(countOrSubType));
    return item;
}

// The form used for things on the map: the common item, then a flag byte. A nonzero flag is
// followed by a u16 and two strings for the tooltip; with 0 the record ends there.
ItemPtr ProtocolGame::getMapItem(const InputMessagePtr& msg, int id)
{
    const ItemPtr item = getItem(msg, id);
    if (msg->getU8() != 0) {
        const uint16_t clientId = msg->getU16();
        const std::string name = msg->getString();
        const std::string text = msg->getString();
        item->setTooltip(clientId, name, text);
    }
    return item;
}

// The common item followed by nine bytes of extras. An overlay of 0 or a timer of 0 sets nothing
// on the item, but their bytes are consumed all the same. protocolread::inventoryItem reads the
// same layout and has to change together with this one.
ItemPtr ProtocolGame::getInventoryItem(const InputMessagePtr& msg, int id)
{
    const ItemPtr item = getItem(msg, id);
    item->setIndicator(msg->getU8());
    item->setEnchantSlots(msg->getU8());
    const uint16_t overlay = msg->getU16();
    if (overlay != 0)
        item->setOverlayNumber(overlay);
    const uint8_t timerKind = msg->getU8();
    const uint32_t timer = msg->getU32();
    if (timer != 0) {
        // Kind 1 becomes a point in time, the current second plus the timer; other kinds keep the
        // number as a duration. With 60 read at second 1000, the first stores 1060 and the second
        // 60.
        if (timerKind == 1)
            item->setExpireTime(int64_t(std::time(nullptr)) + timer);
        else
            item->setDuration(timer);
    }
    return item;
}

StaticTextPtr ProtocolGame::getStaticText(const InputMessagePtr& msg)
{
    const uint8_t colorIndex = msg->getU8();
    const std::string font = msg->getString();
    const std::string text = msg->getString();
    const StaticTextPtr staticText = makePooled<StaticText>();
    staticText->setText(text);
    staticText->setFont(font);
    staticText->setColor(Color::from8bit(colorIndex));
    return staticText;
}

// Reads one of three forms, named by the marker in `form` or, when that is 0, by the next u16. A
// turn is a short record for a creature already on the map. New and known records share a long
// state block, which is read to its end even when no creature was found, and the result is then
// null.
CreaturePtr ProtocolGame::getCreature(const InputMessagePtr& msg, int form)
{
    if (form == 0)
        form = msg->getU16();

    if (form == kCreatureTurn) {
        const uint32_t id = msg->getU32();
        const uint8_t direction = msg->getU8();
        const bool blocking = msg->getU8() != 0;
        const CreaturePtr creature = g_map.getCreatureById(id);
        if (!creature) {
            g_logger.traceError("invalid creature");
            return nullptr;
        }
        creature->onTurn(Qvc::Direction(direction));
        creature->setPassable(!blocking);
        return creature;
    }
    if (form != kNewCreature && form != kKnownCreature)
        stdext::throw_exception("invalid creature opcode");

    CreaturePtr creature;
    if (form == kKnownCreature) {
        const uint32_t id = msg->getU32();
        creature = g_map.getCreatureById(id);
        if (!creature)
            g_logger.traceError("server said that a creature is known, but it's not");
    } else {
        // The new form names two ids: one to drop from the map and the one the creature will
        // carry.
        const uint32_t removeId = msg->getU32();
        const uint32_t id = msg->getU32();
        const uint8_t type = msg->getU8();
        const bool nameHidden = msg->getU8() != 0;
        const std::string name = Game::formatCreatureName(msg->getString());

        const uint32_t localId = m_localPlayer ? m_localPlayer->getId() : 0;
        g_map.removeCreatureById(removeId);
        // A leftover creature with the same id is dropped before the new object is added. The
        // local player is exempt because its existing object is reused just below.
        if (id != localId)
            g_map.removeCreatureById(id);

        if (m_localPlayer && id == localId) {
            creature = m_localPlayer;
        } else if (type == 0) {
            // The character logging in is known by name until the server gives it its id.
            if (m_localPlayer && localId == 0 && m_localPlayer->getName() == name)
                creature = m_localPlayer;
            else
                creature = std::make_shared<Player>();
        } else if (type == 1) {
            // Types 1, 2 and 5 choose the class. An unlisted type leaves the creature null, and
            // the state block after it is still read.
            creature = std::make_shared<Monster>();
        } else if (type == 2 || type == 5) {
            creature = std::make_shared<Npc>();
        } else {
            g_logger.traceError("creature type is invalid");
        }
        if (creature) {
            // The id is set before the creature is added, since the map looks creatures up by id.
            // For a local player matched by name, this is where it receives its id.
            creature->setId(id);
            creature->setNameHidden(nameHidden);
            creature->setName(name);
            g_map.addCreature(creature);
        }
    }

    CreatureState state;
    state.healthBarHidden = msg->getU8() != 0;
    state.healthPercent = msg->getU8();
    state.hasMana = msg->getU8() == 1;
    state.manaPercent = msg->getU8();
    state.dummy = msg->getU8() != 0;
    state.direction = msg->getU8();
    state.outfit = getOutfit(msg);
    state.light.intensity = msg->getU8();
    state.light.color = msg->getU8();
    state.speed = msg->getU16();
    state.skull = msg->getU8();
    state.shield = msg->getU8();
    state.titleColor = msg->getU8();
    state.title = msg->getString();
    state.titleStyling = msg->getString();
    state.titleShader = msg->getString();
    state.textColor = msg->getU8();
    state.text = msg->getString();
    // Only the new form carries these two bytes. Reading them for a known creature would take its
    // type and icon bytes instead; left at their defaults, they change nothing.
    if (form == kNewCreature) {
        state.specialSquareColor = msg->getU8();
        state.emblem = msg->getU8();
    }
    state.creatureType = msg->getU8();
    state.icon = msg->getU8();
    state.race = msg->getU8();
    state.blocking = msg->getU8() != 0;
    state.spectatable = msg->getU8() != 0;

    // Checked only now, with the whole record consumed, so the next thing is read from the right
    // place.
    if (!creature)
        return nullptr;
    applyCreatureState(creature, state);
    // The first full record for the local player marks it as known; later ones skip this.
    if (creature == m_localPlayer && !m_localPlayer->isKnown())
        m_localPlayer->setKnown(true);
    return creature;
}

// The u16 is consumed here and passed on, so the readers below do not read it again. Since 0 is
// rejected first, it cannot be mistaken for their "read it yourself" value.
ThingPtr ProtocolGame::getThing(const InputMessagePtr& msg)
{
    const uint16_t id = msg->getU16();
    if (id == 0)
        stdext::throw_exception("invalid thing id");
    if (id == kStaticTextId)
        return getStaticText(msg);
    if (id == kNewCreature || id == kKnownCreature || id == kCreatureTurn)
        return getCreature(msg, id);
    return getMapItem(msg, id);
}

// Finds an existing thing and creates none. The record is 6 bytes with a creature id (u16 marker,
// u32) and also 6 with a position (u16, u16, u8, u8). A failed lookup is logged and returns null
// with the record fully consumed.
ThingPtr ProtocolGame::getThingByPositionOrId(const InputMessagePtr& msg)
{
    const uint16_t x = msg->getU16();
    if (x == kCreatureById) {
        const uint32_t id = msg->getU32();
        CreaturePtr creature = g_map.getCreatureById(id);
        if (!creature)
            g_logger.traceError("no creature with id {}", id);
        return creature;
    }
    const uint16_t y = msg->getU16();
    const uint8_t z = msg->getU8();
    const uint8_t stackPos = msg->getU8();
    const Position position(x, y, z);
    ThingPtr thing = g_map.getThing(position, stackPos);
    if (!thing)
        g_logger.traceError("no thing at pos:{} {} {}, stackpos:{}", x, y, int(z), int(stackPos));
    return thing;
}

// Replaces the contents of a square with the things in the message and returns how many following
// squares are empty and have no data of their own.
int ProtocolGame::setTileDescription(const InputMessagePtr& msg, const Position& position)
{
    g_map.highlightTile(position);
    g_map.cleanTile(position);
    // The highlight collects the square's changes into one notification, error or not.
    struct ClearHighlight
    {
        ~ClearHighlight() { g_map.clearHighlightedTile(); }
    } clearHighlight;

    for (int stackPos = 0; stackPos < kMaxTileThings; ++stackPos) {
        // Peeked rather than read, because a value below the end marker is the id that getThing
        // must read itself. At the marker it is consumed, and 0xFF05 returns 5.
        if (msg->peekU16() >= kTileEnd)
            return msg->getU16() & 0xFF;
        g_map.addThing(getThing(msg), position, stackPos);
    }
    return 0;
}

// Walks the floor column by column, x outside and y inside, which must match the order in the
// message. `skip` comes in from the previous floor and the remainder is returned for the next. On
// a 2 by 3 floor whose first square returns 4, the next four are cleaned without reading and the
// sixth is read.
int ProtocolGame::setFloorDescription(const InputMessagePtr& msg, int x, int y, int z, int width, int height,
                                      int offset, int skip)
{
    for (int nx = 0; nx < width; ++nx) {
        for (int ny = 0; ny < height; ++ny) {
            // The offset shifts the floor diagonally relative to the centre's floor. The mask
            // keeps coordinates within 16 bits, so -3 becomes 65533.
            const Position position((x + nx + offset) & 0xFFFF, (y + ny + offset) & 0xFFFF, int16_t(z));
            if (skip > 0) {
                g_map.cleanTile(position);
                --skip;
            } else {
                skip = setTileDescription(msg, position);
            }
        }
    }
    return skip;
}

// Chooses the floors and their order. From a centre at 7 or above, floors 7 down to 0 are read;
// from a deeper one, two floors above to two below, cut at the last floor. The offset is the
// centre's floor minus the one being read: for z 5, floor 7 gets -2 and floor 0 gets 5. One skip
// count runs through them all.
void ProtocolGame::setMapDescription(const InputMessagePtr& msg, int x, int y, int z, int width, int height)
{
    int skip = 0;
    if (z <= 7) {
        for (int nz = 7; nz >= 0; --nz)
            skip = setFloorDescription(msg, x, y, nz, width, height, z - nz, skip);
        return;
    }
    // A centre below the deepest floor describes no floor at all.
    for (int nz = z - 2; nz <= std::min(z + 2, Map::kFloors - 1); ++nz)
        skip = setFloorDescription(msg, x, y, nz, width, height, z - nz, skip);
}

// Handles a full map description. The position is validated before the player or the map is
// touched, and the map's centre is set before the squares are filled.
void ProtocolGame::parseMapDescription(const InputMessagePtr& msg)
{
    const Position position = getPosition(msg);
    if (!position.isMapPosition())
        stdext::throw_exception("map description outside the map");
    // Until the first description has been read, the local player's position is taken from the
    // centre; later descriptions leave it alone.
    if (!m_mapKnown && m_localPlayer)
        m_localPlayer->setPosition(position);
    g_map.setCentralPosition(position);
    const AwareRange& range = g_map.getAwareRange();
    // The area starts at the top left corner, and the 1 counts the centre's own column and row: 8
    // left and 9 right make a width of 18.
    setMapDescription(msg, position.x - range.left, position.y - range.top, position.z, range.left + range.right + 1,
                      range.top + range.bottom + 1);

    if (!m_mapKnown) {
        // Queued on the dispatcher instead of called here, and only after the squares were read,
        // so an exception during reading raises neither event and leaves m_mapKnown unset.
        m_game.getDispatcher().addEvent([] { g_lua.callGlobalField("g_game", "onMapKnown"); });
        m_mapKnown = true;
    }
    m_game.getDispatcher().addEvent([] { g_lua.callGlobalField("g_game", "onMapDescription"); });
}

/*
 * Turns the world part of the server's messages into changes of the global map: scrolls, floor
 * changes, things added, replaced, moved or removed, and short-lived effects. parseWorldMessage
 * picks the handler by opcode and passes the rest on to the creature records. Scrolls and floor
 * changes start from the map's central position and move it for the next record, so records must
 * be applied in the order they arrive. Handlers of things and effects read their fields before
 * judging the content, which keeps the message in step when an id is bad or a thing is missing.
 */
#include "client/game/ProtocolGame.h"
#include "client/world/AnimatedText.h"
#include "client/world/Creature.h"
#include "client/world/Effect.h"
#include "client/world/Item.h"
#include "client/world/Map.h"
#include "client/world/Missile.h"
#include "client/world/ThingTypeManager.h"
#include "client/world/Tile.h"

#include "framework/core/Logger.h"
#include "framework/net/InputMessage.h"
#include "framework/util/exception.h"

namespace {

enum MapOpcode : uint16_t
{
    MapDescription = 0x64,
    MapNorth = 0x65,
    MapEast = 0x66,
    MapSouth = 0x67,
    MapWest = 0x68,
    TileUpdate = 0x69,
    TileAddThing = 0x6A,
    TileTransform = 0x6B,
    TileRemove = 0x6C,
    CreatureMove = 0x6D,
    WorldLight = 0x82,
    MagicEffect = 0x83,
    AnimatedTextMessage = 0x84,
    MissileMessage = 0x85,
    Footprint = 0x55,
    FloorChangeUp = 0xBE,
    FloorChangeDown = 0xBF,
};

/// Whether an effect or missile of this type and source is worth making: the id must name a type
/// (else logged) and the map's view must draw the source (without a view nothing is drawn).
bool isShownShortLived(ThingCategory category, uint16_t id, uint8_t source, const char* kind)
{
    // Id 0 is no type and the size is an exclusive limit: with a list of 100 types, 1 to 99 pass.
    if (id == 0 || id >= g_things.getThingTypes(category).size()) {
        g_logger.traceError("invalid {} id {}", kind, id);
        return false;
    }
    const MapViewSinkPtr& view = g_map.getMapView();
    return view && view->isDrawingEffectSource(source);
}

} // namespace

void ProtocolGame::parseWorldMessage(const InputMessagePtr& msg, uint16_t opcode)
{
    switch (opcode) {
    case MapDescription:
        parseMapDescription(msg);
        break;
    case MapNorth:
    case MapEast:
    case MapSouth:
    case MapWest:
        parseMapSlice(msg, opcode);
        break;
    case TileUpdate:
        setTileDescription(msg, getPosition(msg));
        break;
    case TileAddThing: {
        const Position position = getPosition(msg);
        const int stackPos = msg->getU8();
        g_map.addThing(getThing(msg), position, stackPos);
        break;
    }
    case TileTransform:
        parseTileTransform(msg);
        break;
    case TileRemove:
        parseTileRemove(msg);
        break;
    case CreatureMove:
        parseCreatureMove(msg);
        break;
    case WorldLight: {
        Light light;
        light.intensity = msg->getU8();
        light.color = msg->getU8();
        g_map.setLight(light);
        break;
    }
    case MagicEffect:
        parseMagicEffect(msg);
        break;
    case AnimatedTextMessage:
        parseAnimatedText(msg);
        break;
    case MissileMessage:
        parseMissile(msg);
        break;
    case Footprint:
        parseFootprint(msg);
        break;
    case FloorChangeUp:
        parseFloorChangeUp(msg);
        break;
    case FloorChangeDown:
        parseFloorChangeDown(msg);
        break;
    default:
        parseCreatureMessage(msg, opcode);
        break;
    }
}

// Reads the one row or column that comes into view after a step, then moves the centre a square
// that way. With the centre at (100, 100), left 8, right 9 and top 6, north reads 18 squares from
// (92, 93) and leaves the centre at (100, 99). The centre changes last, so a slice that throws
// leaves it where it was.
void ProtocolGame::parseMapSlice(const InputMessagePtr& msg, uint16_t opcode)
{
    const Position centre = g_map.getCentralPosition();
    const AwareRange& range = g_map.getAwareRange();
    const int width = range.left + range.right + 1;
    const int height = range.top + range.bottom + 1;
    Position next = centre;
    switch (opcode) {
    case MapNorth:
        setMapDescription(msg, centre.x - range.left, centre.y - 1 - range.top, centre.z, width, 1);
        next.y -= 1;
        break;
    case MapEast:
        setMapDescription(msg, centre.x + 1 + range.right, centre.y - range.top, centre.z, 1, height);
        next.x += 1;
        break;
    case MapSouth:
        setMapDescription(msg, centre.x - range.left, centre.y + 1 + range.bottom, centre.z, width, 1);
        next.y += 1;
        break;
    // West; the dispatcher lets no other opcode through.
    default:
        setMapDescription(msg, centre.x - 1 - range.left, centre.y - range.top, centre.z, 1, height);
        next.x -= 1;
        break;
    }
    g_map.setCentralPosition(next);
}

// Going up brings new floors in two cases: arriving at 7 reads floors 5 down to 0, and arriving
// deeper than 7 reads the single floor two above. Arriving above 7 reads nothing and just moves
// the centre. The offset passed along is the old floor minus the floor read, 8 - 5 = 3 for the
// first.
void ProtocolGame::parseFloorChangeUp(const InputMessagePtr& msg)
{
    const Position centre = g_map.getCentralPosition();
    const AwareRange& range = g_map.getAwareRange();
    const int width = range.left + range.right + 1;
    const int height = range.top + range.bottom + 1;
    const int x = centre.x - range.left;
    const int y = centre.y - range.top;
    const int z = centre.z - 1;
    if (z < 0)
        stdext::throw_exception("floor change above the highest floor");
    if (z == 7) {
        int skip = 0;
        // A run of empty squares can cross from one floor to the next, so the remainder of each
        // floor is fed into the following one.
        for (int nz = 5; nz >= 0; --nz)
            skip = setFloorDescription(msg, x, y, nz, width, height, 8 - nz, skip);
    } else if (z > 7) {
        setFloorDescription(msg, x, y, z - 2, width, height, 3, 0);
    }
    // x and y grow by one as z drops by one: (100, 100, 8) becomes (101, 101, 7).
    // parseFloorChangeDown does the reverse, so going up and down again ends on the same centre.
    g_map.setCentralPosition(Position(centre.x + 1, centre.y + 1, int16_t(z)));
}

void ProtocolGame::parseFloorChangeDown(const InputMessagePtr& msg)
{
    const Position centre = g_map.getCentralPosition();
    const AwareRange& range = g_map.getAwareRange();
    const int width = range.left + range.right + 1;
    const int height = range.top + range.bottom + 1;
    const int x = centre.x - range.left;
    const int y = centre.y - range.top;
    const int z = centre.z + 1;
    if (z >= Map::kFloors)
        stdext::throw_exception("floor change below the deepest floor");
    // Arriving at 8 reads floors 8, 9 and 10 with offsets -1, -2 and -3, the old floor 7 minus the
    // floor read.
    if (z == 8) {
        int skip = 0;
        for (int nz = 8, offset = -1; nz <= 10; ++nz, --offset)
            skip = setFloorDescription(msg, x, y, nz, width, height, offset, skip);
    } else if (z > 8 && z < 14) {
        // Going from floor 9 to 10 reads floor 12. The limit of 14 keeps z + 2 at 15 or less;
        // arriving at 14 or deeper reads no floor.
        setFloorDescription(msg, x, y, z + 2, width, height, -3, 0);
    }
    g_map.setCentralPosition(Position(centre.x - 1, centre.y - 1, int16_t(z)));
}

void ProtocolGame::parseTileTransform(const InputMessagePtr& msg)
{
    const ThingPtr oldThing = getThingByPositionOrId(msg);
    // Read before the old thing is checked, as its bytes must be consumed even if there is nothing
    // to replace.
    const ThingPtr newThing = getThing(msg);
    if (!oldThing) {
        g_logger.traceError("no thing");
        return;
    }
    // Taken while the old thing is still on the map, so that the new one is added at the same
    // place in the stack.
    const Position position = oldThing->getPosition();
    const int stackPos = oldThing->getStackPos();
    if (!g_map.removeThing(oldThing)) {
        g_logger.traceError("unable to remove thing");
        return;
    }
    g_map.addThing(newThing, position, stackPos);
}

void ProtocolGame::parseTileRemove(const InputMessagePtr& msg)
{
    const ThingPtr thing = getThingByPositionOrId(msg);
    if (!thing) {
        g_logger.traceError("no thing");
        return;
    }
    // A creature that stands on no tile has nothing to be removed from, so this ends without a log
    // line.
    if (thing->isCreature() && !thing->getTile())
        return;
    if (!g_map.removeThing(thing))
        g_logger.traceError("unable to remove thing");
}

void ProtocolGame::parseCreatureMove(const InputMessagePtr& msg)
{
    const ThingPtr thing = getThingByPositionOrId(msg);
    const Position newPosition = getPosition(msg);
    if (!thing || !thing->isCreature()) {
        g_logger.traceError("no creature found to move");
        // The client's map does not match the server's record here, so a refresh is requested and
        // the move is dropped.
        sendMapRefreshRequest();
        return;
    }
    const auto creature = std::static_pointer_cast<Creature>(thing);
    // The same object is taken off and put back, so the creature keeps its identity across the
    // move; a failed removal does not stop it from being placed.
    g_map.removeThing(creature);
    creature->allowAppearWalk();
    g_map.addThing(creature, newPosition, -1);
}

void ProtocolGame::parseMagicEffect(const InputMessagePtr& msg)
{
    const Position position = getPosition(msg);
    const uint16_t effectId = msg->getU16();
    const uint8_t source = msg->getU8();
    const uint16_t duration = msg->getU16();

    // Checked before an object is taken from the pool, so a rejected effect costs none.
    if (!isShownShortLived(ThingCategoryEffect, effectId, source, "effect"))
        return;
    const EffectPtr effect = Effect::createPooled();
    effect->setId(effectId);
    effect->setSource(Qvc::EffectSource(source));
    effect->setCustomDuration(duration);
    g_map.addThing(effect, position, -1);
}

void ProtocolGame::parseAnimatedText(const InputMessagePtr& msg)
{
    const Position position = getPosition(msg);
    const uint8_t colorIndex = msg->getU8();
    const std::string text = msg->getString();
    const uint8_t mode = msg->getU8();
    const uint16_t itemId = msg->getU16();

    const AnimatedTextPtr animatedText = AnimatedText::createPooled();
    animatedText->setColorIndex(colorIndex);
    animatedText->setText(text);
    animatedText->setMode(mode);
    if (itemId != 0)
        animatedText->setItem(Item::create(itemId));
    g_map.addThing(animatedText, position, -1);
}

void ProtocolGame::parseMissile(const InputMessagePtr& msg)
{
    const Position from = getPosition(msg);
    const Position to = getPosition(msg);
    const uint16_t missileId = msg->getU16();
    const uint8_t source = msg->getU8();

    if (!isShownShortLived(ThingCategoryMissile, missileId, source, "missile"))
        return;
    const MissilePtr missile = Missile::createPooled();
    missile->setId(missileId);
    missile->setPath(from, to);
    missile->setSource(Qvc::EffectSource(source));
    g_map.addThing(missile, from, -1);
}

void ProtocolGame::parseFootprint(const InputMessagePtr& msg)
{
    const Position position = getPosition(msg);
    const uint32_t footprintId = msg->getU32();
    const uint8_t direction = msg->getU8();
    // Without a tile at the position the footprint is dropped.
    if (const TilePtr& tile = g_map.getTile(position))
        tile->addFootprint(footprintId, Qvc::Direction(direction));
}

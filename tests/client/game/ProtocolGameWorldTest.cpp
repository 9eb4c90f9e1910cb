/*
 * Feeds hand-built server messages to the game protocol and checks what they do to the map, its
 * creatures, effects, missiles and texts. Messages go in whole through parseMessage, often with a
 * trailing ping that shows the bytes before it were read exactly, or as single records passed to
 * one reader, where a trailing byte serves the same end. Results are read from the shared g_map,
 * the Lua events and the lines added to the shared log. Walks and lifetimes run on a clock that
 * the tests move with harness.advance, and map events wait for a dispatcher poll, so the order of
 * these calls matters.
 */
#include "GameLuaEvents.h"
#include "GameTestSupport.h"
#include "WorldTestData.h"

#include "client/world/AnimatedText.h"
#include "client/world/Effect.h"
#include "client/world/Item.h"
#include "client/world/LocalPlayer.h"
#include "client/world/Map.h"
#include "client/world/Missile.h"
#include "client/world/StaticText.h"
#include "client/world/ThingTypeManager.h"
#include "client/world/Tile.h"
#include "client/world/WorldTime.h"

#include "framework/core/Logger.h"
#include "framework/resources/FileStream.h"
#include "support/DatWriter.h"
#include "support/ServerMessage.h"

#include <gtest/gtest.h>

#include <ctime>

using namespace gametest;
using namespace worldtest;

namespace {

/// A protocol with a local player on a loaded thing-type file, a clean map and a driven clock.
class ProtocolGameWorldTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(loadThingTypes());
        openWorld(harness, view);
        // Made after the time source is set, so its steps run on the driven dispatcher.
        player = std::make_shared<LocalPlayer>();
        // Id and name match the player's own record in the starting map, so the protocol uses this
        // object for it instead of making a second creature.
        player->setId(ids::Player);
        player->setName("Knight");
        protocol->setLocalPlayer(player);
    }

    // g_map outlives the fixture, so the world opened in SetUp has to be closed again between
    // tests.
    void TearDown() override { closeWorld(harness); }

    // The handlers run before this returns, so direct changes can be checked at once, while queued
    // events need a poll. The parameter hides the helper of the same name, hence the qualified
    // call.
    void parse(const ServerMessage& message) { protocol->parseMessage(gametest::message(message.bytes())); }

    // For readers that are called directly: the test keeps the message and can see how far the
    // reader got in it.
    InputMessagePtr bytes(const ServerMessage& message) { return gametest::message(message.bytes()); }

    /// A log line without its time, level and stack traceback.
    static std::string stripped(const std::string& line)
    {
        // Steps past two "] " marks. In "[a] [b] no thing" the first is at 2, the second, sought
        // from 4, is at 6, and the text begins at 8. The line must hold both marks.
        const size_t start = line.find("] ", line.find("] ") + 2) + 2;
        // If there is no newline, find gives npos and substr stops at the end of the line.
        return line.substr(start, line.find('\n', start) - start);
    }

    /// Lines logged at a level since the test began.
    std::vector<std::string> logged(Fw::LogLevel level) const
    {
        std::vector<std::string> lines;
        const auto history = g_logger.history();
        // Starts at m_logStart, because the shared log may hold lines from earlier tests. Nothing
        // is consumed, so the lines add up over a test, and loops over cases compare against a
        // size taken beforehand.
        for (size_t i = m_logStart; i < history.size(); ++i)
            if (history[i].level == level)
                lines.push_back(stripped(history[i].line));
        return lines;
    }

    // Returned by value, so a test can change its copy of the map without affecting another call.
    static TestMap world() { return startingMap(); }

    // Does not poll, so the map events it causes stay queued and do not show up in lua.events().
    void enterWorld() { parse(ServerMessage().mapDescription(kCentre, world())); }

    // events() returns the text gathered so far and empties it, so the next call shows just what
    // came in between.
    GameLuaEvents lua;
    // Must stay above protocol, whose initialiser uses harness.game.
    GameHarness harness;
    std::shared_ptr<CapturingProtocol> protocol = std::make_shared<CapturingProtocol>(harness.game);
    std::shared_ptr<LocalPlayer> player;
    std::shared_ptr<MapViewStub> view = std::make_shared<MapViewStub>();
    // Initialised last, so log lines from building the members above are left out, while those
    // from SetUp count.
    size_t m_logStart = g_logger.history().size();
};

/// Empty squares as a run of terminators, at most 256 squares each.
std::string emptySquares(int count)
{
    ServerMessage out;
    while (count > 0) {
        const int run = std::min(count, 256);
        // The low byte is the number of squares beyond the first, so 396 squares become 0xFFFF for
        // 256 and 0xFF8B for 140. After an item, the first terminator also closes the item's own
        // square, so count has to include that square. A count of zero gives no bytes.
        out.u16(uint16_t(0xFF00 | (run - 1)));
        count -= run;
    }
    return out.bytes();
}

TEST_F(ProtocolGameWorldTest, AFullMapDescriptionHoldsExactlyWhatTheServerSent)
{
    enterWorld();

    expectStartingSquares();
    EXPECT_EQ(player->getPosition(), Position(100, 100, 7));

    // The player's own record reuses the local player; the monster is a new creature.
    EXPECT_EQ(g_map.getCreatureById(ids::Player), player);
    EXPECT_TRUE(player->isKnown());
    EXPECT_EQ(player->getName(), "Knight");
    // Index 0 is the ground, so the player standing on it is at index 1.
    EXPECT_EQ(g_map.getTile(Position(100, 100, 7))->getThing(1), player);
    const CreaturePtr monster = g_map.getCreatureById(ids::Monster);
    ASSERT_TRUE(monster);
    EXPECT_TRUE(monster->isMonster());
    EXPECT_EQ(monster->getName(), "Rat");
    EXPECT_EQ(monster->getSpeed(), 100);
    EXPECT_EQ(monster->getPosition(), Position(103, 102, 7));
    EXPECT_EQ(g_map.getCreatures().size(), 2u);
    // A message that can't be parsed is logged at this level, so an empty list shows that the
    // description was read without a break.
    EXPECT_TRUE(logged(Fw::LogProtocol).empty());
    EXPECT_TRUE(logged(Fw::LogError).empty());

    // The map is known once; every description is announced, after the message.
    EXPECT_EQ(lua.events(), "");
    harness.dispatcher.poll();
    EXPECT_EQ(lua.events(), "onMapKnown();onMapDescription();");
    enterWorld();
    harness.dispatcher.poll();
    EXPECT_EQ(lua.events(), "onMapDescription();");
}

TEST_F(ProtocolGameWorldTest, AOneSquareMoveWalksAndAFarOneTeleports)
{
    enterWorld();
    const CreaturePtr monster = g_map.getCreatureById(ids::Monster);

    // This form names the creature by its square and stack position 1; the two moves further down
    // name it by id.
    parse(ServerMessage().creatureMove(WirePosition{103, 102, 7}, 1, WirePosition{104, 102, 7}));
    EXPECT_EQ(monster->getPosition(), Position(104, 102, 7));
    EXPECT_TRUE(monster->isWalking());
    EXPECT_FALSE(g_map.getTile(Position(103, 102, 7))->hasThing(monster));

    // Lets the walk run out, so that isWalking below speaks for the teleport alone.
    harness.advance(5000);
    parse(ServerMessage().creatureMove(ids::Monster, WirePosition{96, 95, 7}));
    EXPECT_EQ(monster->getPosition(), Position(96, 95, 7));
    EXPECT_FALSE(monster->isWalking());
    EXPECT_TRUE(g_map.getTile(Position(96, 95, 7))->hasThing(monster));

    // A move of nothing asks the server for the map again.
    parse(ServerMessage().creatureMove(0x12345678, WirePosition{97, 95, 7}));
    // Fatal, because the next line reads sent[0]. Its first byte is the low byte of the opcode,
    // here that of the map refresh request.
    ASSERT_EQ(protocol->sent.size(), 1u);
    EXPECT_EQ(uint8_t(protocol->sent[0][0]), 0x49);
    // The id is logged in decimal: 0x12345678 is 305419896.
    EXPECT_EQ(logged(Fw::LogError),
              (std::vector<std::string>{"no creature with id 305419896", "no creature found to move"}));
}

TEST_F(ProtocolGameWorldTest, RowsAndColumnsMoveTheCentreAndDropWhatLeft)
{
    enterWorld();
    TestMap map = world();
    // The edges follow from the awareness range. Going north from y = 100 to 99, the new top row
    // is 99 - 8 = 91 and the row that falls away is the old bottom one, 100 + 9 = 109.
    struct Step
    {
        // 0 is north, 1 east, 2 south and 3 west.
        uint8_t direction;
        Position centre;
        Position arrived;  ///< a square of the new edge
        Position departed; ///< a square of the old far edge
    };
    // Awareness: 8 north, 11 east, 9 south, 10 west.
    const Step steps[] = {
        {0, {100, 99, 7}, {100, 91, 7}, {100, 109, 7}},
        {1, {101, 99, 7}, {112, 99, 7}, {90, 99, 7}},
        {2, {101, 100, 7}, {101, 109, 7}, {101, 91, 7}},
        {3, {100, 100, 7}, {90, 100, 7}, {112, 100, 7}},
    };
    WirePosition centre = kCentre;
    for (const Step& step : steps) {
        SCOPED_TRACE(int(step.direction));
        // Lays ground around the new centre in the server's map, so the row or column that comes
        // into range has squares to send.
        map.fillFloor(WirePosition{uint16_t(step.centre.x), uint16_t(step.centre.y), 7}, ids::Ground);
        // The slice is built from the old centre, so centre may be updated only after this line.
        parse(ServerMessage().mapSlice(step.direction, centre, map));
        centre = {uint16_t(step.centre.x), uint16_t(step.centre.y), 7};
        EXPECT_EQ(g_map.getCentralPosition(), step.centre);
        EXPECT_TRUE(g_map.getTile(step.arrived));
        EXPECT_FALSE(g_map.getTile(step.departed));
        // The range is 10 + 1 + 11 = 22 wide and 8 + 1 + 9 = 18 high. A constant count shows that
        // as many squares were dropped as were added.
        EXPECT_EQ(g_map.getTiles(7).size(), 22u * 18u);
    }
    EXPECT_TRUE(logged(Fw::LogProtocol).empty());
}

TEST_F(ProtocolGameWorldTest, FloorChangesReadTheFloorsTheyRevealAndMoveTheCentre)
{
    const int squares = 22 * 18;
    struct Case
    {
        int from;
        uint16_t opcode;
        int floors; ///< floors of squares that follow
        Position centre;
    };
    // Going up moves the centre by +1, +1 and going down by -1, -1. At z = 8 floors 6 to 10 are in
    // view, so rising from 8 to 7 adds the six floors 5 to 0, sinking from 7 to 8 adds 8, 9 and
    // 10, and rising from 9 to 8 adds floor 6. From 13 to 14 nothing is added, since 15 is the
    // deepest floor.
    const Case cases[] = {
        {8, 0xBE, 6, {101, 101, 7}}, {7, 0xBE, 0, {101, 101, 6}}, {9, 0xBE, 1, {101, 101, 8}},
        {7, 0xBF, 3, {99, 99, 8}},   {12, 0xBF, 1, {99, 99, 13}}, {13, 0xBF, 0, {99, 99, 14}},
    };
    for (const Case& c : cases) {
        // Names the case by a single number: from 8 with 0xBE gives 8 * 1000 + 190 = 8190.
        SCOPED_TRACE(c.from * 1000 + c.opcode);
        // Sets the starting floor directly, so no map description is needed and the message holds
        // just the floor change and the ping.
        g_map.setCentralPosition(Position(100, 100, int16_t(c.from)));
        // A ground on the first square read, then skips running across the floors.
        ServerMessage message;
        message.opcode(c.opcode);
        // When no floor is revealed, the next message follows the opcode at once, and squares sent
        // here would be read as further messages.
        if (c.floors > 0)
            message.mapItem(ids::Ground).raw(emptySquares(c.floors * squares));
        // Reached only if the reader takes exactly the squares before it: one floor too many or
        // too few would leave the ping unread or misplaced.
        message.ping();
        const size_t before = logged(Fw::LogProtocol).size();
        const std::string body = message.bytes();
        protocol->parseMessage(gametest::message(body));
        // What follows << is evaluated only when the check fails, so back() is not called on an
        // empty list in a run where nothing was logged.
        EXPECT_EQ(logged(Fw::LogProtocol).size(), before) << logged(Fw::LogProtocol).back();
        EXPECT_EQ(g_map.getCentralPosition(), c.centre);
        EXPECT_EQ(lua.events(), "onPing();");
    }
}

TEST_F(ProtocolGameWorldTest, ThingsAreAddedTransformedAndRemovedByReference)
{
    enterWorld();
    const Position square(101, 100, 7);
    // The square starts with two things. Stack position 1 puts the fluid directly above the first
    // of them and makes the count 3.
    parse(ServerMessage().opcode(0x6A).position({101, 100, 7}).u8(1).mapItem(ids::Fluid, 3));
    ASSERT_EQ(g_map.getTile(square)->getThingCount(), 3);
    EXPECT_EQ(g_map.getThing(square, 1)->getId(), ids::Fluid);

    // A thing reference is a square and a stack position; 1 is where the fluid was just put, and
    // the new item takes the same place.
    parse(ServerMessage().opcode(0x6B).thingReference({101, 100, 7}, 1).mapItem(ids::LastItem));
    EXPECT_EQ(g_map.getThing(square, 1)->getId(), ids::LastItem);

    parse(ServerMessage().opcode(0x6C).thingReference({101, 100, 7}, 1));
    EXPECT_EQ(g_map.getTile(square)->getThingCount(), 2);

    // A transform of nothing still reads its new thing: the ping after it runs.
    parse(ServerMessage().opcode(0x6B).thingReference({50, 50, 7}, 0).mapItem(ids::Plain).ping());
    EXPECT_EQ(lua.events(), "onPing();");
    EXPECT_EQ(logged(Fw::LogError), (std::vector<std::string>{"no thing at pos:50 50 7, stackpos:0", "no thing"}));

    // An invalid item id ends the message.
    parse(ServerMessage().opcode(0x6A).position({101, 100, 7}).u8(1).mapItem(999).ping());
    // Unlike the ping after the failed transform, this one is not reached.
    EXPECT_EQ(lua.events(), "");
    ASSERT_FALSE(logged(Fw::LogProtocol).empty());
    EXPECT_NE(logged(Fw::LogProtocol).back().find("unable to create item with invalid id 999"), std::string::npos);
}

TEST_F(ProtocolGameWorldTest, OutfitsOfEachKind)
{
    struct Case
    {
        // Fields that a row does not name keep the defaults of the record.
        OutfitRecord record;
        ThingCategory category;
        int id;
        // The item or effect id when the outfit is not a creature look, otherwise 0.
        int aux;
        bool logs;
    };
    // An unknown look type gives id 0 and an unknown item gives aux id 0, both with a log line.
    // Effect kind 1 becomes effect 158, while kinds 0 and 2 become 13.
    const Case cases[] = {
        {{.lookType = 2, .head = 3, .feet = 9, .addons = 2}, ThingCategoryCreature, 2, 0, false},
        {{.lookType = 9}, ThingCategoryCreature, 0, 0, true},
        // Without a creature look the default look type stays.
        {{.lookType = 0, .itemLookType = ids::Plain}, ThingCategoryItem, 128, ids::Plain, false},
        {{.lookType = 0, .itemLookType = 999}, ThingCategoryItem, 128, 0, true},
        {{.lookType = 0, .effectKind = 1}, ThingCategoryEffect, 128, 158, false},
        {{.lookType = 0, .effectKind = 0}, ThingCategoryEffect, 128, 13, false},
        {{.lookType = 0, .effectKind = 2}, ThingCategoryEffect, 128, 13, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record.lookType * 1000 + c.record.itemLookType);
        // The mount, companion, footprint and wings are filled in for each row, because they have
        // to be read whatever the look is, even after an invalid one.
        OutfitRecord record = c.record;
        record.mount = 7;
        record.mountBody = 4;
        record.companion = 5;
        record.companionFlying = 1;
        record.footprint = 6;
        record.wings = 8;
        const size_t errorsBefore = logged(Fw::LogError).size();
        // The 0xAB is not part of the record. Reading it next shows that getOutfit stopped exactly
        // at the record's end.
        const auto msg = bytes(ServerMessage().outfit(record).u8(0xAB));
        const Outfit outfit = protocol->getOutfit(msg);
        EXPECT_EQ(msg->getU8(), 0xAB); // in step
        EXPECT_EQ(outfit.getCategory(), c.category);
        EXPECT_EQ(outfit.getId(), c.id);
        EXPECT_EQ(outfit.getAuxId(), c.aux);
        EXPECT_EQ(outfit.getHead(), record.head);
        EXPECT_EQ(outfit.getAddons(), record.addons);
        EXPECT_EQ(outfit.getMount(), 7);
        EXPECT_EQ(outfit.getMountBody(), 4);
        EXPECT_EQ(outfit.getCompanion(), 5);
        EXPECT_TRUE(outfit.isCompanionFlying());
        EXPECT_EQ(outfit.getFootprint(), 6);
        EXPECT_EQ(outfit.getWings(), 8);
        EXPECT_EQ(logged(Fw::LogError).size() - errorsBefore, c.logs ? 1u : 0u);
    }
}

TEST_F(ProtocolGameWorldTest, InventoryItemsKeepTheirTimers)
{
    struct Case
    {
        // Decides how the timer is read: 1 makes it a moment at which the item expires, 0 a plain
        // duration.
        uint8_t kind;
        uint32_t timer;
        bool expires;
        uint32_t duration;
    };
    // Kind 1 with 90 expires 90 seconds from now and has no duration; kind 0 with 90 keeps a
    // duration of 90 and no expiry time. A timer of 0 sets neither, even with kind 1.
    for (const Case& c : {Case{1, 90, true, 0}, Case{0, 90, false, 90}, Case{1, 0, false, 0}}) {
        const auto msg =
            bytes(ServerMessage().u16(ids::Stackable).u32(12).u8(3).u8(2).u16(0).u8(c.kind).u32(c.timer).u8(0xAB));
        // Real time, not the driven clock. It is read before the item, and a second may pass in
        // between, so the check below accepts both now + 90 and now + 91.
        const int64_t now = std::time(nullptr);
        const ItemPtr item = protocol->getInventoryItem(msg);
        EXPECT_EQ(msg->getU8(), 0xAB);
        EXPECT_EQ(item->getCount(), 12);
        EXPECT_EQ(item->getIndicator(), 3);
        EXPECT_EQ(item->getEnchantSlots(), 2);
        EXPECT_EQ(item->getOverlayNumber(), 0);
        if (c.expires) {
            EXPECT_GE(item->getExpireTime(), now + 90);
            EXPECT_LE(item->getExpireTime(), now + 91);
        } else {
            EXPECT_EQ(item->getExpireTime(), 0);
        }
        EXPECT_EQ(item->getDuration(), c.duration);
    }
}

TEST_F(ProtocolGameWorldTest, CreatureRecordsOfEachKindStayInStep)
{
    enterWorld();
    struct Case
    {
        CreatureRecord record;
        bool creature;
        std::string error;
    };
    // The third and fourth rows yield no creature and log an error, yet their records must still
    // be read to the end. The last row updates the monster that enterWorld placed, which is why it
    // is marked as known.
    const Case cases[] = {
        {{.id = 0x50000001, .type = 2, .name = "old town guard"}, true, ""},
        {{.id = 0x50000002, .type = 5, .name = "ghost"}, true, ""},
        {{.id = 0x50000003, .type = 3, .name = "odd"}, false, "creature type is invalid"},
        {{.known = true, .id = 0x5000FFFF, .outfit = {.lookType = 0, .itemLookType = ids::Plain}},
         false,
         "server said that a creature is known, but it's not"},
        {{.known = true, .id = ids::Monster, .healthPercent = 40, .speed = 300, .blocking = 0}, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record.id);
        const size_t errorsBefore = logged(Fw::LogError).size();
        const auto msg = bytes(ServerMessage().creature(c.record).u8(0xAB));
        const CreaturePtr creature = protocol->getCreature(msg);
        EXPECT_EQ(msg->getU8(), 0xAB);
        EXPECT_EQ(bool(creature), c.creature);
        const auto errors = logged(Fw::LogError);
        if (c.error.empty())
            EXPECT_EQ(errors.size(), errorsBefore);
        else
            EXPECT_EQ(errors.back(), c.error);
        if (creature)
            EXPECT_EQ(g_map.getCreatureById(c.record.id), creature);
    }
    // The name was sent in lower case; the words get their capitals when the record is read.
    EXPECT_EQ(g_map.getCreatureById(0x50000001)->getName(), "Old Town Guard");
    EXPECT_TRUE(g_map.getCreatureById(0x50000002)->isNpc());
    const CreaturePtr monster = g_map.getCreatureById(ids::Monster);
    EXPECT_EQ(monster->getHealthPercent(), 40);
    EXPECT_EQ(monster->getSpeed(), 300);
    // The record had blocking 0, which makes the creature passable.
    EXPECT_TRUE(monster->isPassable());

    // A turn changes the direction and passability only.
    const auto turn = bytes(ServerMessage().u16(0x63).u32(ids::Monster).u8(3).u8(1));
    // The return value is not needed, as the record changes the monster already on the map:
    // direction 3 is west, and the final 1 makes it block the way again.
    protocol->getCreature(turn);
    EXPECT_EQ(monster->getDirection(), Qvc::West);
    EXPECT_FALSE(monster->isPassable());
}

TEST_F(ProtocolGameWorldTest, TheLocalPlayerIsRecognisedByNameUntilItHasAnId)
{
    // With an id of 0 the player can't be found by id. "knight" against "Knight" shows that the
    // comparison by name ignores case, and the id 77 is then taken from the record.
    player->setId(0);
    parse(ServerMessage().mapDescription(kCentre, TestMap().addCreature(kCentre, {.id = 77, .name = "knight"})));
    EXPECT_EQ(player->getId(), 77u);
    EXPECT_EQ(g_map.getCreatureById(77), player);
    EXPECT_TRUE(player->isKnown());
}

TEST_F(ProtocolGameWorldTest, SkipCountsRunAcrossFloorsAndStayInsideTheMap)
{
    // A description at z = 8 reads floors 6 to 10; one ground on the first square of floor 6, the
    // rest as skips that cross every floor boundary.
    g_map.setAwareRange({1, 1, 1, 1});
    ServerMessage message;
    // The ground's own square is one of the 45. The single terminator 0xFF2C closes it and skips
    // the 44 others, ending exactly on the last square of the last floor.
    message.opcode(0x64).position({100, 100, 8}).mapItem(ids::Ground).raw(emptySquares(5 * 9)).ping();
    parse(message);
    EXPECT_EQ(lua.events(), "onPing();");
    EXPECT_TRUE(logged(Fw::LogProtocol).empty());
    // Skipped squares get no tile, so the ground's tile is the only one. The range begins at (99,
    // 99), and the shift of two makes that (101, 101).
    EXPECT_EQ(g_map.getTiles().size(), 1u);
    // Floor 6 is two floors above 8: shifted two squares south-east.
    EXPECT_TRUE(g_map.getTile(Position(101, 101, 6)));

    // A centre below the deepest floor is refused, not looped over.
    parse(ServerMessage().opcode(0x64).position({100, 100, 200}).ping());
    // A refused description ends the message, so the ping is not reached.
    EXPECT_EQ(lua.events(), "");
    EXPECT_NE(logged(Fw::LogProtocol).back().find("map description outside the map"), std::string::npos);
}

TEST_F(ProtocolGameWorldTest, EffectsAndMissilesExpireAfterTheirDurations)
{
    enterWorld();
    harness.dispatcher.poll();
    // Throws away the map events raised by the poll, so that the check further down sees the pings
    // alone.
    lua.events();
    const Position square(101, 100, 7);
    // One effect for its 600 ms animation, one for the 2000 ms the server gives.
    parse(
        ServerMessage().magicEffect({101, 100, 7}, ids::Effect, 0, 0).magicEffect({101, 100, 7}, ids::Effect, 1, 2000));
    // The two things that were on the square and the two effects.
    ASSERT_EQ(g_map.getTile(square)->getThingCount(), 4);
    harness.advance(599);
    EXPECT_EQ(g_map.getTile(square)->getThingCount(), 4);
    harness.advance(1);
    EXPECT_EQ(g_map.getTile(square)->getThingCount(), 3);
    // 599 + 1 + 1400 = 2000 ms, the end of the second effect, which leaves the square as it began.
    harness.advance(1400);
    EXPECT_EQ(g_map.getTile(square)->getThingCount(), 2);

    // A 4 x 4 diagonal flies for 356.8 ms.
    parse(ServerMessage().opcode(0x85).position({100, 100, 7}).position({104, 104, 7}).u16(ids::Missile).u8(0));
    ASSERT_EQ(g_map.getFloorMissiles(7).size(), 1u);
    const auto missile = std::static_pointer_cast<Missile>(g_map.getFloorMissiles(7)[0]);
    EXPECT_NEAR(missile->getDuration(), 356.8f, 0.1f);
    EXPECT_EQ(missile->getDirection(), Qvc::SouthEast);
    // Present at 355 ms and gone at 356: the missile goes when the whole milliseconds of its
    // duration are over, without waiting for the fraction.
    harness.advance(355);
    EXPECT_EQ(g_map.getFloorMissiles(7).size(), 1u);
    harness.advance(1);
    EXPECT_TRUE(g_map.getFloorMissiles(7).empty());

    // Hidden sources, a missing view and unknown ids are read whole and dropped.
    view->hiddenSource = 2;
    // The first effect has the hidden source 2, the second an unknown id and the missile id 0. The
    // ping shows that these records were read to their ends although nothing came of them.
    parse(ServerMessage()
              .magicEffect({101, 100, 7}, ids::Effect, 2, 0)
              .magicEffect({101, 100, 7}, 9, 0, 0)
              .opcode(0x85)
              .position({100, 100, 7})
              .position({101, 100, 7})
              .u16(0)
              .u8(0)
              .ping());
    g_map.setMapView(nullptr);
    parse(ServerMessage().magicEffect({101, 100, 7}, ids::Effect, 0, 0).ping());
    EXPECT_EQ(lua.events(), "onPing();onPing();");
    // Still the two original things, so none of the three effects reached the square.
    EXPECT_EQ(g_map.getTile(square)->getThingCount(), 2);
    EXPECT_EQ(logged(Fw::LogError), (std::vector<std::string>{"invalid effect id 9", "invalid missile id 0"}));
}

TEST_F(ProtocolGameWorldTest, AnimatedTextsMergeOnTheirSquare)
{
    // The callback below receives the text as an object, so its class is registered first, after
    // its base.
    g_lua.registerClass("Thing", "LuaObject");
    g_lua.registerClass("AnimatedText", "Thing");
    lua.run("g_map = { onAnimatedText = function(text, value) events = events .. 'text(' .. value .. ');' end }");
    // Colour is a parameter with a default, because texts merge only with one of the same colour.
    auto text = [](const std::string& value, uint8_t colour = 5) {
        return ServerMessage().opcode(0x84).position({101, 100, 7}).u8(colour).string(value).u8(0).u16(0);
    };
    parse(text("500"));
    parse(text("600"));
    // A text that comes 50 ms later still merges; the wait of 100 ms further down is too long.
    harness.advance(50);
    parse(text("1200"));
    ASSERT_EQ(g_map.getAnimatedTexts().size(), 1u);
    const auto merged = std::static_pointer_cast<AnimatedText>(g_map.getAnimatedTexts()[0]);
    // 500 + 600 + 1200 = 2300. The shown text is shortened to 2.3k, while getValue keeps the exact
    // sum.
    EXPECT_EQ(merged->getText(), "2.3k");
    EXPECT_EQ(merged->getValue(), 2300);
    // A merged text is still announced, as it came.
    EXPECT_EQ(lua.events(), "text(500);text(600);text(1200);");

    // Another colour stacks; so does anything after the merge window.
    parse(text("7", 6));
    harness.advance(100);
    parse(text("8"));
    EXPECT_EQ(g_map.getAnimatedTexts().size(), 3u);
    // The clock is now at 50 + 100 + 900 = 1050 ms. The merged text and the "7" from 50 ms have
    // run out, while the "8" from 150 ms lasts until 1150.
    harness.advance(900);
    EXPECT_EQ(g_map.getAnimatedTexts().size(), 1u);
    harness.advance(100);
    EXPECT_TRUE(g_map.getAnimatedTexts().empty());
}

TEST_F(ProtocolGameWorldTest, CreatureMessagesChangeTheirCreatureOrLogOnlyWhereSaid)
{
    enterWorld();
    const CreaturePtr monster = g_map.getCreatureById(ids::Monster);
    // Eleven kinds of creature message in one go, mostly with values of their own, so that a value
    // stored in the wrong property shows.
    parse(ServerMessage()
              .opcode(0x8C)
              .u32(ids::Monster)
              .u8(2)
              .u8(0)
              .opcode(0x8F)
              .u32(ids::Monster)
              .u16(440)
              .opcode(0x90)
              .u32(ids::Monster)
              .u8(3)
              .opcode(0x91)
              .u32(ids::Monster)
              .u8(4)
              .opcode(0x73)
              .u32(ids::Monster)
              .u8(1)
              .opcode(0x95)
              .u32(ids::Monster)
              .u8(2)
              .opcode(0x92)
              .u32(ids::Monster)
              .u8(0)
              .opcode(0x8D)
              .u32(ids::Monster)
              .u8(6)
              .u8(7)
              .opcode(0x36)
              .u32(ids::Monster)
              .u8(55)
              .opcode(0x8E)
              .u32(ids::Monster)
              .outfit({.lookType = 2, .body = 8})
              .opcode(0xE1)
              .u32(ids::Monster)
              .u8(1)
              .string("Sir")
              .string("")
              .string(""));
    EXPECT_TRUE(monster->isHealthBarHidden());
    // Health is the second byte of 0x8C; the 2 before it is not the percentage.
    EXPECT_EQ(monster->getHealthPercent(), 0);
    EXPECT_EQ(monster->getSpeed(), 440);
    EXPECT_EQ(monster->getSkull(), 3);
    EXPECT_EQ(monster->getShield(), 4);
    EXPECT_EQ(monster->getEmblem(), 1);
    EXPECT_EQ(monster->getType(), 2);
    EXPECT_TRUE(monster->isPassable());
    EXPECT_EQ(monster->getLight(), (Light{6, 7}));
    EXPECT_EQ(monster->getManaPercent(), 55);
    EXPECT_EQ(monster->getOutfit().getBody(), 8);
    EXPECT_EQ(monster->getTitle(), "Sir");
    EXPECT_TRUE(logged(Fw::LogError).empty());

    // Every kind for an unknown id is read whole; four of them log.
    const uint32_t unknown = 0x7777;
    // If a handler returned on the missing creature before reading its fields, the leftover bytes
    // would be taken for opcodes and the ping would be lost. The sixteen kinds differ in length,
    // so each has to read its own fields.
    parse(ServerMessage()
              .opcode(0x36)
              .u32(unknown)
              .u8(1)
              .opcode(0x73)
              .u32(unknown)
              .u8(1)
              .opcode(0x86)
              .u32(unknown)
              .u8(1)
              .opcode(0x8C)
              .u32(unknown)
              .u8(1)
              .u8(1)
              .opcode(0x8D)
              .u32(unknown)
              .u8(1)
              .u8(1)
              .opcode(0x8E)
              .u32(unknown)
              .outfit({})
              .opcode(0x8F)
              .u32(unknown)
              .u16(1)
              .opcode(0x90)
              .u32(unknown)
              .u8(1)
              .opcode(0x91)
              .u32(unknown)
              .u8(1)
              .opcode(0x92)
              .u32(unknown)
              .u8(1)
              .opcode(0x93)
              .u32(unknown)
              .u8(0)
              .u8(255)
              .opcode(0x94)
              .u32(unknown)
              .u16(1)
              .opcode(0x95)
              .u32(unknown)
              .u8(1)
              .opcode(0x9E)
              .u32(unknown)
              .u8(1)
              .opcode(0xD5)
              .u32(unknown)
              .u8(1)
              .string("hi")
              .opcode(0xE1)
              .u32(unknown)
              .u8(1)
              .string("a")
              .string("b")
              .string("c")
              .ping());
    EXPECT_EQ(lua.events(), "onPing();");
    EXPECT_EQ(logged(Fw::LogError), std::vector<std::string>(4, "could not get creature"));
}

} // namespace

TEST_F(ProtocolGameWorldTest, CreatureAttachmentsArriveWithRecordsAndMessages)
{
    enterWorld();
    const uint32_t wolfId = 0x50000001;
    // Calls the reader directly, with the optional title, text and square filled in, to see that
    // they arrive with the creature's first record.
    const CreaturePtr wolf = protocol->getCreature(bytes(ServerMessage().creature({.id = wolfId,
                                                                                   .type = 1,
                                                                                   .name = "wolf",
                                                                                   .titleColor = 94,
                                                                                   .title = "Alpha",
                                                                                   .titleStyling = "terminus-14px",
                                                                                   .titleShader = "Glow",
                                                                                   .textColor = 180,
                                                                                   .text = "grr",
                                                                                   .specialSquareColor = 18})));
    ASSERT_TRUE(wolf);
    EXPECT_EQ(wolf->getTitle(), "Alpha");
    EXPECT_EQ(wolf->getTitleColor(), getOutfitColor(94));
    EXPECT_EQ(wolf->getTitleFont(), "terminus-14px");
    EXPECT_EQ(wolf->getTitleShader(), nullptr) << "the game lists no title shaders";
    EXPECT_EQ(wolf->getText(), "grr");
    EXPECT_EQ(wolf->getTextLabel()->getColor(), getOutfitColor(180));
    EXPECT_TRUE(wolf->isSpecialSquareVisible());
    EXPECT_EQ(wolf->getSpecialSquareColor(), getOutfitColor(18));

    // A known record carries no special square and leaves it; an empty text and styling reset theirs.
    protocol->getCreature(bytes(ServerMessage().creature({.known = true, .id = wolfId})));
    EXPECT_EQ(wolf->getText(), "");
    EXPECT_EQ(wolf->getTitleFont(), Creature::kDefaultTitleFont);
    EXPECT_TRUE(wolf->isSpecialSquareVisible());

    // Marks: a lasting one shows and hides the static square in the colour cube; a timed one leaves it.
    parse(ServerMessage().opcode(0x93).u32(wolfId).u8(0).u8(30));
    EXPECT_TRUE(wolf->isStaticSquareVisible());
    EXPECT_EQ(wolf->getStaticSquareColor(), Color::from8bit(30));
    // The byte after the id chooses the mark: 0 is lasting and 1 is timed. Colour 255 hides a
    // lasting mark, but in a timed one it is drawn as black.
    parse(ServerMessage().opcode(0x93).u32(wolfId).u8(1).u8(255));
    EXPECT_TRUE(wolf->isTimedSquareVisible());
    EXPECT_EQ(wolf->getTimedSquareColor(), Color(0, 0, 0));
    EXPECT_TRUE(wolf->isStaticSquareVisible());
    parse(ServerMessage().opcode(0x93).u32(wolfId).u8(0).u8(255));
    EXPECT_FALSE(wolf->isStaticSquareVisible());
    // Outlasts the timed mark, so the next one starts from a hidden square.
    harness.advance(1000);
    EXPECT_FALSE(wolf->isTimedSquareVisible());
    parse(ServerMessage().opcode(0x86).u32(wolfId).u8(215));
    // 215 is the last entry of the 6 x 6 x 6 cube, 5 * 36 + 5 * 6 + 5, which is white. This
    // message has no mode byte and shows the timed square.
    EXPECT_EQ(wolf->getTimedSquareColor(), Color(255, 255, 255));
    // Together with the next step this fixes the timed mark's life at 1000 ms: visible at 999,
    // gone at 1000.
    harness.advance(999);
    EXPECT_TRUE(wolf->isTimedSquareVisible());
    harness.advance(1);
    EXPECT_FALSE(wolf->isTimedSquareVisible());

    // An attached effect plays its 600 ms animation on the creature.
    parse(ServerMessage().opcode(0x94).u32(wolfId).u16(ids::Effect));
    // The new effect is expected at index 1 of the attached effects; the pointer is checked before
    // it is used.
    const EffectPtr effect = wolf->getAttachedEffects()[1];
    ASSERT_TRUE(effect);
    EXPECT_EQ(effect->getId(), ids::Effect);
    EXPECT_EQ(effect->getDuration(), 600);
    // The pointer held by the test keeps the effect alive, so it can still be asked after its time
    // is over.
    harness.advance(600);
    EXPECT_TRUE(effect->isExpired());

    // Special square, text and title messages.
    parse(ServerMessage().opcode(0x9E).u32(wolfId).u8(0));
    EXPECT_FALSE(wolf->isSpecialSquareVisible());
    // Colour 0 hid the special square above; 5 brings it back. The colour comes from the outfit
    // palette, not from the cube that the marks use.
    parse(ServerMessage().opcode(0x9E).u32(wolfId).u8(5));
    EXPECT_EQ(wolf->getSpecialSquareColor(), getOutfitColor(5));
    parse(ServerMessage().opcode(0xD5).u32(wolfId).u8(180).string("hungry"));
    EXPECT_EQ(wolf->getText(), "hungry");
    // An empty text clears the earlier one.
    parse(ServerMessage().opcode(0xD5).u32(wolfId).u8(180).string(""));
    EXPECT_EQ(wolf->getText(), "");
    // The fields are the colour, the title, the styling, which becomes the font, and the shader.
    parse(ServerMessage().opcode(0xE1).u32(wolfId).u8(1).string("Sir").string("verdana-bold").string("Glow"));
    EXPECT_EQ(wolf->getTitle(), "Sir");
    EXPECT_EQ(wolf->getTitleColor(), getOutfitColor(1));
    EXPECT_EQ(wolf->getTitleFont(), "verdana-bold");
    // "Glow" was named in two messages though the game lists no such shader, and neither logged an
    // error.
    EXPECT_TRUE(logged(Fw::LogError).empty());
}

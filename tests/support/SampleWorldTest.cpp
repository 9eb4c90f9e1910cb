/*
 * These tests drive a SampleWorld through the bytes a client would exchange with it, with no
 * networking. The helpers build a login or a request, whose payload is composed with
 * ServerMessage's field writers; the world's answers are then compared byte for byte with messages
 * built the same way, by their first opcode, or field by field through a RequestReader. Each world
 * test makes its own SampleWorld, so it begins at kStart with the slimes at home. Inside a test
 * the order of requests matters, because each walk changes where the next request is judged from.
 */
#include "support/SampleWorld.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

LoginPacket sampleLogin()
{
    LoginPacket login;
    login.accountName = "sample";
    login.password = "sample";
    login.characterName = "Sample Knight";
    return login;
}

// The opcode travels beside the payload, not inside it, so a payload built with ServerMessage must
// start at the request's first field. Single steps leave the payload empty.
ClientRequest request(uint16_t opcode, const std::string& payload = {})
{
    return {opcode, payload};
}

/// An auto-walk of these step codes (counter-clockwise from East = 1).
ClientRequest autoWalk(const std::vector<uint8_t>& codes)
{
    // The payload is the start position, a zero byte, the number of codes in one byte, then one
    // byte for each code: {1, 2, 1, 1} ends in 04 01 02 01 01. The count's byte limits a walk to
    // 255 codes.
    std::string payload = ServerMessage().position(SampleWorld::kStart).u8(0).u8(uint8_t(codes.size())).bytes();
    for (uint8_t code : codes)
        payload += char(code);
    return {0x64, payload};
}

// Joins the low byte and the high byte of the first record's opcode, so 6D 00 gives 0x6D. The
// message must not be empty. The casts to uint8_t matter where char is signed: 0xB5 would
// otherwise widen to a negative number and fill the high byte with ones.
uint16_t firstOpcode(const ServerMessage& message)
{
    return uint16_t(uint8_t(message.bytes()[0]) | uint8_t(message.bytes()[1]) << 8);
}

constexpr uint16_t kNorth = 0x65, kEast = 0x66;

} // namespace

TEST(SampleMapTest, WallsWaterAndTheChestBlockAndTheHouseHasAnUpperFloor)
{
    const SampleMap map;
    struct Case
    {
        WirePosition at;
        bool walkable;
        uint16_t ground;
    } const cases[] = {
        {SampleWorld::kStart, true, SampleMap::kGrass},
        {{146, 130, 7}, false, SampleMap::kWater}, // the pond's middle
        {{146, 138, 7}, true, SampleMap::kSand},   // its beach
        {{124, 115, 7}, false, SampleMap::kStone}, // the house's west wall
        {{128, 119, 7}, true, SampleMap::kStone},  // its door
        {{128, 115, 7}, true, SampleMap::kStone},  // inside
        {SampleMap::kChestPosition, false, SampleMap::kGrass},
        {{128, 115, 6}, true, SampleMap::kStone},  // the floor above
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.at.x) + "," + std::to_string(c.at.y) + "," + std::to_string(c.at.z));
        EXPECT_EQ(map.walkable(c.at), c.walkable);
        // An assertion that ends the test, because front() on an empty list in the next check
        // would be undefined behaviour.
        ASSERT_FALSE(map.square(c.at).empty());
        EXPECT_EQ(map.square(c.at).front().id, c.ground);
    }
    EXPECT_TRUE(map.square({99, 120, 7}).empty());
    EXPECT_FALSE(map.walkable({164, 120, 7}));
    // The beach's squares wear the grass's fringe on each side that meets grass: the beach's top square
    // has grass north, east and west of it, water south.
    std::vector<uint16_t> beachTop;
    for (const SampleMap::Item& item : map.square({146, 121, 7}))
        beachTop.push_back(item.id);
    // The comparison covers the order too: the ground first, then the borders. The border ids
    // count from kGrassBorderNorth, with 1 added for east and 3 for west; the id with 2 added is
    // absent because the south side meets water.
    EXPECT_EQ(beachTop, (std::vector<uint16_t>{SampleMap::kSand, SampleMap::kGrassBorderNorth,
                                               SampleMap::kGrassBorderNorth + 1, SampleMap::kGrassBorderNorth + 3}));
}

TEST(SampleWorldTest, OnlyTheSampleLoginEntersTheWorld)
{
    SampleWorld world;
    const ServerMessage entered = world.login(sampleLogin());
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the answer begins with the login and enter-game records and leaves whatever follows them
    // unchecked.
    EXPECT_EQ(entered.bytes().rfind(ServerMessage().login(SampleWorld::kPlayerId).enterGame().bytes(), 0), 0u);

    LoginPacket wrongPassword = sampleLogin();
    wrongPassword.password = "guess";
    EXPECT_EQ(world.login(wrongPassword).bytes(), ServerMessage().loginError("Wrong account or password.").bytes());
    LoginPacket otherCharacter = sampleLogin();
    otherCharacter.characterName = "Somebody";
    EXPECT_EQ(firstOpcode(world.login(otherCharacter)), 0x14);
    EXPECT_FALSE(world.accepts(otherCharacter));
}

TEST(SampleWorldTest, StepsAreAnsweredWithTheMoveAndAStepIntoAWallIsCancelled)
{
    SampleWorld world;
    // Three steps east lead from (120, 120) to (123, 120), and the step north to (123, 119). Each
    // answer is one message that opens with the move.
    for (uint16_t step : {kEast, kEast, kEast, kNorth}) {
        const std::vector<ServerMessage> answers = world.answer(request(step));
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(firstOpcode(answers[0]), 0x6D);
    }
    EXPECT_EQ(world.playerPosition(), (WirePosition{123, 119, 7}));

    // East of (123, 119) stands the house's wall: the walk is cancelled facing east, with a reason.
    const std::vector<ServerMessage> refused = world.answer(request(kEast));
    ASSERT_EQ(refused.size(), 1u);
    // The cancel and its reason arrive as two records in one message, which is why the size above
    // is 1. The byte after 0xB5 is the direction faced, 1 for east.
    EXPECT_EQ(refused[0].bytes(), ServerMessage().opcode(0xB5).u8(1).textMessage(20, "Sorry, not possible.").bytes());
    EXPECT_EQ(world.playerPosition(), (WirePosition{123, 119, 7}));
}

TEST(SampleWorldTest, AnAutoWalkIsAnsweredStepByStepUntilSomethingBlocksIt)
{
    SampleWorld world;
    // East, north-east, east, east: the last runs into the house's west wall at (124, 119).
    const std::vector<ServerMessage> answers = world.answer(autoWalk({1, 2, 1, 1}));
    // The walk passes (121, 120), (122, 119) and (123, 119), which makes three moves; the blocked
    // fourth step adds the cancel as the fourth message.
    ASSERT_EQ(answers.size(), 4u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(firstOpcode(answers[i]), 0x6D);
    EXPECT_EQ(firstOpcode(answers[3]), 0xB5);
    EXPECT_EQ(world.playerPosition(), (WirePosition{123, 119, 7}));

    // Codes outside 1..8 stand still; a request cut short is dropped.
    EXPECT_TRUE(world.answer(autoWalk({0, 9})).empty());
    // One byte is too short even for the position that opens an auto-walk's payload.
    EXPECT_TRUE(world.answer(request(0x64, "\x01")).empty());
    EXPECT_EQ(world.playerPosition(), (WirePosition{123, 119, 7}));
}

TEST(SampleWorldTest, UsingTheChestFromNextToItOpensItsContainer)
{
    SampleWorld world;
    // Sends a use request for the chest that asks for the given container id, from wherever the
    // character stands at the time of the call. The lambda returns a value, so it can't use
    // ASSERT_EQ, which returns without one; an empty list of answers becomes an empty message
    // instead of an access out of range.
    const auto useChest = [&world](uint8_t containerId) {
        const std::string payload = ServerMessage()
                                        .position(SampleMap::kChestPosition)
                                        .u16(SampleMap::kChest)
                                        .u8(1)
                                        .u8(containerId)
                                        .u8(0)
                                        .bytes();
        const std::vector<ServerMessage> answers = world.answer(request(0x82, payload));
        EXPECT_EQ(answers.size(), 1u);
        return answers.empty() ? ServerMessage() : answers[0];
    };
    // From (120, 120) the chest at (122, 118) is two squares away on both axes. The two steps
    // below leave it one square away diagonally, which is near enough.
    EXPECT_EQ(useChest(0).bytes(), ServerMessage().textMessage(20, "You are too far away.").bytes());

    world.answer(request(kNorth));
    world.answer(request(kEast)); // (121, 119), beside the chest at (122, 118)
    const ServerMessage opened = useChest(3);
    RequestReader reader(opened.bytes());
    EXPECT_EQ(reader.u16(), 0x6E);
    EXPECT_EQ(reader.u8(), 3);
    // Reads one item record of 15 bytes and keeps only its id and count. The other 9 bytes have to
    // be read as well, since nothing separates the fields and the next read starts where this one
    // stops.
    const auto inventoryItem = [&reader] {
        const uint16_t id = reader.u16();
        const uint32_t count = reader.u32();
        reader.u8();
        reader.u8();
        reader.u16();
        reader.u8();
        reader.u32();
        return std::make_pair(id, count);
    };
    EXPECT_EQ(inventoryItem(), std::make_pair(SampleMap::kChest, uint32_t(1)));
    EXPECT_EQ(reader.string(), "Chest");
    EXPECT_EQ(reader.position(), SampleMap::kChestPosition);
    EXPECT_EQ(reader.u8(), SampleWorld::kChestCapacity);
    for (int expected : {0, 0, 0, 0, 1, 0}) // parent, corpse, boss, read-only, unlocked, pages
        EXPECT_EQ(reader.u8(), expected);
    EXPECT_EQ(reader.u16(), 3); // size
    EXPECT_EQ(reader.u16(), 0); // first index
    // The number of items that follow. A different number ends the test here, before the reads
    // below lose their place in the message.
    ASSERT_EQ(reader.u8(), 3);
    EXPECT_EQ(inventoryItem(), std::make_pair(SampleMap::kCoins, uint32_t(25)));
    EXPECT_EQ(inventoryItem(), std::make_pair(SampleMap::kTorch, uint32_t(1)));
    EXPECT_EQ(inventoryItem(), std::make_pair(SampleMap::kApple, uint32_t(3)));
    EXPECT_TRUE(reader.atEnd());

    // The payload is the single byte 3, the container id under which the chest was opened; the
    // answer names the same id.
    const std::vector<ServerMessage> closed = world.answer(request(0x87, std::string(1, '\x03')));
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0].bytes(), ServerMessage().opcode(0x6F).u8(3).bytes());
}

TEST(SampleWorldTest, TalkIsEchoedBackOverTheCharacterAndInTheConsole)
{
    SampleWorld world;
    const std::vector<ServerMessage> said = world.answer(request(0x96, ServerMessage().u8(1).string("hello").bytes()));
    // Mode 1 is one of the modes for which ServerMessage::talk() writes the position. The fields
    // not set here keep their defaults, and the world's answer must match those as well.
    TalkRecord talk;
    talk.speaker = "Sample Knight";
    talk.mode = 1;
    talk.position = SampleWorld::kStart;
    talk.text = "hello";
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].bytes(), ServerMessage().talk(talk).textMessage(20, "You said: hello").bytes());

    // To a channel: only the console's line.
    const std::vector<ServerMessage> inChannel =
        world.answer(request(0x96, ServerMessage().u8(7).u16(5).string("all").bytes()));
    ASSERT_EQ(inChannel.size(), 1u);
    EXPECT_EQ(inChannel[0].bytes(), ServerMessage().textMessage(20, "You said: all").bytes());
}

TEST(SampleWorldTest, SlimesWanderNearHomeOnFreeSquares)
{
    SampleWorld world;
    const std::vector<WirePosition> homes = world.slimePositions();
    ASSERT_EQ(homes.size(), std::size_t(SampleWorld::kSlimes));
    // Counts messages, not moves: a slime that moves outside the client's view gives no message,
    // so the positions are checked separately through slimePositions().
    int seenMoves = 0;
    bool moved = false;
    for (int turn = 0; turn < 200; ++turn) {
        for (const ServerMessage& move : world.wander()) {
            EXPECT_EQ(firstOpcode(move), 0x6D);
            ++seenMoves;
        }
        const std::vector<WirePosition> now = world.slimePositions();
        moved = moved || now != homes;
        for (std::size_t i = 0; i < now.size(); ++i) {
            // The distance is measured from the positions read before the first turn, on each axis
            // by itself, so a slime 3 squares off on both axes still passes.
            EXPECT_LE(std::abs(now[i].x - homes[i].x), 3);
            EXPECT_LE(std::abs(now[i].y - homes[i].y), 3);
            EXPECT_TRUE(world.map().walkable(now[i]));
            EXPECT_NE(now[i], world.playerPosition());
            // Comparing each slime only with the earlier ones checks each pair once: 0 with 1,
            // then 2 with 0 and 1.
            for (std::size_t j = 0; j < i; ++j)
                EXPECT_NE(now[i], now[j]);
        }
    }
    // The checks in the loop would also pass if the slimes stood still, so these two require that
    // at least one moved and that at least one move was reported.
    EXPECT_TRUE(moved);
    EXPECT_GT(seenMoves, 0);
}

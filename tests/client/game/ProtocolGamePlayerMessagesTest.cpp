/*
 * Checks that the records a server sends about the player's own state reach the local player and
 * raise the right script events. The fixture logs in to get a local player. The tests then build
 * raw server bytes, hand them to parse, and read the player's getters or the collected Lua events.
 */
#include "ItemMessagesFixture.h"

#include "client/world/LocalPlayer.h"

#include <gtest/gtest.h>

using namespace gametest;

namespace {

/// The player's own records, read into a game that holds a local player.
class ProtocolGamePlayerMessagesTest : public ItemMessagesTest
{
protected:
    void SetUp() override
    {
        ItemMessagesTest::SetUp();
        // A login makes the local player; the connection attempt goes nowhere that answers.
        game.loginWorldWithToken("t", "World", "127.0.0.1", 1, "Knight", false);
        player = game.getLocalPlayer();
        // A fatal failure here keeps the test body from running, so the bodies use player without
        // a null check.
        ASSERT_TRUE(player);
    }

    void TearDown() override
    {
        // The game is disconnected while the base fixture is still up, because the base tears down
        // its own part next.
        game.processDisconnect();
        ItemMessagesTest::TearDown();
    }

    std::shared_ptr<LocalPlayer> player;
};

TEST_F(ProtocolGamePlayerMessagesTest, StatisticsSkillsAndAccountState)
{
    ServerMessage m;
    // The records follow one another without lengths, so one field read at the wrong width would
    // spoil what comes after it. Capacities are sent in hundredths: 12345 becomes 123.45 and 40000
    // becomes 400.
    m.opcode(0xA0).u32(150).u32(200).u32(12345).u32(40000).u64(99).u64(5000).u16(8).u8(40).u8(1).u16(150);
    m.u32(30).u32(60).u16(3).u16(2).u8(70).u16(100).u16(200).u16(2520).u16(220).u16(15).u16(600);
    m.opcode(0xA1);
    // Level, base and percent differ from skill to skill; skill 7 gets 17, 7 and 57.
    for (int i = 0; i < 8; ++i)
        m.u16(uint16_t(10 + i)).u16(uint16_t(i)).u8(uint8_t(50 + i));
    m.opcode(0x9F).u8(1).u32(0).u8(1).u8(4).u16(2);
    m.opcode(0xA2).u32(6).opcode(0x9C).u8(3).opcode(0x46).position({7, 8, 9}).opcode(0xB6).u16(500);
    parse(m);
    EXPECT_EQ(player->getHealth(), 150);
    EXPECT_EQ(player->getFreeCapacity(), 123.45);
    EXPECT_EQ(player->getTotalCapacity(), 400);
    EXPECT_EQ(player->getExperience(), 5000);
    EXPECT_EQ(player->getLevelPercent(), 40);
    EXPECT_EQ(player->getMagicLevel(), 3);
    EXPECT_EQ(player->getBaseMagicLevel(), 2);
    EXPECT_EQ(player->getSpeed(), 220);
    EXPECT_EQ(player->getOfflineTrainingTime(), 600);
    EXPECT_EQ(player->getSkillLevel(7), 17);
    EXPECT_EQ(player->getSkillBaseLevel(7), 7);
    EXPECT_EQ(player->getSkillLevelPercent(0), 50);
    EXPECT_TRUE(player->isPremium());
    EXPECT_EQ(player->getVocation(), 4);
    EXPECT_TRUE(player->isAccess());
    EXPECT_EQ(player->getStates(), 6);
    EXPECT_EQ(player->getBlessings(), 3);
    EXPECT_EQ(player->getReferencePosition(), Position(7, 8, 9));
    EXPECT_TRUE(player->isWalkLocked());
}

TEST_F(ProtocolGamePlayerMessagesTest, InventoryItemCountsAndCooldowns)
{
    ServerMessage m;
    m.opcode(0x78).u8(3).u16(101).u32(12).u8(0).u8(0).u16(0).u8(0).u32(0);
    // The first 0xF5 list has a count of zero and raises no event; the second has two entries and
    // raises two.
    m.opcode(0x3C).u16(101).u64(70).opcode(0xF5).u16(0).opcode(0xF5).u16(2).u16(100).u64(1).u16(102).u64(2);
    m.opcode(0xA4).u16(9).string("fire").u32(2000).opcode(0xA5).u8(1).u32(1000);
    m.opcode(0xA6).u32(500).opcode(0xF7).u16(101).u32(300);
    parse(m);
    const ItemPtr item = player->getInventoryItem(3);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->getCount(), 12);
    EXPECT_EQ(item->getPosition(), Position(65535, 3, 0));
    EXPECT_EQ(lua.events(), "onItemCount(101,70);onItemCount(100,1);onItemCount(102,2);"
                            "onSpellCooldown(9,fire,2000);onSpellGroupCooldown(1,1000);onMultiUseCooldown(500);"
                            "onItemCooldown(101,300);");
    parse(ServerMessage().opcode(0x79).u8(3));
    EXPECT_FALSE(player->getInventoryItem(3));
}

TEST_F(ProtocolGamePlayerMessagesTest, UpdateNoticesNameTheArchivesOnly)
{
    lua.run("g_game.onUpdate = function(flags, list, flag, last) "
            "events = events .. flags .. ':' .. table.concat(list, ',') .. ':' .. tostring(flag) .. ':' .. "
            "tostring(last) .. ';' end");
    // The flag word picks the archives: 0x06 names two of them, and zero gives an empty list but
    // still raises the event.
    parse(ServerMessage().opcode(0x11).u32(0x06).u8(1).opcode(0x11).u32(0).u8(0).opcode(0x11).u32(0x3F).u8(0));
    EXPECT_EQ(lua.events(), "6:Velmora.dat.tar.gz,Velmora.spr.tar.gz:true:false;0::false:false;"
                            "63:Velmora_x64.lin.tar.gz,Velmora.dat.tar.gz,Velmora.spr.tar.gz,Velmora.mod.tar.gz,"
                            "Velmora.bin.tar.gz:false:false;");
    EXPECT_EQ(Game::updateArchives(1, 2, false), std::vector<std::string>{"Velmora_x32.exe.tar.gz"});
    // Flag 1 yields the program alone in both calls; the other two arguments decide which form of
    // its name comes back.
    EXPECT_EQ(Game::updateArchives(1, 7, true), std::vector<std::string>{"Velmora_x64"});
}

} // namespace

/*
 * Feeds hand-built server messages through the game's parser and compares the Lua events they
 * raise with an expected text. SetUp gives g_game a handler that writes tables and items out in
 * full, and some tests put their own function on g_game for a single event. Many tests chain
 * several records into one message. The parser can understand a record only if it read the one
 * before it to its exact end, so the later events also prove the field sizes of the earlier ones.
 */
#include "ItemMessagesFixture.h"

#include "client/world/AnimatedText.h"
#include "client/world/Creature.h"
#include "client/world/Map.h"
#include "client/world/Outfit.h"
#include "client/world/WorldLuaValues.h"
#include "client/world/WorldTime.h"

#include <gtest/gtest.h>

using namespace gametest;

namespace {

/// Talk, texts, channels, trade, VIPs and quests from the server, as the scripts receive them: every
/// event's arguments are written out with tables in braces and items as "item<id>".
class GameMessagesTest : public ItemMessagesTest
{
protected:
    void SetUp() override
    {
        ItemMessagesTest::SetUp();
        // pairs has no fixed order, so the keys are sorted by their text to make the output
        // repeatable. Number keys are left out and named keys are kept: {1,Help} but
        // {x=100,y=101,z=7}. The __index handler runs only for names missing from g_game, so a
        // function that a test sets there takes its place.
        lua.run("function dump(v) "
                "  if type(v) == 'table' then "
                "    local parts = {} "
                "    local keys = {} for k in pairs(v) do keys[#keys + 1] = k end "
                "    table.sort(keys, function(a, b) return tostring(a) < tostring(b) end) "
                "    for _, k in ipairs(keys) do "
                "      parts[#parts + 1] = (type(k) == 'number' and '' or k .. '=') .. dump(v[k]) end "
                "    return '{' .. table.concat(parts, ',') .. '}' "
                "  elseif type(v) == 'userdata' then return 'item' .. v:getId() "
                "  else return tostring(v) end "
                "end "
                "setmetatable(g_game, { __index = function(_, name) "
                "  return function(...) "
                "    local args = {} "
                "    for i = 1, select('#', ...) do args[i] = dump((select(i, ...))) end "
                "    events = events .. name .. '(' .. table.concat(args, ',') .. ');' "
                "  end "
                "end })");
    }
};

TEST_F(GameMessagesTest, TalkCarriesElevenArgumentsByMode)
{
    // The mode decides which fields are filled: mode 1 brings a position and mode 7 a channel id,
    // while mode 4 has neither and gives 0 and nil.
    TalkRecord say{"old town guard", 77, 1, 2, "a", "b", "c", 1, {100, 101, 7}, 0, "halt"};
    TalkRecord channel{"bob", 78, 3, 4, "", "", "", 7, {}, 9, "hi all"};
    TalkRecord privateFrom{"eve", 79, 0, 0, "", "", "", 4, {}, 0, "psst"};
    parse(ServerMessage().talk(say).talk(channel).talk(privateFrom));
    EXPECT_EQ(lua.events(), "onTalk(Old Town Guard,77,1,2,a,b,c,1,halt,0,{x=100,y=101,z=7});"
                            "onTalk(Bob,78,3,4,,,,7,hi all,9,nil);"
                            "onTalk(Eve,79,0,0,,,,4,psst,0,nil);");

    // Mode 6 carries no known data: the rest of the message is dropped.
    ServerMessage bad;
    bad.opcode(0xAA).string("x").u32(1).u16(0).u16(0).string("").string("").string("").u8(6).string("lost");
    // The text message follows in the same buffer and must not raise its event.
    parse(bad.textMessage(20, "never"));
    EXPECT_EQ(lua.events(), "");
    EXPECT_TRUE(logged("unknown message mode 6"));
}

TEST_F(GameMessagesTest, TextMessagesFloatTheirValuesBeforeTheText)
{
    // The floating texts run on the harness clock, so the test can move their time forward itself.
    world::setTimeSource(&harness.clock.clock(), &harness.dispatcher);
    g_map.init();
    g_lua.registerClass<AnimatedText, Thing>();
    lua.run("g_map = { onAnimatedText = function(text, value) events = events .. 'float(' .. value .. ');' end }");
    // In mode 24 the first value is 0 and is skipped, so only 17 floats. Mode 27 has two values, 8
    // and 9, and raises a special event for each but one plain event. Mode 25 has a single value,
    // which floats even when it is 0.
    parse(ServerMessage()
              .textMessage(24, {100, 100, 7}, 0, 5, 17, 6, "hit")
              .textMessage(27, {101, 100, 7}, 8, 5, 9, 6, "both")
              .textMessage(25, {100, 100, 7}, 0, 7, "healed")
              .textMessage(20, "plain"));
    EXPECT_EQ(lua.events(), "float(17);onSpecialTextMessage(24,hit,{x=100,y=100,z=7},6,17);onTextMessage(24,hit);"
                            "float(8);onSpecialTextMessage(27,both,{x=101,y=100,z=7},5,8);"
                            "float(9);onSpecialTextMessage(27,both,{x=101,y=100,z=7},6,9);onTextMessage(27,both);"
                            "float(0);onSpecialTextMessage(25,healed,{x=100,y=100,z=7},7,0);onTextMessage(25,healed);"
                            "onTextMessage(20,plain);");
    // Each value floats on its square in its own colour; different colours never merge.
    const struct
    {
        int x;
        const char* text;
        int colour;
    } expected[] = {{100, "17", 6}, {101, "8", 5}, {101, "9", 6}, {100, "0", 7}};
    const ThingList& floating = g_map.getAnimatedTexts();
    ASSERT_EQ(floating.size(), std::size(expected));
    for (size_t i = 0; i < floating.size(); ++i) {
        const auto text = std::static_pointer_cast<AnimatedText>(floating[i]);
        EXPECT_EQ(text->getPosition(), Position(expected[i].x, 100, 7)) << i;
        EXPECT_EQ(text->getText(), expected[i].text) << i;
        EXPECT_EQ(text->getColor(), getOutfitColor(expected[i].colour)) << i;
    }
    harness.advance(1000);
    EXPECT_TRUE(g_map.getAnimatedTexts().empty()) << "they float away on the world's clock";
    // The time source is global but the clock belongs to the harness, so it must be unset before
    // the harness goes away.
    world::setTimeSource(nullptr, nullptr);

    parse(ServerMessage().opcode(0xB4).u8(255).string("x"));
    EXPECT_EQ(lua.events(), "");
    EXPECT_TRUE(logged("unknown message mode 255"));
}

// Names of people are capitalised, as in "Old Bob", while channel names stay as sent. The name
// lists after opcode 0xAC and the record 0xF8 do not show up in the events, yet they have to be
// read in full for the closing 0x7F to be recognised.
TEST_F(GameMessagesTest, Channels)
{
    ServerMessage m;
    m.opcode(0xAB).u8(2).u16(1).string("Help").u16(7).string("Trade");
    m.opcode(0xAC).u16(7).string("Trade").u16(2).string("ann").string("bo").u16(1).string("cy");
    m.opcode(0xAD).string("old bob");
    m.opcode(0xB2).u16(60).string("Own");
    m.opcode(0xB3).u16(7);
    m.opcode(0xF3).u16(7).string("ann lee").u8(2);
    m.opcode(0xF8).u16(2).string("x").string("y");
    m.opcode(0x7F);
    parse(m);
    EXPECT_EQ(lua.events(), "onChannelList({{1,Help},{7,Trade}});onOpenChannel(7,Trade);"
                            "onOpenPrivateChannel(Old Bob);onOpenOwnPrivateChannel(60,Own);onCloseChannel(7);"
                            "onChannelEvent(7,Ann Lee,2);onCloseTrade();");
}

TEST_F(GameMessagesTest, VipsAreStoredAndTheirStateFollows)
{
    ServerMessage m;
    m.opcode(0xD2).u32(42).string("ann lee").string("friend").u32(3).u8(1).u8(9).u8(2).u8(1);
    m.opcode(0xD3).u32(42).u8(1).u8(0);
    // Id 50 was never added: the state change creates an entry for it, with an empty name.
    m.opcode(0xD3).u32(50).u8(2).u8(1);
    // This record carries just the id; the state becomes 0 and the flag false.
    m.opcode(0xD4).u32(42);
    parse(m);
    EXPECT_EQ(lua.events(), "onAddVip(42,Ann Lee,2,friend,3,true,9,true);onVipStateChange(42,1,false);"
                            "onVipStateChange(50,2,true);onVipStateChange(42,0,false);");
    const Vip& vip = harness.game.getVips().at(42);
    EXPECT_EQ(vip.name, "Ann Lee");
    EXPECT_EQ(vip.text, "friend");
    EXPECT_EQ(vip.state, 0u);
    EXPECT_FALSE(vip.stateFlag);
    EXPECT_EQ(harness.game.getVips().at(50).name, "");
}

// Lists reach Lua as tables of rows, with the byte after each quest name turned into true or
// false.
TEST_F(GameMessagesTest, QuestsAutomapAndPvpSituations)
{
    ServerMessage m;
    m.opcode(0xF0).u16(2).u16(5).string("Rats").u8(1).u16(6).string("Bats").u8(0);
    m.opcode(0xF1).u16(5).u8(1).string("Cellar").string("Kill them");
    m.opcode(0xDD).position({10, 20, 7}).u8(3).string("here");
    m.opcode(0xB8).u8(4); // outside a game: stored nowhere, raised never
    parse(m);
    EXPECT_EQ(lua.events(), "onQuestLog({{5,Rats,true},{6,Bats,false}});onQuestLine(5,{{Cellar,Kill them}});"
                            "onAddAutomapFlag({x=10,y=20,z=7},3,here);");
    EXPECT_EQ(harness.game.getOpenPvpSituations(), 0);
}

// Item counts do not appear in the text, because dump writes just the id of an item. The edit
// window for text gets the item's id instead of the item, and the one for lists gets the two
// numbers swapped: 3 and 10 arrive as 10 and 3.
TEST_F(GameMessagesTest, TradeEditAndItemInformation)
{
    ServerMessage m;
    m.opcode(0x7D).string("bob").u8(2);
    inventoryItem(m, 100);
    inventoryItem(m, 101, 5);
    m.opcode(0x7E).string("eve").u8(0);
    m.opcode(0x7B).u64(1234).u16(1).u16(101).u16(30);
    m.opcode(0x7C);
    m.opcode(0x96).u32(9);
    inventoryItem(m, 102);
    m.u16(300).string("text").string("by").string("date");
    m.opcode(0x97).u8(3).u32(10).string("list");
    m.opcode(0xF4).u8(1).u16(101).u8(5).string("coins");
    m.opcode(0xF4).u8(0);
    parse(m);
    EXPECT_EQ(lua.events(), "onOwnTrade(Bob,{item100,item101});onCounterTrade(Eve,{});"
                            "onPlayerGoods(1234,{{item101,30}});onCloseNpcTrade();"
                            "onEditText(9,102,300,text,by,date);onEditList(10,3,list);"
                            "onItemInfo({{item101,coins}});onItemInfo({});");
}

/// An outfit that looks like item 101, which the test types hold.
OutfitRecord itemLook()
{
    OutfitRecord outfit;
    // With a look type of 0 the outfit shows an item, whose id the scripts read as auxType.
    outfit.lookType = 0;
    outfit.itemLookType = 101;
    return outfit;
}

TEST_F(GameMessagesTest, NpcTradeCarriesTheNameAsSentTheOutfitAndTheGoods)
{
    // Replaces the general handler for this event, to show the outfit's auxType and the count of
    // the first item. An empty goods list has no first item, so it prints 'none'.
    lua.run("function g_game.onOpenNpcTrade(name, outfit, number, text, goods) "
            "  events = events .. 'npcTrade(' .. name .. ',' .. outfit.auxType .. ',' .. number .. ',' .. text .. "
            "    ',' .. dump(goods) .. ',' .. (goods[1] and goods[1][1]:getCountOrSubType() or 'none') .. ');' "
            "end");
    g_lua.bindClassMemberFunction<Item>("getCountOrSubType", &Item::getCountOrSubType);
    ServerMessage m;
    m.opcode(0x7A).string("old sam").outfit(itemLook()).u16(3).string("welcome").u16(2);
    m.u16(101).u8(20).string("coins").u32(1).u32(2).u32(3).u16(4);
    // The largest 32-bit and 16-bit values must reach Lua as positive numbers.
    m.u16(102).u8(1).string("flask").u32(0xFFFFFFFF).u32(0).u32(7).u16(65535);
    m.opcode(0x7A).string("x").outfit(itemLook()).u16(0).string("").u16(0);
    m.opcode(0x7F); // the records above are read to their ends
    parse(m);
    EXPECT_EQ(lua.events(),
              "npcTrade(old sam,101,3,welcome,{{item101,coins,1,2,3,4},{item102,flask,4294967295,0,7,65535}},"
              "20);npcTrade(x,101,0,,{},none);onCloseTrade();");
}

TEST_F(GameMessagesTest, TheOutfitWindowShowsACreatureFacingSouthAndTheSixLists)
{
    g_lua.registerClass<Creature, Thing>();
    g_lua.bindClassMemberFunction<Creature>("getDirection", &Creature::getDirection);
    g_lua.bindClassMemberFunction<Creature>("getOutfit", &Creature::getOutfit);
    // The creature is taken out first because dump would call getId on it; the six lists are
    // gathered from the remaining arguments.
    lua.run("function g_game.onOpenOutfitWindow(creature, ...) "
            "  events = events .. 'outfitWindow(' .. creature:getDirection() .. ',' .. creature:getOutfit().auxType "
            "    .. ',' .. dump({...}) .. ');' "
            "end");
    ServerMessage m;
    m.opcode(0xC8).outfit(itemLook());
    // Rows differ between the lists: the second has no byte after the name, and in the third that
    // byte becomes a flag, 1 for true and 2 for false. The empty fifth list must still arrive as
    // {}.
    m.u8(2).u16(300).string("knight").u8(3).u16(301).string("mage").u8(0);
    m.u8(1).u16(400).string("horse");
    m.u8(2).u16(500).string("wolf").u8(1).u16(501).string("cat").u8(2);
    m.u8(1).u8(6).string("dust");
    m.u8(0);
    m.u8(1).u16(700).string("halo");
    m.opcode(0x7F);
    parse(m);
    EXPECT_EQ(lua.events(), "outfitWindow(2,101,{{{300,knight,3},{301,mage,0}},{{400,horse}},"
                            "{{500,wolf,true},{501,cat,false}},{{6,dust}},{},{{700,halo}}});onCloseTrade();");
}

// Only a space starts a new word, so "x-ray" becomes "X-ray", and double spaces are kept. Names
// are single-byte text: 0xE9 at the start of a word becomes 0xC9, while the one at the end stays.
TEST(GameFormatCreatureName, UpperCasesTheStartOfEachWord)
{
    const struct
    {
        std::string in, out;
    } cases[] = {{"a b  c", "A B  C"}, {"x-ray", "X-ray"}, {"", ""}, {"\xE9t\xE9", "\xC9t\xE9"}, {"Z 1", "Z 1"}};
    for (const auto& c : cases)
        EXPECT_EQ(Game::formatCreatureName(c.in), c.out) << c.in;
}

} // namespace

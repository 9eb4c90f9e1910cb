/*
 * Feeds container messages from the server into the game and checks both sides of the result: the
 * items a container holds and the callbacks its Lua class receives. SetUp forwards those callbacks
 * to g_game, which writes them into one text. Reading that text with lua.events() also clears it,
 * so tests call it after opening a container to leave out the opening event.
 */
#include "ItemMessagesFixture.h"

#include "client/game/Container.h"

#include <gtest/gtest.h>

using namespace gametest;

namespace {

/// Container windows driven by the server's container messages, watched through the fields a window
/// module sets on the container class.
class GameContainersTest : public ItemMessagesTest
{
protected:
    void SetUp() override
    {
        ItemMessagesTest::SetUp();
        // The class has to be registered before the script runs, since the script adds its
        // functions to the Container table.
        g_lua.registerClass<Container>();
        g_lua.bindClassMemberFunction<Container>("getId", &Container::getId);
        // id() writes 'nil' for a missing container, so a first opening reads open(3,nil) and a
        // replacement open(3,3).
        lua.run("local function id(c) return c and c:getId() or 'nil' end "
                "function Container.onOpen(self, previous) g_game.open(id(self), id(previous)) end "
                "function Container.onClose(self) g_game.close(id(self)) end "
                "function Container.onSizeChange(self, size) g_game.size(size) end "
                "function Container.onAddItem(self, slot, item) g_game.add(slot, item:getId()) end "
                "function Container.onRemoveItem(self, slot, item) g_game.remove(slot, item:getId()) end "
                "function Container.onUpdateItem(self, slot, item, old) g_game.update(slot, item:getId(), "
                "old:getId()) end");
    }

    /// 0x6E with the given items (ids), capacity and paging.
    static ServerMessage openMessage(uint8_t id, const std::vector<uint16_t>& items, uint8_t capacity = 8,
                                     bool hasPages = false, uint16_t size = 0, uint16_t firstIndex = 0)
    {
        ServerMessage m;
        m.opcode(0x6E).u8(id);
        inventoryItem(m, 100).string("bag").position({100, 100, 7}).u8(capacity);
        // The size is separate from the number of items that follow: a paged container can claim
        // 20 items and list one.
        m.u8(0).u8(0).u8(0).u8(0).u8(0).u8(hasPages).u16(size).u16(firstIndex).u8(uint8_t(items.size()));
        for (const uint16_t item : items)
            inventoryItem(m, item);
        return m;
    }

    static ServerMessage addMessage(uint8_t id, uint16_t slot, uint16_t item)
    {
        ServerMessage m;
        m.opcode(0x70).u8(id).u16(slot);
        return inventoryItem(m, item);
    }

    /// The positions of the container's items as "slot:id" pairs, checking the slot addressing.
    static std::string items(const ContainerPtr& container)
    {
        std::string text;
        for (int i = 0; i < container->getItemsCount(); ++i) {
            const ItemPtr item = container->getItem(i);
            // In container 1 the item in slot 3 must be at (65535,65,3), since 0x40 | 1 is 65.
            // Slots must stay correct after items shift.
            EXPECT_EQ(item->getPosition(), Position(65535, 0x40 | container->getId(), i));
            text += std::to_string(i) + ":" + std::to_string(item->getId()) + " ";
        }
        return text;
    }
};

TEST_F(GameContainersTest, OpeningTwiceUnderOneIdClosesTheFirstAfterTheSecondOpens)
{
    parse(openMessage(3, {100, 101}));
    // Holding the pointer keeps the first container alive after its replacement, so that its
    // closed state can be checked.
    const ContainerPtr first = game.getContainer(3);
    ASSERT_TRUE(first);
    EXPECT_EQ(items(first), "0:100 1:101 ");
    EXPECT_EQ(first->getName(), "bag");
    EXPECT_EQ(first->getContainerItem()->getPosition(), Position(100, 100, 7));
    parse(openMessage(3, {}));
    EXPECT_EQ(lua.events(), "open(3,nil);open(3,3);close(3);");
    EXPECT_TRUE(first->isClosed());
    EXPECT_NE(game.getContainer(3), first);
}

// The event repeats the slot the server sent, not where the item lands: slot 3 is reported, but
// the item goes to the end, at 6.
TEST_F(GameContainersTest, AddingPutsSlotZeroFirstAndOtherSlotsLast)
{
    parse(openMessage(1, {100, 100, 100, 100, 100}, 8, false, 5));
    lua.events();
    parse(addMessage(1, 0, 101));
    parse(addMessage(1, 3, 102));
    EXPECT_EQ(items(game.getContainer(1)), "0:101 1:100 2:100 3:100 4:100 5:100 6:102 ");
    EXPECT_EQ(lua.events(), "size(6);add(0,101);size(7);add(3,102);");
}

// The size counts items on other pages too: it grows to 22 although the second added item is not
// kept.
TEST_F(GameContainersTest, APagedContainerKeepsOnlyItsPage)
{
    parse(openMessage(0, {100}, 8, true, 20, 0));
    lua.events();
    parse(addMessage(0, 8, 101)); // relative slot equal to the capacity stays
    parse(addMessage(0, 9, 102)); // beyond it belongs to another page
    EXPECT_EQ(items(game.getContainer(0)), "0:100 1:101 ");
    EXPECT_EQ(lua.events(), "size(21);add(8,101);size(22);");

    // A removal beyond the shown items only shrinks the size.
    parse(ServerMessage().opcode(0x72).u8(0).u16(5).u16(0));
    EXPECT_EQ(lua.events(), "size(21);");
}

// The next page's item is added before the removal, filling the page of three. The sizes are 10 +
// 1 = 11, then 9, which is one less than before the message.
TEST_F(GameContainersTest, RemovingWithANextPageItemAddsItFirst)
{
    parse(openMessage(2, {100, 101, 102}, 3, true, 10));
    lua.events();
    ServerMessage remove;
    remove.opcode(0x72).u8(2).u16(0);
    inventoryItem(remove, 101, 7);
    parse(remove);
    EXPECT_EQ(lua.events(), "size(11);add(2,101);size(9);remove(0,100);");
    EXPECT_EQ(items(game.getContainer(2)), "0:101 1:102 2:101 ");
    EXPECT_EQ(game.getContainer(2)->getItem(2)->getCount(), 7);
}

// With three items and a size of 3, an update of slot 5 and a removal of slot 3 are each logged
// and dropped. In the paged test a similar removal shrinks the size, because there are more items
// than shown.
TEST_F(GameContainersTest, SlotsOutsideTheItemsAndUnknownIdsChangeNothing)
{
    parse(openMessage(4, {100, 101, 102}, 8, false, 3));
    lua.events();
    ServerMessage update;
    update.opcode(0x71).u8(4).u16(5);
    inventoryItem(update, 101);
    parse(update);
    parse(ServerMessage().opcode(0x72).u8(4).u16(3).u16(0));
    parse(addMessage(9, 0, 101)); // no container under 9
    EXPECT_EQ(items(game.getContainer(4)), "0:100 1:101 2:102 ");
    EXPECT_EQ(lua.events(), "");
    EXPECT_EQ(logged("slot not found"), 2);

    ServerMessage good;
    good.opcode(0x71).u8(4).u16(1);
    inventoryItem(good, 100);
    parse(good);
    // The new item's id comes first, then that of the item it replaced.
    EXPECT_EQ(lua.events(), "update(1,100,101);");
    EXPECT_EQ(items(game.getContainer(4)), "0:100 1:100 2:102 ");
}

TEST_F(GameContainersTest, ClosingLeavesAFreeIdAndSearchesSkipEmptyEntries)
{
    parse(openMessage(0, {100}));
    parse(openMessage(1, {101}));
    parse(openMessage(2, {102}));
    parse(ServerMessage().opcode(0x6F).u8(2));
    EXPECT_FALSE(game.getContainer(2));
    // Counted after the lookup above, which must not leave an empty entry under the id.
    EXPECT_EQ(game.getContainers().count(2), 0u);
    EXPECT_EQ(game.findEmptyContainerId(), 2);
    // -1 accepts any subtype, while the search for subtype 3 below finds nothing.
    EXPECT_EQ(game.findItemInContainers(101, -1, false), game.getContainer(1)->getItem(0));
    EXPECT_FALSE(game.findItemInContainers(102, -1, false));
    EXPECT_FALSE(game.findItemInContainers(101, 3, false));
    EXPECT_EQ(game.findStackItemInContainers(101, 1), game.getContainer(1)->getItem(0));

    // The game's reset closes every window.
    lua.events();
    game.resetGameStates();
    EXPECT_EQ(lua.events(), "close(0);close(1);");
    EXPECT_TRUE(game.getContainers().empty());
}

// The container is not stored at all, even though its first item was valid.
TEST_F(GameContainersTest, AnItemOfAnUnknownTypeEndsTheMessage)
{
    parse(openMessage(5, {100, 4000}));
    EXPECT_FALSE(game.getContainer(5));
    EXPECT_EQ(logged("unable to create item with invalid id 4000"), 1);
}

} // namespace

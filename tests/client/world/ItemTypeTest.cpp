/*
 * Checks how g_things turns a qvb file into its item tables. The tests build the bytes with
 * QvbWriter, store them with put() as items.qvb, load them with loadQvb() and then question the
 * tables by server id, client id, name, text or category. g_things is one shared object, so the
 * checks for a file have to run before the next file is loaded. A lookup that finds nothing gives
 * the null item type, and a load that fails returns false and leaves its reason in the error log.
 */
#include "client/world/ItemType.h"
#include "client/world/ThingTypeManager.h"

#include "WorldFixture.h"

#include "support/LittleEndian.h"
#include "support/QvbWriter.h"

#include <gtest/gtest.h>

namespace {

using ItemTypeTest = WorldTest;

// Keeps the order of the list, so a comparison with the result checks the order of a search's hits
// as well as the hits themselves.
std::vector<int> serverIds(const std::vector<ItemTypePtr>& types)
{
    std::vector<int> ids;
    for (const ItemTypePtr& type : types)
        ids.push_back(type->getServerId());
    return ids;
}

TEST_F(ItemTypeTest, ItemsByServerAndClientIdWithEscapedBytes)
{
    QvbWriter qvb;
    qvb.item(QvbItem(1).serverId(100).clientId(2000).name("gold coin"));
    // Ids and names with the node tree's special bytes travel escaped.
    qvb.item(QvbItem(0xFE).serverId(101).clientId(0xFDFE).name(std::string("\xFD\xFE\xFF", 3)).writable());
    // Stored low byte first, 0x00FF starts with the byte FF and 0xFFFD with FD, so both ids need
    // escaping although neither looks special as a number.
    qvb.item(QvbItem(1).serverId(0x00FF).clientId(0xFFFD).name("gold ingot"));
    put("items.qvb", qvb.bytes());

    ASSERT_TRUE(g_things.loadQvb("/items.qvb"));
    const ItemTypePtr& coin = g_things.getItemType(100);
    EXPECT_FALSE(coin->isNull());
    EXPECT_EQ(coin->getClientId(), 2000);
    EXPECT_EQ(coin->getName(), "gold coin");
    EXPECT_EQ(coin->getCategory(), 1);
    EXPECT_FALSE(coin->isWritable());

    const ItemTypePtr& escaped = g_things.findItemTypeByClientId(0xFDFE);
    EXPECT_EQ(escaped->getServerId(), 101);
    EXPECT_EQ(escaped->getCategory(), 0xFE);
    EXPECT_EQ(escaped->getName(), std::string("\xFD\xFE\xFF", 3));
    EXPECT_TRUE(escaped->isWritable());
    EXPECT_EQ(g_things.getItemType(0xFF)->getClientId(), 0xFFFD);

    EXPECT_EQ(g_things.findItemTypeByName("gold coin"), coin);
    // The name lookup is sensitive to case: a capital G is enough to miss the coin.
    EXPECT_TRUE(g_things.findItemTypeByName("Gold coin")->isNull());
    // Hits come in the order of the server id table, 100 before 255.
    EXPECT_EQ(serverIds(g_things.findItemTypesByString("gold")), (std::vector<int>{100, 0xFF}));
    EXPECT_EQ(serverIds(g_things.findItemTypesByName("gold ingot")), std::vector<int>{0xFF});
    EXPECT_EQ(serverIds(g_things.findItemTypeByCategory(1)), (std::vector<int>{100, 0xFF}));
    // An empty text matches every slot, the null ones included.
    EXPECT_EQ(g_things.findItemTypesByString("").size(), g_things.getServerItemTypes().size());

    // The ids 102 to 254 lie in a gap and get empty items whose client id is 0. A search for
    // client id 0 must still give the null type and not one of those fillers.
    EXPECT_EQ(g_things.findItemTypeByClientId(0), g_things.getNullItemType());
    EXPECT_EQ(g_things.findItemTypeByClientId(0xFFFE), g_things.getNullItemType());
    EXPECT_EQ(g_things.findItemTypeByClientId(1999), g_things.getNullItemType());
    EXPECT_TRUE(logged(Fw::LogError).empty());
    // Unlike the client id searches above, which miss silently, a miss by server id writes an
    // error. It does so for an empty slot inside the table (99) and for an id past its end
    // (60000).
    EXPECT_EQ(g_things.getItemType(99), g_things.getNullItemType());
    EXPECT_EQ(g_things.getItemType(60000), g_things.getNullItemType());
    EXPECT_EQ(logged(Fw::LogError),
              (std::vector<std::string>{"invalid thing type, server id: 99", "invalid thing type, server id: 60000"}));

    // Loading the same file again gives the same tables.
    const std::vector<ItemTypePtr> before = g_things.getServerItemTypes();
    // The list taken above is a copy, not a reference; otherwise the new table would be compared
    // with itself.
    ASSERT_TRUE(g_things.loadQvb("/items.qvb"));
    ASSERT_EQ(g_things.getServerItemTypes().size(), before.size());
    for (std::size_t id = 0; id < before.size(); ++id)
        EXPECT_EQ(g_things.getServerItemTypes()[id]->getClientId(), before[id]->getClientId()) << id;
}

// Filling happens between neighbours in the file: when an id of 100 or more is followed by a
// larger one, the ids between them get items of their own. With 200, 150, 152 the step down to 150
// fills nothing and the step to 152 fills 151. The table always ends at the highest id, so its
// size there is 201.
TEST_F(ItemTypeTest, GapsInServerIdsGetEmptyItems)
{
    const struct
    {
        const char* name;
        std::vector<uint16_t> ids;
        std::vector<int> fillers;
        std::size_t tableSize;
    } cases[] = {
        {"gap after two in order", {100, 101, 105}, {102, 103, 104}, 106},
        {"nothing before the first id of 100 or more", {150, 152}, {151}, 153},
        {"a low first id fills nothing", {5, 7}, {}, 8},
        // Out of order: nothing is filled, instead of counting round the whole id range.
        {"out of order", {200, 150, 152}, {151}, 201},
        {"repeated", {300, 300, 301}, {}, 302},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QvbWriter qvb;
        // Client ids are the server id plus 1000 and so never 0, which lets the loop below tell
        // written items from fillers.
        for (uint16_t id : c.ids)
            qvb.item(QvbItem().serverId(id).clientId(static_cast<uint16_t>(id + 1000)));
        put("items.qvb", qvb.bytes());
        ASSERT_TRUE(g_things.loadQvb("/items.qvb"));

        const auto& table = g_things.getServerItemTypes();
        EXPECT_EQ(table.size(), c.tableSize);
        for (uint16_t id : c.ids)
            EXPECT_EQ(table[id]->getClientId(), id + 1000);
        std::vector<int> fillers;
        for (std::size_t id = 0; id < table.size(); ++id) {
            // Two kinds of slot hold nothing from the file: those that point to the shared null
            // type, and fillers, which are separate items with client id 0 that know their own
            // server id.
            if (table[id] != g_things.getNullItemType() && table[id]->getClientId() == 0) {
                EXPECT_EQ(table[id]->getServerId(), id);
                fillers.push_back(int(id));
            }
        }
        EXPECT_EQ(fillers, c.fillers);
        g_things.init();
    }
}

TEST_F(ItemTypeTest, NodeDataOfEveryShape)
{
    std::string fourByteId;
    le::u16(fourByteId, 777);
    le::u16(fourByteId, 0xEEEE);
    std::string oneByte(1, '\x05');

    QvbWriter qvb;
    qvb.version(3, 60, 2); // another root attribute: no version block
    // Lengths that disagree with their codes: the stated length is passed over in full.
    qvb.item(QvbItem().attribute(16, fourByteId).attribute(29, "xyz").attribute(99, "abcdef").clientId(501));
    // One byte is too short for either id. The server id stays unset, so the item goes to slot 0,
    // and the client id keeps the 502 read before it.
    qvb.item(QvbItem().attribute(16, oneByte).clientId(502).attribute(17, oneByte));
    // Code 0 ends the list: what follows is not read.
    qvb.item(QvbItem().serverId(778).end(0, "garbage").clientId(9));
    qvb.item(QvbItem().clientId(503)); // no server id: slot 0
    put("items.qvb", qvb.bytes());

    ASSERT_TRUE(g_things.loadQvb("/items.qvb"));
    const ItemTypePtr& first = g_things.getItemType(777);
    // Only the first two of the four id bytes count: they give 777, and the 0xEEEE behind them is
    // skipped without upsetting the attributes that follow.
    EXPECT_EQ(first->getClientId(), 501);
    EXPECT_TRUE(first->isWritable());
    EXPECT_EQ(g_things.findItemTypeByClientId(502)->getServerId(), 0);
    EXPECT_FALSE(g_things.findItemTypeByClientId(502)->hasServerId());
    EXPECT_EQ(g_things.getItemType(778)->getClientId(), 0);
    // Two items share slot 0 and the later one, 503, holds it. The earlier one is still found by
    // its client id, 502.
    EXPECT_EQ(g_things.getServerItemTypes()[0]->getClientId(), 503);
    EXPECT_EQ(g_things.findItemTypeByClientId(9), g_things.getNullItemType());
}

TEST_F(ItemTypeTest, DamagedFilesFailWithOneLine)
{
    std::string cut = QvbWriter().item(QvbItem().serverId(100).clientId(5)).bytes();
    // The file now breaks off inside its last bytes, so the reader runs out of data before the
    // tree is closed.
    cut.resize(cut.size() - 3);
    const struct
    {
        std::string bytes;
        std::string message;
    } cases[] = {
        {QvbWriter().magic(1).bytes(), "invalid qvb file"},
        {QvbWriter().rootFlags(2).bytes(), "invalid qvb file"},
        {QvbWriter().version(3, 60, 1, 139).bytes(), "invalid qvb root attr version size"},
        {std::string(4, '\0') + "\x01", "failed to read node start (getBinaryTree): 1"},
        {cut, "in file '/items.qvb': read failed"},
        {QvbWriter().item(QvbItem().attribute(18, "ab", 10)).bytes(),
         "BinaryTree: getString failed: string length exceeded buffer size."},
        {QvbWriter().item(QvbItem().attribute(40, "ab", 9)).bytes(), "BinaryTree: seek failed"},
    };
    for (const auto& c : cases) {
        put("items.qvb", c.bytes);
        EXPECT_FALSE(g_things.loadQvb("/items.qvb"));
        EXPECT_EQ(logged(Fw::LogError).back(), "Failed to load '/items.qvb' (QVB file): " + c.message);
    }
    EXPECT_FALSE(g_things.loadQvb("/none.qvb"));
    // rfind() with position 0 tests for a prefix, leaving the rest of the message open because the
    // reason for a failed open can differ between systems.
    EXPECT_EQ(logged(Fw::LogError).back().rfind("Failed to load '/none.qvb' (QVB file): unable to open file", 0), 0u);
}

} // namespace

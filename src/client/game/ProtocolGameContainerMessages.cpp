/*
 * Decodes the records about containers, NPC and player trades, editable texts and item info. A
 * handler reads its fields in wire order, builds the items on the way and then makes one call with
 * the finished data: to the game, or for item info straight to the scripts. Nothing is kept in the
 * protocol between records. The order of the reads is the message layout, so moving or dropping
 * one shifts whatever is read after it.
 */
#include "client/game/Game.h"
#include "client/game/ProtocolGame.h"
#include "client/world/Item.h"
#include "client/world/Outfit.h"

#include "framework/lua/LuaObjectEvents.h"
#include "framework/net/InputMessage.h"

void ProtocolGame::parseOpenContainer(const InputMessagePtr& msg)
{
    const int containerId = msg->getU8();
    const ItemPtr containerItem = getInventoryItem(msg);
    const std::string name = msg->getString();
    containerItem->setPosition(getPosition(msg));
    const int capacity = msg->getU8();
    const bool hasParent = msg->getU8() != 0;
    const bool isCorpse = msg->getU8() != 0;
    const bool isBoss = msg->getU8() != 0;
    const bool isReadOnly = msg->getU8() != 0;
    const bool isUnlocked = msg->getU8() != 0;
    const bool hasPages = msg->getU8() != 0;
    // The size and first index are 16 bits wide but the count is one byte, so a single record
    // brings at most 255 items, however large the container is.
    const int size = msg->getU16();
    const int firstIndex = msg->getU16();
    const int count = msg->getU8();
    std::vector<ItemPtr> items;
    items.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        items.push_back(getInventoryItem(msg));
    // The items go ahead of the unlocked and paging values here, although they come last in the
    // record.
    m_game.processOpenContainer(containerId, containerItem, name, capacity, hasParent, isCorpse, isBoss, isReadOnly,
                                items, isUnlocked, hasPages, size, firstIndex);
}

void ProtocolGame::parseCloseContainer(const InputMessagePtr& msg)
{
    m_game.processCloseContainer(msg->getU8());
}

void ProtocolGame::parseContainerAddItem(const InputMessagePtr& msg)
{
    // The id and slot go into locals first because C++ does not fix the order in which arguments
    // are evaluated; only one read may stay inside the call.
    const int containerId = msg->getU8();
    const int slot = msg->getU16();
    m_game.processContainerAddItem(containerId, getInventoryItem(msg), slot);
}

void ProtocolGame::parseContainerUpdateItem(const InputMessagePtr& msg)
{
    const int containerId = msg->getU8();
    const int slot = msg->getU16();
    m_game.processContainerUpdateItem(containerId, slot, getInventoryItem(msg));
}

void ProtocolGame::parseContainerRemoveItem(const InputMessagePtr& msg)
{
    const int containerId = msg->getU8();
    const int slot = msg->getU16();
    const int itemId = msg->getU16();
    // An id of 0 means no item follows. Any other id is already consumed, so it is handed to
    // getInventoryItem, which would read another one from the message if it got 0.
    m_game.processContainerRemoveItem(containerId, slot, itemId != 0 ? getInventoryItem(msg, itemId) : nullptr);
}

void ProtocolGame::parseOpenNpcTrade(const InputMessagePtr& msg)
{
    // The NPC's name is shown as the server spells it.
    const std::string name = msg->getString();
    const Outfit outfit = getOutfit(msg);
    const uint16_t number = msg->getU16();
    const std::string text = msg->getString();
    const int count = msg->getU16();
    std::vector<Game::NpcGood> goods;
    goods.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const int itemId = msg->getU16();
        const int itemCount = msg->getU8();
        const std::string goodName = msg->getString();
        const uint32_t a = msg->getU32();
        const uint32_t b = msg->getU32();
        const uint32_t c = msg->getU32();
        const uint16_t d = msg->getU16();
        // A good carries just an id and a count byte, not a full item record, so the item is built
        // here and not by getInventoryItem.
        const ItemPtr item = Item::create(itemId);
        item->setCount(itemCount);
        goods.emplace_back(item, goodName, a, b, c, d);
    }
    m_game.processOpenNpcTrade(name, outfit, number, text, goods);
}

void ProtocolGame::parsePlayerGoods(const InputMessagePtr& msg)
{
    const uint64_t amount = msg->getU64();
    const int count = msg->getU16();
    std::vector<std::tuple<ItemPtr, int>> goods;
    for (int i = 0; i < count; ++i) {
        const int itemId = msg->getU16();
        const int itemCount = msg->getU16();
        // The 16-bit count travels beside the item in the tuple and is not set on it.
        goods.emplace_back(Item::create(itemId), itemCount);
    }
    m_game.processPlayerGoods(amount, goods);
}

void ProtocolGame::parseTradeOffer(const InputMessagePtr& msg, bool own)
{
    // Both sides' offers share this layout; `own` only picks the game call at the end.
    const std::string name = Game::formatCreatureName(msg->getString());
    const int count = msg->getU8();
    std::vector<ItemPtr> items;
    for (int i = 0; i < count; ++i)
        items.push_back(getInventoryItem(msg));
    if (own)
        m_game.processOwnTrade(name, items);
    else
        m_game.processCounterTrade(name, items);
}

void ProtocolGame::parseEditText(const InputMessagePtr& msg)
{
    const uint32_t windowId = msg->getU32();
    // The game gets just the id, but the item record has to be read whole to reach the fields
    // behind it.
    const ItemPtr item = getInventoryItem(msg);
    const uint16_t number = msg->getU16();
    const std::string text = msg->getString();
    const std::string first = msg->getString();
    const std::string second = msg->getString();
    m_game.processEditText(windowId, item->getId(), number, text, first, second);
}

void ProtocolGame::parseEditList(const InputMessagePtr& msg)
{
    const uint8_t listId = msg->getU8();
    const uint32_t windowId = msg->getU32();
    // The list id is read first but passed second.
    m_game.processEditList(windowId, listId, msg->getString());
}

void ProtocolGame::parseItemInfo(const InputMessagePtr& msg)
{
    const int count = msg->getU8();
    std::vector<std::tuple<ItemPtr, std::string>> list;
    for (int i = 0; i < count; ++i) {
        auto item = std::make_shared<Item>();
        item->setId(msg->getU16());
        item->setCount(msg->getU8());
        list.emplace_back(item, msg->getString());
    }
    g_lua.callGlobalField("g_game", "onItemInfo", list);
}

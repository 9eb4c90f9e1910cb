/*
 * Keeps the shown page of a container as a deque of items and reports changes through Lua fields.
 * The add, remove and update handlers receive slots counted across the pages; subtracting
 * m_firstIndex turns them into indexes of m_items. m_size is counted apart from the deque, since
 * items outside the shown page belong to it too. Where a handler changes the deque, positions are
 * brought up to date before Lua is called.
 */
#include "client/game/Container.h"

#include "client/world/Item.h"

#include "framework/core/Logger.h"
#include "framework/lua/LuaObjectEvents.h"

Container::Container(int id, int capacity, std::string name, ItemPtr containerItem, bool hasParent, bool isCorpse,
                     bool isBoss, bool isReadOnly, bool isUnlocked, bool hasPages, int size, int firstIndex)
    : m_id(id), m_capacity(capacity), m_containerItem(std::move(containerItem)), m_name(std::move(name)),
      m_hasParent(hasParent), m_isCorpse(isCorpse), m_isBoss(isBoss), m_isReadOnly(isReadOnly),
      m_isUnlocked(isUnlocked), m_hasPages(hasPages), m_size(size), m_firstIndex(firstIndex)
{}

Container::~Container() = default;

ItemPtr Container::getItem(int index) const
{
    if (index < 0 || index >= int(m_items.size()))
        return nullptr;
    return m_items[size_t(index)];
}

Position Container::getSlotPosition(int slot) const
{
    // The slot is cut to eight bits: id 3 and slot 5 give (65535, 67, 5).
    return {65535, int32_t(uint16_t(0x40 | m_id)), int16_t(uint8_t(slot))};
}

void Container::onOpen(const ContainerPtr& previousContainer)
{
    callLuaField("onOpen", previousContainer);
}

void Container::onClose()
{
    // Set before the call, so the Lua handler already finds isClosed() true.
    m_closed = true;
    callLuaField("onClose");
}

// Appends without calling Lua or touching m_size, which already holds the count given at
// construction.
void Container::onAddItems(const std::vector<ItemPtr>& items)
{
    for (const ItemPtr& item : items)
        m_items.push_back(item);
    updateItemsPositions();
}

void Container::onAddItem(const ItemPtr& item, int slot)
{
    const int relativeSlot = slot - m_firstIndex;
    ++m_size;
    // A later page's item only changes the count the window shows.
    if (m_hasPages && relativeSlot > m_capacity) {
        callLuaField("onSizeChange", m_size);
        return;
    }
    // Only relative slot 0 goes to the front, shifting the others up by one; any other slot
    // appends.
    if (relativeSlot == 0)
        m_items.push_front(item);
    else
        m_items.push_back(item);
    updateItemsPositions();
    callLuaField("onSizeChange", m_size);
    callLuaField("onAddItem", relativeSlot, item);
}

void Container::onRemoveItem(int slot, const ItemPtr& lastItem)
{
    const int relativeSlot = slot - m_firstIndex;
    if (m_hasPages && relativeSlot >= int(m_items.size())) {
        --m_size;
        callLuaField("onSizeChange", m_size);
        return;
    }
    if (relativeSlot < 0 || relativeSlot >= int(m_items.size())) {
        g_logger.traceError("slot not found");
        return;
    }

    // Held past the erase, because onRemoveItem still hands it to Lua.
    const ItemPtr removed = m_items[size_t(relativeSlot)];
    m_items.erase(m_items.begin() + relativeSlot);
    if (lastItem) {
        // The add counts the incoming item; the removal takes both steps back out.
        onAddItem(lastItem, m_firstIndex + m_capacity - 1);
        // With 25 items, onAddItem raises the count to 26 and reports that; this brings it to 24,
        // reported below.
        m_size -= 2;
    } else {
        --m_size;
    }
    updateItemsPositions();
    callLuaField("onSizeChange", m_size);
    callLuaField("onRemoveItem", relativeSlot, removed);
}

void Container::onUpdateItem(int slot, const ItemPtr& item)
{
    const int relativeSlot = slot - m_firstIndex;
    if (!item || relativeSlot < 0 || relativeSlot >= int(m_items.size())) {
        g_logger.traceError("slot not found");
        return;
    }
    const ItemPtr oldItem = m_items[size_t(relativeSlot)];
    m_items[size_t(relativeSlot)] = item;
    // No other item moves, so one position is enough.
    item->setPosition(getSlotPosition(relativeSlot));
    callLuaField("onUpdateItem", relativeSlot, item, oldItem);
}

ItemPtr Container::findItemById(uint32_t itemId, int subType) const
{
    for (const ItemPtr& item : m_items) {
        if (item->getId() == itemId && (subType == -1 || item->getSubType() == subType))
            return item;
    }
    return nullptr;
}

void Container::updateItemsPositions()
{
    for (size_t i = 0; i < m_items.size(); ++i)
        m_items[i]->setPosition(getSlotPosition(int(i)));
}

#pragma once

#include "client/common/Position.h"
#include "client/world/Declarations.h"

#include "framework/core/LuaObject.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

/// One open container window as the server shows it: its title, capacity and the items of the shown
/// page. Every change renumbers the items' positions to (65535, 0x40 | id, index) and tells the
/// window module through the container's own Lua fields.
class Container : public LuaObject
{
public:
    Container(int id, int capacity, std::string name, ItemPtr containerItem, bool hasParent, bool isCorpse, bool isBoss,
              bool isReadOnly, bool isUnlocked, bool hasPages, int size, int firstIndex);
    ~Container() override;

    void onOpen(const ContainerPtr& previousContainer);
    void onClose();
    void onAddItems(const std::vector<ItemPtr>& items);
    void onAddItem(const ItemPtr& item, int slot);
    /// `lastItem`, when given, is the first item of the next page that moves into view.
    void onRemoveItem(int slot, const ItemPtr& lastItem);
    void onUpdateItem(int slot, const ItemPtr& item);

    /// The first item with that id and, unless `subType` is -1, that sub-type.
    ItemPtr findItemById(uint32_t itemId, int subType) const;

    int getId() const { return m_id; }
    int getCapacity() const { return m_capacity; }
    const ItemPtr& getContainerItem() const { return m_containerItem; }
    const std::string& getName() const { return m_name; }
    bool hasParent() const { return m_hasParent; }
    bool isCorpse() const { return m_isCorpse; }
    bool isBoss() const { return m_isBoss; }
    bool isReadOnly() const { return m_isReadOnly; }
    bool isClosed() const { return m_closed; }
    bool isUnlocked() const { return m_isUnlocked; }
    bool hasPages() const { return m_hasPages; }
    int getSize() const { return m_size; }
    int getFirstIndex() const { return m_firstIndex; }
    const std::deque<ItemPtr>& getItems() const { return m_items; }
    int getItemsCount() const { return int(m_items.size()); }
    /// Null for an index outside the shown items.
    ItemPtr getItem(int index) const;
    Position getSlotPosition(int slot) const;

private:
    void updateItemsPositions();

    int m_id;
    int m_capacity;
    ItemPtr m_containerItem;
    std::string m_name;
    bool m_hasParent;
    bool m_isCorpse;
    bool m_isBoss;
    bool m_isReadOnly;
    bool m_closed = false;
    bool m_isUnlocked;
    bool m_hasPages;
    int m_size;
    int m_firstIndex;
    std::deque<ItemPtr> m_items;
};

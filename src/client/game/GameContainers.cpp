/*
 * Keeps m_containers, the map from container id to open container, in step with the server's
 * messages. Closing leaves the id in the map with a null value, and lookups with [] add such
 * entries too, so readers must test for null. Changes to contents are passed on to the container
 * concerned.
 */
#include "client/game/Container.h"
#include "client/game/Game.h"
#include "client/world/Item.h"

#include <utility>

void Game::processOpenContainer(int containerId, const ItemPtr& containerItem, const std::string& name, int capacity,
                                bool hasParent, bool isCorpse, bool isBoss, bool isReadOnly,
                                const std::vector<ItemPtr>& items, bool isUnlocked, bool hasPages, int size,
                                int firstIndex)
{
    ContainerPtr& entry = m_containers[containerId];
    const ContainerPtr previous = entry;
    auto container = std::make_shared<Container>(containerId, capacity, name, containerItem, hasParent, isCorpse,
                                                 isBoss, isReadOnly, isUnlocked, hasPages, size, firstIndex);
    // Stored and filled before onOpen, so whoever answers the opening finds the container under
    // its id with its items in it. The replaced one is closed last and is still open when handed
    // to onOpen.
    entry = container;
    container->onAddItems(items);
    container->onOpen(previous);
    if (previous)
        previous->onClose();
}

void Game::processCloseContainer(int containerId)
{
    // The entry is emptied before onClose, so a script answering the close no longer finds the
    // container.
    const ContainerPtr container = std::exchange(m_containers[containerId], nullptr);
    if (container)
        container->onClose();
}

void Game::processContainerAddItem(int containerId, const ItemPtr& item, int slot)
{
    // Null for an id that is unknown or closed, and the message is then dropped. The local copy
    // keeps the container alive during the call.
    if (const ContainerPtr container = m_containers[containerId])
        container->onAddItem(item, slot);
}

void Game::processContainerUpdateItem(int containerId, int slot, const ItemPtr& item)
{
    if (const ContainerPtr container = m_containers[containerId])
        container->onUpdateItem(slot, item);
}

void Game::processContainerRemoveItem(int containerId, int slot, const ItemPtr& lastItem)
{
    if (const ContainerPtr container = m_containers[containerId])
        container->onRemoveItem(slot, lastItem);
}

ContainerPtr Game::getContainer(int containerId) const
{
    const auto it = m_containers.find(containerId);
    return it == m_containers.end() ? nullptr : it->second;
}

std::map<int, ContainerPtr> Game::getContainers() const
{
    std::map<int, ContainerPtr> open;
    for (const auto& [id, container] : m_containers) {
        if (container)
            open.emplace(id, container);
    }
    return open;
}

// With 0 and 1 open and 2 closed, returns 2. The id is not reserved: a second call before the
// container opens gives the same one.
int Game::findEmptyContainerId()
{
    int id = 0;
    while (m_containers[id])
        ++id;
    return id;
}

ItemPtr Game::findItemInContainers(uint32_t itemId, int subType, bool skipCorpses) const
{
    for (const auto& [id, container] : m_containers) {
        if (!container || (skipCorpses && container->isCorpse()))
            continue;
        if (ItemPtr item = container->findItemById(itemId, subType))
            return item;
    }
    return nullptr;
}

ItemPtr Game::findStackItemInContainers(uint32_t itemId, int count) const
{
    for (const auto& [id, container] : m_containers) {
        if (!container)
            continue;
        for (const ItemPtr& item : container->getItems()) {
            // The count must match exactly; a stack of 50 does not serve a search for 20.
            if (item->getId() == itemId && item->getCount() == count)
                return item;
        }
    }
    return nullptr;
}

void Game::closeAllContainers()
{
    // Scripts answering a close may open or close others; work on a copy.
    const auto containers = std::exchange(m_containers, {});
    for (const auto& [id, container] : containers) {
        if (container)
            container->onClose();
    }
}

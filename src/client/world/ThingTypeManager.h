#pragma once

#include "client/world/ItemType.h"
#include "client/world/ThingType.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class FileStream;

/// The registry of every appearance type (`g_things`): the four tables of thing types read from the
/// thing-type file, one per category and indexed by client id, and the item types of the item file
/// by server id and by client id. Lookups of ids it does not hold answer the null types, so callers
/// test no empty pointers. Main thread only.
class ThingTypeManager
{
public:
    void init();
    void terminate();

    /// Reads the thing-type file ("dat" is added when the bare name does not exist) and raises
    /// g_things.onLoadDat. A failure is logged in one line and answers false; what was read stays.
    bool loadDat(std::string file);
    /// The reader behind `loadDat`, over a stream already cached and descrambled; `file` names it in
    /// the log and the event.
    bool loadDat(const std::shared_ptr<FileStream>& fin, const std::string& file);
    /// Reads the item file over its node tree. A failure is logged in one line and answers false;
    /// what was stored stays.
    bool loadQvb(const std::string& file);
    /// The reader behind `loadQvb`, over an open stream positioned at the file's start.
    bool loadQvb(const std::shared_ptr<FileStream>& fin, const std::string& file);

    bool isDatLoaded() const { return m_datLoaded; }
    uint32_t getDatSignature() const { return m_datSignature; }
    uint16_t getContentRevision() const { return m_contentRevision; }
    /// Changes whenever the tables may hold other types: at init, terminate and every read of a
    /// thing-type file, whether it succeeds or not. What is kept from types is current while it stays.
    uint32_t getGeneration() const { return m_generation; }

    /// Stores an item type under its server id, growing the table with the null item type.
    void addItemType(const ItemTypePtr& itemType);

    const ThingTypePtr& getNullThingType() const { return m_nullThingType; }
    const ItemTypePtr& getNullItemType() const { return m_nullItemType; }

    /// The type of the slot, or, logged, the null type for an id or category out of range.
    const ThingTypePtr& getThingType(uint16_t id, ThingCategory category);
    /// A whole category table; throws for a category of 4 or more. Inline: every item asks for its type.
    const std::vector<ThingTypePtr>& getThingTypes(ThingCategory category) const
    {
        if (category >= ThingLastCategory)
            throwInvalidCategory(category);
        return m_thingTypes[category];
    }
    bool isValidDatId(uint16_t id, ThingCategory category) const;
    /// The read type of an id from outside (an outfit's look, mount, wings, ...), or null for an id
    /// or category the tables do not hold; nothing is logged, for callers that ask every frame.
    const ThingType* findThingType(int64_t id, ThingCategory category) const
    {
        if (category >= ThingLastCategory || id <= 0 || uint64_t(id) >= m_thingTypes[category].size())
            return nullptr;
        const ThingType* type = m_thingTypes[category][size_t(id)].get();
        return type && !type->isNull() ? type : nullptr;
    }

    const ItemTypePtr& getItemType(uint16_t serverId);
    const ItemTypePtr& findItemTypeByClientId(uint16_t id) const
    {
        if (id == 0 || id >= m_reverseItemTypes.size() || !m_reverseItemTypes[id])
            return m_nullItemType;
        return m_reverseItemTypes[id];
    }
    ItemTypePtr findItemTypeByName(const std::string& name) const;
    std::vector<ItemTypePtr> findItemTypesByName(const std::string& name) const;
    std::vector<ItemTypePtr> findItemTypesByString(const std::string& text) const;
    std::vector<ItemTypePtr> findItemTypeByCategory(uint8_t category) const;
    std::vector<ThingTypePtr> findThingTypeByAttr(ThingAttr attr, ThingCategory category) const;

    const std::vector<ItemTypePtr>& getServerItemTypes() const { return m_itemTypes; }
    const std::vector<ItemTypePtr>& getClientItemTypes() const { return m_reverseItemTypes; }

private:
    [[noreturn]] static void throwInvalidCategory(ThingCategory category);
    void readDat(const std::shared_ptr<FileStream>& fin);
    void readQvb(const std::shared_ptr<FileStream>& fin);

    std::array<std::vector<ThingTypePtr>, ThingLastCategory> m_thingTypes;
    /// By client id; slots past the size the last load gave the table may be empty pointers.
    std::vector<ItemTypePtr> m_reverseItemTypes;
    /// By server id.
    std::vector<ItemTypePtr> m_itemTypes;
    ThingTypePtr m_nullThingType;
    ItemTypePtr m_nullItemType;
    bool m_datLoaded = false;
    uint32_t m_datSignature = 0;
    uint16_t m_contentRevision = 0;
    uint32_t m_generation = 1;
};

extern ThingTypeManager g_things;

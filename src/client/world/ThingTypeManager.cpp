/*
 * Fills the client's tables of thing types and item types from two files and answers lookups by
 * id, name, category or attribute. A load goes through a public function that opens and caches the
 * stream, an overload that turns exceptions into one log line and false, and a private reader that
 * parses. The null types made in init pad the tables, so init has to run before a load. Thing
 * types share one arena per load, and the generation number tells holders of cached types that the
 * tables may have changed.
 */
#include "client/world/ThingTypeManager.h"

#include "framework/core/Logger.h"
#include "framework/lua/LuaObjectEvents.h"
#include "framework/resources/BinaryTree.h"
#include "framework/resources/FileStream.h"
#include "framework/resources/ResourceManager.h"
#include "framework/util/exception.h"

#include <fmt/format.h>

ThingTypeManager g_things;

namespace {

/// Item ids of the thing-type file start here; lower ids are never items.
constexpr int kFirstItemId = 100;
/// The root attribute that carries the item file's version block, and that block's size.
constexpr uint8_t kRootAttrVersion = 1;
// Checked against the file before the block is read: 4 + 4 + 4 + 128 = 140 bytes, the four parts
// that readQvb steps over.
constexpr uint16_t kVersionBlockSize = 140;

// Turns an empty stream pointer into an exception, so that a missing file ends in the same catch
// block as a malformed one.
FileStreamPtr openOrThrow(const std::string& file)
{
    FileStreamPtr fin = g_resources.openFile(file);
    if (!fin)
        stdext::throw_exception(fmt::format("unable to open file '{}'", file));
    return fin;
}

} // namespace

// Gives each table one slot, id 0, holding the null type. The null types have to exist before the
// tables are filled with them.
void ThingTypeManager::init()
{
    ++m_generation;
    m_nullThingType = std::make_shared<ThingType>();
    m_nullItemType = std::make_shared<ItemType>();
    m_datLoaded = false;
    m_datSignature = 0;
    m_contentRevision = 0;
    for (auto& table : m_thingTypes)
        table.assign(1, m_nullThingType);
    m_itemTypes.assign(1, m_nullItemType);
}

// Drops the null types too, so until the next init the getters that fall back on them return empty
// pointers.
void ThingTypeManager::terminate()
{
    ++m_generation;
    for (auto& table : m_thingTypes)
        table.clear();
    m_itemTypes.clear();
    m_reverseItemTypes.clear();
    m_nullThingType.reset();
    m_nullItemType.reset();
}

// Takes the name by value because the guessed path replaces it, and the log and the event then
// name the file really opened. If opening fails, the tables and the generation stay as they were,
// though the loaded flag and signature are already reset.
bool ThingTypeManager::loadDat(std::string file)
{
    m_datLoaded = false;
    m_datSignature = 0;
    m_contentRevision = 0;
    FileStreamPtr fin;
    try {
        file = g_resources.guessFilePath(file, "dat");
        fin = openOrThrow(file);
        // Set before cache(), since the overload below expects a stream that is both cached and
        // descrambled.
        fin->setScrambled(true);
        fin->cache();
    } catch (const std::exception& e) {
        g_logger.error("Failed to read dat '{}': {}", file, e.what());
        return false;
    }
    return loadDat(fin, file);
}

bool ThingTypeManager::loadDat(const std::shared_ptr<FileStream>& fin, const std::string& file)
{
    // Raised before reading, so that a read that breaks off halfway also outdates whatever was
    // kept from the old types.
    ++m_generation;
    m_datLoaded = false;
    m_datSignature = 0;
    m_contentRevision = 0;
    try {
        readDat(fin);
    } catch (const std::exception& e) {
        g_logger.error("Failed to read dat '{}': {}", file, e.what());
        return false;
    }
    // Set before the event, so a handler that asks isDatLoaded gets true. The event is raised
    // outside the try block and is not part of the read.
    m_datLoaded = true;
    g_lua.callGlobalField("g_things", "onLoadDat", file);
    return true;
}

void ThingTypeManager::readDat(const std::shared_ptr<FileStream>& fin)
{
    m_datSignature = fin->getU32();
    // Keeps the low 16 bits: a signature of 0x12345678 gives revision 0x5678.
    m_contentRevision = static_cast<uint16_t>(m_datSignature);

    std::array<int, ThingLastCategory> counts{};
    for (int category = 0; category < ThingLastCategory; ++category) {
        counts[category] = fin->getU16();
        // The count is the highest id, not a number of records, hence the extra slot. An item
        // count of 105 gives 106 slots, of which 100 to 105 are read and 0 to 99 keep the null
        // type.
        m_thingTypes[category].assign(std::size_t(counts[category]) + 1, m_nullThingType);
    }

    // This local pointer may go at the end of the function, because each type's allocator holds
    // the arena as well.
    const ThingTypeArenaPtr arena = makeThingTypeArena(fin->size());
    const ArenaAllocator<ThingType> allocator(arena);
    for (int category = 0; category < ThingLastCategory; ++category) {
        const int first = category == ThingCategoryItem ? kFirstItemId : 1;
        // An int counter, because a uint16_t would wrap and never pass a count of 65535.
        for (int id = first; id <= counts[category]; ++id) {
            auto type = std::allocate_shared<ThingType>(allocator);
            type->unserialize(static_cast<uint16_t>(id), static_cast<ThingCategory>(category), fin, arena);
            // Stored only once unserialize has returned, so a record that throws leaves the null
            // type in its slot.
            m_thingTypes[category][std::size_t(id)] = std::move(type);
        }
    }
}

bool ThingTypeManager::loadQvb(const std::string& file)
{
    try {
        const FileStreamPtr fin = openOrThrow(file);
        fin->cache();
        return loadQvb(fin, file);
    } catch (const std::exception& e) {
        g_logger.error("Failed to load '{}' (QVB file): {}", file, e.what());
        return false;
    }
}

bool ThingTypeManager::loadQvb(const std::shared_ptr<FileStream>& fin, const std::string& file)
{
    try {
        readQvb(fin);
    } catch (const std::exception& e) {
        g_logger.error("Failed to load '{}' (QVB file): {}", file, e.what());
        return false;
    }
    return true;
}

void ThingTypeManager::readQvb(const std::shared_ptr<FileStream>& fin)
{
    if (fin->getU32() != 0)
        stdext::throw_exception("invalid qvb file");

    const BinaryTreePtr root = fin->getBinaryTree();
    root->getU8(); // node type, unused
    if (root->getU32() != 0)
        stdext::throw_exception("invalid qvb file");
    if (root->getU8() == kRootAttrVersion) {
        if (root->getU16() != kVersionBlockSize)
            stdext::throw_exception("invalid qvb root attr version size");
        root->getU32();  // major version
        root->getU32();  // minor version
        root->skip(4);   // build number
        root->skip(128); // version text
    }

    // The node count is just a first guess at the table sizes, as ids may be higher. Both tables
    // grow below when an id needs it.
    const BinaryTreeVec nodes = root->getChildren();
    m_reverseItemTypes.clear();
    m_itemTypes.resize(nodes.size() + 1, m_nullItemType);
    m_reverseItemTypes.resize(nodes.size() + 1, m_nullItemType);

    // Files list items by increasing server id; a gap gets empty item types so that every id up to
    // the highest answers. Ids out of order fill nothing, rather than counting round the whole range.
    int lastServerId = kFirstItemId - 1;
    for (const BinaryTreePtr& node : nodes) {
        auto itemType = std::make_shared<ItemType>();
        itemType->unserialize(node);

        if (itemType->hasServerId()) {
            const int serverId = itemType->getServerId();
            // The first part keeps the stretch before the first item from being filled. After ids
            // 100 and 104, the slots 101, 102 and 103 get empty item types that know their server
            // id.
            if (lastServerId >= kFirstItemId && serverId > lastServerId + 1) {
                for (int id = lastServerId + 1; id < serverId; ++id) {
                    auto filler = std::make_shared<ItemType>();
                    filler->setServerId(static_cast<uint16_t>(id));
                    addItemType(filler);
                }
            }
            lastServerId = serverId;
        }

        addItemType(itemType);

        const uint16_t clientId = itemType->getClientId();
        // Growth here leaves empty pointers, which findItemTypeByClientId tests for. With 3 nodes
        // the table has 4 slots; client id 10 makes it 11, and slots 4 to 9 are empty. If two
        // items share a client id, the later one wins.
        if (clientId >= m_reverseItemTypes.size())
            m_reverseItemTypes.resize(std::size_t(clientId) + 1);
        m_reverseItemTypes[clientId] = itemType;
    }
}

// The pointer must not be empty. An item type already stored under the same server id is replaced.
void ThingTypeManager::addItemType(const ItemTypePtr& itemType)
{
    const uint16_t serverId = itemType->getServerId();
    if (serverId >= m_itemTypes.size())
        m_itemTypes.resize(std::size_t(serverId) + 1, m_nullItemType);
    m_itemTypes[serverId] = itemType;
}

// Slots that were never read, such as item ids below 100, answer the null type without a log line.
// The reference points into the table, so it must not be kept across a load.
const ThingTypePtr& ThingTypeManager::getThingType(uint16_t id, ThingCategory category)
{
    if (category < ThingLastCategory && id < m_thingTypes[category].size())
        return m_thingTypes[category][id];
    g_logger.error("invalid thing type client id {} in category {}", id, int(category));
    return m_nullThingType;
}

void ThingTypeManager::throwInvalidCategory(ThingCategory category)
{
    stdext::throw_exception(fmt::format("invalid thing type category {}", int(category)));
}

// Tests the range only: item id 50 passes in a table of 106 slots although its slot holds the null
// type. findThingType also rules that out.
bool ThingTypeManager::isValidDatId(uint16_t id, ThingCategory category) const
{
    return category < ThingLastCategory && id != 0 && id < m_thingTypes[category].size();
}

const ItemTypePtr& ThingTypeManager::getItemType(uint16_t serverId)
{
    // Padding slots share the one null item type and count as invalid. The gap fillers from
    // readQvb are objects of their own and pass.
    if (serverId < m_itemTypes.size() && m_itemTypes[serverId] && m_itemTypes[serverId] != m_nullItemType)
        return m_itemTypes[serverId];
    g_logger.error("invalid thing type, server id: {}", serverId);
    return m_nullItemType;
}

// Matches the exact name, upper and lower case included, and returns the match with the lowest
// server id, or the null item type.
ItemTypePtr ThingTypeManager::findItemTypeByName(const std::string& name) const
{
    for (const ItemTypePtr& itemType : m_itemTypes) {
        if (itemType && itemType->getName() == name)
            return itemType;
    }
    return m_nullItemType;
}

std::vector<ItemTypePtr> ThingTypeManager::findItemTypesByName(const std::string& name) const
{
    std::vector<ItemTypePtr> found;
    for (const ItemTypePtr& itemType : m_itemTypes) {
        if (itemType && itemType->getName() == name)
            found.push_back(itemType);
    }
    return found;
}

// Matches part of a name, case included. An empty text is found in every name, so it returns the
// padding slots as well.
std::vector<ItemTypePtr> ThingTypeManager::findItemTypesByString(const std::string& text) const
{
    std::vector<ItemTypePtr> found;
    for (const ItemTypePtr& itemType : m_itemTypes) {
        if (itemType && itemType->getName().find(text) != std::string::npos)
            found.push_back(itemType);
    }
    return found;
}

std::vector<ItemTypePtr> ThingTypeManager::findItemTypeByCategory(uint8_t category) const
{
    std::vector<ItemTypePtr> found;
    for (const ItemTypePtr& itemType : m_itemTypes) {
        // The null item type is compared like the others, so a category equal to its own returns
        // it once per padding slot.
        if (itemType && itemType->getCategory() == category)
            found.push_back(itemType);
    }
    return found;
}

// An invalid category gives an empty result here, where getThingTypes throws.
std::vector<ThingTypePtr> ThingTypeManager::findThingTypeByAttr(ThingAttr attr, ThingCategory category) const
{
    std::vector<ThingTypePtr> found;
    if (category >= ThingLastCategory)
        return found;
    for (const ThingTypePtr& type : m_thingTypes[category]) {
        if (type && type->hasAttribute(attr))
            found.push_back(type);
    }
    return found;
}

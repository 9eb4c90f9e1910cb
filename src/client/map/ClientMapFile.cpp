/*
 * Stores the items of the known map in a binary file and puts them back. Both directions share one
 * layout: a header, then one record per tile with its position, its items as id and count, and an
 * end mark, and last a position of all ones that ends the file. Saving and loading must therefore
 * read and write the same fields in the same order and width. Errors travel as exceptions inside
 * each function and end there in a log entry.
 */
#include "client/map/ClientMapFile.h"

#include "client/world/Item.h"
#include "client/world/Map.h"
#include "client/world/ThingTypeManager.h"
#include "client/world/Tile.h"

#include "framework/core/Logger.h"
#include "framework/resources/FileStream.h"
#include "framework/resources/ResourceManager.h"
#include "framework/util/exception.h"

#include <cstring>

namespace {

constexpr char kMagic[] = "QvCM";
constexpr uint16_t kVersion = 1;
constexpr char kFormatName[] = "QvCM 1.0";
// Ends the item list of a tile, so 0xFFFF cannot be used as an item id in the file.
constexpr uint16_t kEndOfItems = 0xFFFF;

bool isEndRecord(uint16_t x, uint16_t y, uint8_t z)
{
    // All three values must match. A real tile cannot look like this, because its floor is below
    // Map::kFloors.
    return x == 0xFFFF && y == 0xFFFF && z == 0xFF;
}

} // namespace

void ClientMapFile::saveQvcm(const std::string& fileName, const ClientMapOrigin& origin)
{
    try {
        const FileStreamPtr file = g_resources.createFile(fileName);
        file->cache();
        file->write(kMagic, 4);
        // A placeholder for the offset of the first tile record, which is known only once the
        // variable-length strings are written.
        file->addU16(0);
        file->addU16(kVersion);
        file->addU32(0);
        file->addString(kFormatName);
        file->addU32(g_things.getDatSignature());
        file->addU16(origin.clientVersion);
        file->addString(origin.worldName);
        const uint32_t dataStart = file->tell();
        // Offset 4 is the placeholder right after the four magic bytes. The offset is stored in 16
        // bits, so the header has to stay below 65536 bytes.
        file->seek(4);
        file->addU16(uint16_t(dataStart));
        file->seek(dataStart);

        for (int z = 0; z < Map::kFloors; ++z) {
            for (const TilePtr& tile : g_map.getTiles(z)) {
                if (tile->isEmpty())
                    continue;
                const Position& pos = tile->getPosition();
                file->addU16(uint16_t(pos.x));
                file->addU16(uint16_t(pos.y));
                file->addU8(uint8_t(pos.z));
                for (const ThingPtr& thing : tile->getThings()) {
                    // Things that are not items, such as creatures, are not saved.
                    if (!thing->isItem())
                        continue;
                    const auto& item = static_cast<const Item&>(*thing);
                    file->addU16(uint16_t(item.getId()));
                    file->addU8(uint8_t(item.getCountOrSubType()));
                }
                file->addU16(kEndOfItems);
            }
        }
        file->addU16(0xFFFF);
        file->addU16(0xFFFF);
        file->addU8(0xFF);
        file->flush();
        file->close();
    } catch (const std::exception& e) {
        g_logger.error("failed to save QvCM map: {}", e.what());
    }
}

bool ClientMapFile::loadQvcm(const std::string& fileName)
{
    try {
        const FileStreamPtr file = g_resources.openFile(fileName);
        if (!file)
            throw stdext::exception("unable to open file");
        file->cache();

        char magic[4];
        if (file->read(magic, 4) != 1 || std::memcmp(magic, kMagic, 4) != 0)
            throw stdext::exception("invalid qvcm file");
        const uint16_t dataStart = file->getU16();
        if (file->getU16() != kVersion)
            throw stdext::exception("qvcm version not supported");
        // Fields that are not used still have to be read, since the signature comes after a string
        // of variable length.
        file->getU32();
        file->getString();
        const uint32_t signature = file->getU32();
        file->getU16();
        file->getString();
        // A different signature only gives a warning; loading goes on with the ids as they are.
        if (signature != g_things.getDatSignature())
            g_logger.warning("qvcm map loaded was created with a different dat signature");

        // Jumps by the stored offset instead of relying on the header fields read so far.
        file->seek(dataStart);
        for (;;) {
            const uint16_t x = file->getU16();
            const uint16_t y = file->getU16();
            const uint8_t z = file->getU8();
            if (isEndRecord(x, y, z))
                break;
            const Position pos(x, y, z);
            // A square that is not on the map gets no tile; its items are read and dropped.
            const TilePtr tile = pos.isMapPosition() ? g_map.createTile(pos) : nullptr;
            int stackPos = 0;
            for (uint16_t id = file->getU16(); id != kEndOfItems; id = file->getU16()) {
                // The count is read even if the item is dropped, otherwise the next id would be
                // read from the wrong place.
                const uint8_t count = file->getU8();
                const ItemPtr item = Item::create(id);
                item->setCount(count);
                // The stack position advances only for items that are added, so skipped ones leave
                // no gap.
                if (tile && item->isValid())
                    tile->addThing(item, stackPos++);
            }
            // One notification after the last item, so that listeners get the finished tile.
            if (tile)
                g_map.notifyTileUpdate(pos, false);
        }
        file->close();
        return true;
    } catch (const std::exception& e) {
        g_logger.error("failed to load QvCM map: {}", e.what());
        return false;
    }
}

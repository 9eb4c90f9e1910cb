/*
 * Reads a sprite file and turns its run-length records into RGBA pictures on request. Loading
 * takes the signature, the sprite count and the position of the offset table, and keeps the
 * stream; no record is decoded then. getSpriteImage later looks an id up in that table, seeks to
 * its record and expands the runs through decode. saveSpr walks the same table to copy the
 * records, still encoded, into a new file. Decoding and saving both move the position of the one
 * shared stream, so each seeks before it reads.
 */
#include "client/world/SpriteManager.h"

#include "framework/core/Logger.h"
#include "framework/image/Image.h"
#include "framework/lua/LuaObjectEvents.h"
#include "framework/resources/FileStream.h"
#include "framework/resources/ResourceManager.h"
#include "framework/util/exception.h"

#include <algorithm>
#include <fmt/format.h>
#include <vector>

SpriteManager g_sprites;

namespace {

/// Bytes of one offset-table entry.
constexpr uint32_t kOffsetSize = 4;
/// Bytes of one coloured pixel in a record: red, green, blue, in this order.
constexpr uint32_t kStoredPixelSize = 3;
/// Bytes of a run's header: its transparent and its coloured pixel counts.
constexpr uint32_t kRunHeaderSize = 4;

} // namespace

bool SpriteManager::loadSpr(std::string file)
{
    // Cleared before the file is opened, so a failure here leaves nothing loaded even if a file
    // was loaded before.
    m_loaded = false;
    m_signature = 0;
    m_spritesCount = 0;
    FileStreamPtr fin;
    try {
        file = g_resources.guessFilePath(file, "spr");
        fin = g_resources.openFile(file);
        if (!fin)
            stdext::throw_exception(fmt::format("unable to open file '{}'", file));
        fin->cache();
    } catch (const std::exception& e) {
        g_logger.error("Failed to load sprites from '{}': {}", file, e.what());
        return false;
    }
    return loadSpr(fin, file);
}

bool SpriteManager::loadSpr(const std::shared_ptr<FileStream>& fin, const std::string& file)
{
    // Counted before the header is read, so a stream that fails the checks below changes the
    // generation too.
    ++m_generation;
    m_loaded = false;
    m_signature = 0;
    m_spritesCount = 0;
    m_spritesFile = fin;
    try {
        m_signature = fin->getU32();
        m_spritesCount = fin->getU32();
        // The table follows the two header fields directly; remembering its place lets any entry
        // be found by arithmetic.
        m_offsetTable = fin->tell();
        // A table that does not fit in the file is a cut file; no sprite of it could be trusted.
        if (uint64_t(m_spritesCount) * kOffsetSize > fin->size() - m_offsetTable)
            fin->throwError("read failed");
    } catch (const std::exception& e) {
        m_signature = 0;
        m_spritesCount = 0;
        m_spritesFile.reset();
        g_logger.error("Failed to load sprites from '{}': {}", file, e.what());
        return false;
    }
    // Set before the event, so a script handler that asks for a sprite already gets one.
    m_loaded = true;
    g_lua.callGlobalField("g_sprites", "onLoadSpr", file);
    return true;
}

void SpriteManager::unload()
{
    // Pictures handed out earlier are separate objects and stay valid; the new generation tells
    // holders that they are out of date.
    ++m_generation;
    m_loaded = false;
    m_signature = 0;
    m_spritesCount = 0;
    m_spritesFile.reset();
}

ImagePtr SpriteManager::getSpriteImage(uint32_t id)
{
    // Ids start at 1, and decode relies on this check: id 0 would make its id - 1 wrap around.
    if (id == 0 || !m_loaded || !m_spritesFile)
        return nullptr;
    try {
        auto image = std::make_shared<Image>(Size(kSpriteSize, kSpriteSize));
        uint32_t offset = 0;
        decode(id, image->getPixelData(), offset);
        // decode leaves the offset at 0 for an empty sprite, which gives no picture instead of a
        // transparent one.
        if (offset == 0)
            return nullptr;
        return image;
    } catch (const std::exception& e) {
        g_logger.error("Failed to get sprite id {}: {}", id, e.what());
        return nullptr;
    }
}

// Expects an id of at least 1, an open file and a buffer of kSpriteDataSize bytes that is already
// transparent. Each run skips its transparent pixels and then copies its coloured ones, until the
// record's data or the picture is used up.
void SpriteManager::decode(uint32_t id, uint8_t* pixels, uint32_t& offset)
{
    if (id > m_spritesCount)
        stdext::throw_exception(fmt::format("sprite id out of range (count {})", m_spritesCount));

    FileStream& fin = *m_spritesFile;
    // Ids count from 1 and entries from 0: id 3 is read 8 bytes into the table.
    fin.seek(m_offsetTable + (id - 1) * kOffsetSize);
    offset = fin.getU32();
    if (offset == 0)
        return;

    fin.seek(offset);
    const uint32_t dataSize = fin.getU16();

    // The record's own bytes are read at once. Runs of a damaged record may reach past its data
    // size (at most one header and one picture of pixels), and those bytes are read when needed.
    const uint32_t left = fin.size() - fin.tell();
    // A record of 100 bytes may reach 100 + 4 + 1024 * 3 = 3176 bytes, or the end of the file if
    // that comes first.
    const uint32_t reachable =
        std::min<uint64_t>(uint64_t(dataSize) + kRunHeaderSize + kSpriteDataSize / 4 * kStoredPixelSize, left);
    uint32_t available = std::min(dataSize, left);
    m_record.resize(available);
    if (available > 0 && fin.read(m_record.data(), available) != 1)
        fin.throwError("read failed");
    // Makes count bytes at the given place available in m_record, or throws. The second read goes
    // on where the first one stopped, so nothing may move the stream in between.
    auto ensure = [&](uint32_t at, uint32_t count) {
        if (available - at >= count)
            return;
        if (reachable - at < count)
            fin.throwError("read failed");
        m_record.resize(reachable);
        if (fin.read(m_record.data() + available, reachable - available) != 1)
            fin.throwError("read failed");
        available = reachable;
    };

    // The picture starts transparent: skipped and missing pixels need no writing.
    uint32_t written = 0;
    uint32_t consumed = 0;
    uint32_t at = 0;
    while (consumed < dataSize && written < uint32_t(kSpriteDataSize)) {
        ensure(at, kRunHeaderSize);
        const uint8_t* data = m_record.data();
        // Both counts are little-endian: bytes 5 and 1 give 5 + 256 = 261.
        const uint32_t transparent = data[at] | (data[at + 1] << 8);
        const uint32_t coloredCount = data[at + 2] | (data[at + 3] << 8);
        at += kRunHeaderSize;
        // With 1000 transparent pixels at the start, written becomes 4000 of 4096 bytes. Then 24
        // pixels fit, so a run of 40 coloured ones is cut to 24 and 72 bytes are read.
        written = std::min<uint32_t>(written + transparent * 4, kSpriteDataSize);

        // Pixels past the end of the picture are not read.
        const uint32_t fitting = std::min<uint32_t>(coloredCount, (kSpriteDataSize - written) / 4);
        ensure(at, fitting * kStoredPixelSize);
        // Taken anew after ensure, because growing m_record may move its bytes and leave the
        // earlier data pointer dangling.
        const uint8_t* in = m_record.data() + at;
        uint8_t* out = pixels + written;
        for (uint32_t i = 0; i < fitting; ++i, in += kStoredPixelSize, out += 4) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
            out[3] = 0xFF;
        }
        at += fitting * kStoredPixelSize;
        written += fitting * 4;
        // Counts the whole run, including pixels that did not fit; when some did not, the picture
        // is full and the loop ends anyway.
        consumed += kRunHeaderSize + kStoredPixelSize * coloredCount;
    }
}

void SpriteManager::saveSpr(const std::string& file)
{
    if (!m_loaded || !m_spritesFile)
        stdext::throw_exception("failed to save, spr is not loaded");

    try {
        const FileStreamPtr fout = g_resources.createFile(file);
        if (!fout)
            stdext::throw_exception(fmt::format("failed to open file '{}' for write", file));
        fout->cache();

        fout->addU32(m_signature);
        fout->addU32(m_spritesCount);
        const uint32_t tableStart = fout->tell();
        // Reserves the table with zeros. Entries of empty sprites keep theirs, and zero is what
        // decode takes for an empty sprite.
        for (uint32_t i = 0; i < m_spritesCount; ++i)
            fout->addU32(0);

        FileStream& fin = *m_spritesFile;
        std::vector<uint8_t> record;
        for (uint32_t id = 1; id <= m_spritesCount; ++id) {
            fin.seek(m_offsetTable + (id - 1) * kOffsetSize);
            const uint32_t offset = fin.getU32();
            if (offset == 0)
                continue;

            // The record will start at the current end of the output: its place is written into
            // the table first, then the stream returns there. The position can't be 0, as the
            // header lies before it.
            const uint32_t position = fout->tell();
            fout->seek(tableStart + (id - 1) * kOffsetSize);
            fout->addU32(position);
            fout->seek(position);

            fin.seek(offset);
            // The size and the bytes are copied as they are, so the runs are neither decoded nor
            // checked here.
            const uint16_t dataSize = fin.getU16();
            record.resize(dataSize);
            if (dataSize > 0 && fin.read(record.data(), dataSize) != 1)
                fin.throwError("read failed");
            fout->addU16(dataSize);
            fout->write(record.data(), dataSize);
        }
        fout->flush();
        fout->close();
    } catch (const std::exception& e) {
        g_logger.error("Failed to save '{}': {}", file, e.what());
    }
}

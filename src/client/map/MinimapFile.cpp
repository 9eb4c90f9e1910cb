// The minimap file: a header, then one zlib-compressed record per block of 64 x 64 squares, then
// an end marker. Files are untrusted: every size is checked before a byte is read or inflated.
#include "client/map/Minimap.h"

#include "framework/core/Logger.h"
#include "framework/resources/FileStream.h"
#include "framework/resources/ResourceManager.h"
#include "framework/util/exception.h"

#include <zlib.h>

#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr char kMagic[] = "QvMM";
constexpr uint16_t kVersion = 1;
constexpr char kDescription[] = "QvMM 1.0";
constexpr int kCompressionLevel = 3;

// The header fields that a copy of a file carries over; readHeader uses up the magic, the version
// and the data offset itself.
struct QvmmHeader
{
    uint32_t flags = 0;
    std::string description;
};

// The five bytes in front of a record's size: the block's first square and its floor.
struct BlockRecordHead
{
    uint16_t x = 0;
    uint16_t y = 0;
    uint8_t z = 0;

    // No stored floor is 0xFF, since floors end at 15, so a real block cannot match. Readers must
    // ask this before they check z, or the marker would count as a bad floor.
    bool isEnd() const { return x == 0xFFFF && y == 0xFFFF && z == 0xFF; }
};

// Throws `emptyMessage` when the file cannot be opened, so a caller either gets a stream or lands
// in its own catch block.
FileStreamPtr openCached(const std::string& fileName, const char* emptyMessage)
{
    const FileStreamPtr file = g_resources.openFile(fileName);
    if (!file)
        throw stdext::exception(emptyMessage);
    file->cache();
    return file;
}

/// Reads the header and leaves the stream at the first block record.
QvmmHeader readHeader(FileStream& file)
{
    char magic[4];
    if (file.read(magic, 4) != 1 || std::memcmp(magic, kMagic, 4) != 0)
        throw stdext::exception("invalid QvMM file");
    const uint16_t dataStart = file.getU16();
    if (file.getU16() != kVersion)
        throw stdext::exception("QvMM version not supported");
    QvmmHeader header;
    header.flags = file.getU32();
    header.description = file.getString();
    // Jumps by the stored offset instead of reading on after the description, so extra header
    // bytes in between are stepped over.
    file.seek(dataStart);
    return header;
}

BlockRecordHead readRecordHead(FileStream& file)
{
    BlockRecordHead head;
    head.x = file.getU16();
    head.y = file.getU16();
    head.z = file.getU8();
    return head;
}

/// The record's compressed bytes; false when the stated size is larger than any block can need or
/// the file ends first.
bool readBlockData(FileStream& file, std::vector<uint8_t>& data)
{
    const uint16_t size = file.getU16();
    // Tested before the resize: the 16-bit field can state up to 65535 bytes, but the buffer is
    // never asked to hold more than 12304.
    if (size > Minimap::kMaxCompressedBlock)
        return false;
    data.resize(size);
    // An empty record passes here without a read; inflateBlock then refuses it, because no input
    // cannot reach the end of a zlib stream.
    return size == 0 || file.read(data.data(), size) == 1;
}

/// zlib streams kept for a whole file: setting a stream up costs as much as a block's worth of work,
/// while a reset one gives the same bytes as `compress2` and `uncompress`.
class BlockCodec
{
public:
    BlockCodec()
    {
        if (deflateInit(&m_deflate, kCompressionLevel) != Z_OK || inflateInit(&m_inflate) != Z_OK)
            throw std::bad_alloc();
    }
    ~BlockCodec()
    {
        deflateEnd(&m_deflate);
        inflateEnd(&m_inflate);
    }
    BlockCodec(const BlockCodec&) = delete;
    BlockCodec& operator=(const BlockCodec&) = delete;

    /// Inflates to exactly one block of tiles, else false.
    bool inflateBlock(const std::vector<uint8_t>& data, MinimapBlock::Tiles& tiles)
    {
        // The previous block left the stream finished or failed; without the reset it could not
        // start on the next record.
        if (inflateReset(&m_inflate) != Z_OK)
            return false;
        m_inflate.next_in = const_cast<Bytef*>(data.data());
        m_inflate.avail_in = uInt(data.size());
        m_inflate.next_out = reinterpret_cast<Bytef*>(tiles.data());
        // The output limit is exactly one block, 4096 tiles of 3 bytes = 12288, so a longer stream
        // cannot write past `tiles`.
        m_inflate.avail_out = uInt(MinimapBlock::kByteSize);
        // Both tests are needed: a stream that is too long never reaches Z_STREAM_END here, and
        // one that is too short reaches it with a smaller total_out. After a false result `tiles`
        // may be partly overwritten.
        return inflate(&m_inflate, Z_FINISH) == Z_STREAM_END && m_inflate.total_out == MinimapBlock::kByteSize;
    }

    /// The block's tiles compressed at the file's level into `out`.
    void deflateBlock(const MinimapBlock::Tiles& tiles, std::vector<uint8_t>& out)
    {
        // Room for the worst case lets the single Z_FINISH call below complete; the buffer is cut
        // to the real length afterwards.
        out.resize(compressBound(MinimapBlock::kByteSize));
        if (deflateReset(&m_deflate) != Z_OK)
            throw stdext::exception("unable to compress a block");
        m_deflate.next_in = const_cast<Bytef*>(reinterpret_cast<const Bytef*>(tiles.data()));
        m_deflate.avail_in = uInt(MinimapBlock::kByteSize);
        m_deflate.next_out = out.data();
        m_deflate.avail_out = uInt(out.size());
        if (deflate(&m_deflate, Z_FINISH) != Z_STREAM_END)
            throw stdext::exception("unable to compress a block");
        out.resize(m_deflate.total_out);
    }

private:
    z_stream m_deflate{};
    z_stream m_inflate{};
};

// Writes the data offset in two steps, because it depends on the length of the description: a zero
// holds its place, and the position reached after the description is then written over it.
void writeHeader(FileStream& file, uint32_t flags, const std::string& description)
{
    file.write(kMagic, 4);
    file.addU16(0);
    file.addU16(kVersion);
    file.addU32(flags);
    file.addString(description);
    const uint32_t dataStart = file.tell();
    // Offset 4 is the field right after the four magic bytes.
    file.seek(4);
    file.addU16(uint16_t(dataStart));
    // Back to the end of the header, or the first record would overwrite the version.
    file.seek(dataStart);
}

// `buffer` is only working space, passed in so that its memory serves all the blocks of a file.
// The compressed size is at most 12304 and so fits the 16-bit field.
void writeBlock(FileStream& file, int x, int y, int z, const MinimapBlock::Tiles& tiles, BlockCodec& codec,
                std::vector<uint8_t>& buffer)
{
    codec.deflateBlock(tiles, buffer);
    file.addU16(uint16_t(x));
    file.addU16(uint16_t(y));
    file.addU8(uint8_t(z));
    file.addU16(uint16_t(buffer.size()));
    file.write(buffer.data(), uint32_t(buffer.size()));
}

void writeEndMarker(FileStream& file)
{
    file.addU16(0xFFFF);
    file.addU16(0xFFFF);
    file.addU8(0xFF);
}

} // namespace

// Takes the file in block by block, so when a later record fails, the blocks before it stay loaded
// although the result is false. A loaded block replaces all 4096 tiles of the one in memory;
// nothing is merged.
bool Minimap::loadQvmm(const std::string& fileName)
{
    try {
        const FileStreamPtr file = openCached(fileName, "unable to open file");
        readHeader(*file);
        BlockCodec codec;
        std::vector<uint8_t> data;
        // Inflating into a local array keeps a damaged record from leaving half-written tiles in
        // the live block.
        MinimapBlock::Tiles tiles;
        for (;;) {
            const BlockRecordHead head = readRecordHead(*file);
            if (head.isEnd())
                break;
            // z indexes the array of 16 floor tables, so 16 and above must be refused before any
            // block is looked up.
            if (head.z >= kFloors)
                throw stdext::exception("invalid block position, the file is corrupted");
            const Position corner(head.x, head.y, head.z);
            getBlock(corner);
            if (!readBlockData(*file, data))
                throw stdext::exception("a block ends past the end of the file, the file is cut short");
            if (!codec.inflateBlock(data, tiles))
                throw stdext::exception("unable to decompress a block, the file is corrupted");

            // Held only while the block is copied in, not while it is read and inflated, so a path
            // search on the worker thread waits as briefly as possible.
            std::lock_guard lock(m_mutex);
            MinimapBlock& block = getBlockLocked(corner);
            block.tiles = tiles;
            block.mustUpdate = true;
            block.wasSeen = true;
        }
        file->close();
        return true;
    } catch (const std::exception& e) {
        g_logger.error("failed to load QvMM minimap '{}' ({} bytes): {}", fileName, g_resources.getFileSize(fileName),
                       e.what());
        return false;
    }
}

// Writes to a temporary file and swaps it in only once it is complete and closed, so a failure on
// the way leaves the previous minimap file in place and removes the temporary one.
void Minimap::saveQvmm(const std::string& fileName)
{
    const std::string tempName = fileName + ".tmp";
    try {
        const FileStreamPtr file = g_resources.createFile(tempName);
        file->cache();
        writeHeader(*file, 0, kDescription);
        BlockCodec codec;
        std::vector<uint8_t> buffer;
        // Blocks are only created and changed on this thread, so the tiles need no lock to be read here.
        forEachBlock([&](int x, int y, int z, const MinimapBlock& block) {
            // Blocks that were created but never filled from the map or a file are left out.
            if (block.wasSeen)
                writeBlock(*file, x, y, z, block.tiles, codec, buffer);
        });
        writeEndMarker(*file);
        file->flush();
        file->close();
        if (!g_resources.replaceFile(tempName, fileName))
            throw stdext::exception("unable to replace the minimap file");
    } catch (const std::exception& e) {
        g_logger.error("failed to save QvMM minimap: {}", e.what());
        g_resources.deleteFile(tempName);
    }
}

// Follows the chain of records to the end marker without inflating them. True therefore says that
// the heads and sizes line up and the floors are 0..15, not that the tiles can be decompressed.
// Errors give false and are not logged.
bool Minimap::validateQvmm(const std::string& fileName)
{
    try {
        const FileStreamPtr file = openCached(fileName, "unable to open file");
        readHeader(*file);
        for (;;) {
            const BlockRecordHead head = readRecordHead(*file);
            if (head.isEnd())
                return true;
            if (head.z >= kFloors)
                return false;
            // The size in front of the data is all that is needed to reach the next head.
            file->skip(file->getU16());
        }
    } catch (const std::exception&) {
        return false;
    }
}

// Works from file to file and leaves the blocks in memory alone. The source is read and closed
// before the destination is created, so all its blocks are held inflated at once, 12288 bytes
// each.
bool Minimap::createMinimapGridOverlay(const std::string& sourceFile, const std::string& destFile)
{
    struct Record
    {
        BlockRecordHead head;
        MinimapBlock::Tiles tiles;
    };
    try {
        const FileStreamPtr source = openCached(sourceFile, "unable to open source file");
        const QvmmHeader header = readHeader(*source);
        BlockCodec codec;
        std::vector<Record> records;
        std::vector<uint8_t> data;
        for (;;) {
            Record record;
            record.head = readRecordHead(*source);
            // A bad floor ends the reading as the marker does: the records before it are still
            // written, and the result is still true.
            if (record.head.isEnd() || record.head.z >= kFloors)
                break;
            // A record that cannot be read whole ends the reading, like one that does not inflate.
            if (!readBlockData(*source, data) || !codec.inflateBlock(data, record.tiles))
                break;
            records.push_back(std::move(record));
        }
        source->close();

        for (Record& record : records) {
            for (int row = 0; row < MinimapBlock::kSize; ++row) {
                for (int column = 0; column < MinimapBlock::kSize; ++column) {
                    // For a block at 64,128, row 0 and column 1 give 64 + 1 + 128 + 0 = 193, which
                    // is odd, so that square is cleared; column 0 gives 192 and is kept.
                    if ((record.head.x + column + record.head.y + row) % 2 == 0)
                        continue;
                    MinimapTile& tile = record.tiles[size_t(row * MinimapBlock::kSize + column)];
                    tile.color = 255;
                    // Speed and the blocking flags stay, so the path search still treats a cleared
                    // square that blocks as known.
                    tile.flags &= uint8_t(~MinimapFlagSeen);
                }
            }
        }

        const FileStreamPtr dest = g_resources.createFile(destFile);
        dest->cache();
        writeHeader(*dest, header.flags, header.description);
        std::vector<uint8_t> buffer;
        for (const Record& record : records)
            writeBlock(*dest, record.head.x, record.head.y, record.head.z, record.tiles, codec, buffer);
        writeEndMarker(*dest);
        dest->flush();
        dest->close();
        g_logger.info("Created grid overlay minimap: {}", destFile);
        return true;
    } catch (const std::exception& e) {
        g_logger.error("failed to create minimap grid overlay: {}", e.what());
        return false;
    }
}

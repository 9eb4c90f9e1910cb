/*
 * Collects sprites as entries in the order of the calls and lays out the file only when bytes() is
 * called, because an offset depends on the number of entries and the size of the records before
 * it. Pictures are turned into runs and stored as records; the other writers can store sizes,
 * offsets and a count that disagree with the data.
 */
#include "support/SprWriter.h"

#include "support/Files.h"
#include "support/LittleEndian.h"

// Needs all 4,096 bytes of the picture; the size isn't checked. Runs go on across the ends of
// rows. A fully transparent picture becomes a record with a data size of 0, unlike empty(), which
// writes no record.
SprWriter& SprWriter::picture(const std::vector<uint8_t>& rgba)
{
    std::string data;
    constexpr std::size_t kPixels = 32 * 32;
    std::size_t at = 0;
    while (at < kPixels) {
        uint16_t transparent = 0;
        while (at < kPixels && rgba[at * 4 + 3] == 0) {
            ++transparent;
            ++at;
        }
        std::vector<Rgb> colored;
        while (at < kPixels && rgba[at * 4 + 3] != 0) {
            colored.push_back({rgba[at * 4], rgba[at * 4 + 1], rgba[at * 4 + 2]});
            ++at;
        }
        // A picture that ends in transparent pixels needs no last run: the reader clears the rest.
        if (colored.empty())
            break;
        data += run(transparent, colored);
    }
    return runs(data);
}

SprWriter& SprWriter::runs(const std::string& data, std::optional<uint16_t> statedSize)
{
    std::string record;
    // Only the stated number changes; the data is stored whole, so later offsets stay right.
    le::u16(record, statedSize.value_or(static_cast<uint16_t>(data.size())));
    record += data;
    m_entries.push_back({Entry::Record, record, 0});
    return *this;
}

SprWriter& SprWriter::empty()
{
    m_entries.push_back({Entry::Empty, {}, 0});
    return *this;
}

SprWriter& SprWriter::offset(uint32_t value)
{
    m_entries.push_back({Entry::Offset, {}, value});
    return *this;
}

SprWriter& SprWriter::count(uint32_t value)
{
    m_count = value;
    return *this;
}

// Two transparent pixels and one red one give 02 00 01 00 FF 00 00.
std::string SprWriter::run(uint16_t transparent, const std::vector<Rgb>& colored)
{
    std::string out;
    le::u16(out, transparent);
    le::u16(out, static_cast<uint16_t>(colored.size()));
    for (const Rgb& pixel : colored)
        out.append(reinterpret_cast<const char*>(pixel.data()), 3);
    return out;
}

std::string SprWriter::run(uint16_t transparent, uint16_t colored, Rgb color)
{
    return run(transparent, std::vector<Rgb>(colored, color));
}

std::string SprWriter::bytes() const
{
    std::string out;
    le::u32(out, m_signature);
    le::u32(out, m_count.value_or(static_cast<uint32_t>(m_entries.size())));
    // The first record lies after the 8 header bytes and the offset table, whose length follows
    // the entries and not a replaced count. With two records of 6 bytes the offsets are 16 and 22.
    // Entries without a record take a place in the table but don't move the position.
    uint32_t position = static_cast<uint32_t>(8 + 4 * m_entries.size());
    std::string records;
    for (const Entry& entry : m_entries) {
        switch (entry.kind) {
        case Entry::Record:
            le::u32(out, position);
            records += entry.record;
            position += static_cast<uint32_t>(entry.record.size());
            break;
        case Entry::Empty:
            le::u32(out, 0);
            break;
        case Entry::Offset:
            le::u32(out, entry.offset);
            break;
        }
    }
    return out + records;
}

void SprWriter::save(const std::string& path) const
{
    writeFile(path, bytes());
}

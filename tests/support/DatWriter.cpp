/*
 * Turns thing-type entries described in a test into the bytes of a data file. The DatThing setters
 * append attribute codes and little-endian operands to one string at once, so call order is wire
 * order, while frame groups stay as structs until bytes() lays them out. DatWriter::plain() puts
 * the signature and four highest ids before the entries, and DatWriter::bytes() scrambles that
 * result for save().
 */
#include "support/DatWriter.h"

#include "support/DataScrambler.h"
#include "support/Files.h"
#include "support/LittleEndian.h"

DatThing& DatThing::flag(uint8_t code)
{
    le::u8(m_attributes, code);
    return *this;
}

DatThing& DatThing::value(uint8_t code, uint16_t value)
{
    le::u8(m_attributes, code);
    le::u16(m_attributes, value);
    return *this;
}

DatThing& DatThing::light(uint16_t intensity, uint16_t color)
{
    le::u8(m_attributes, 22);
    le::u16(m_attributes, intensity);
    le::u16(m_attributes, color);
    return *this;
}

DatThing& DatThing::displacement(uint16_t x, uint16_t y)
{
    le::u8(m_attributes, 25);
    le::u16(m_attributes, x);
    le::u16(m_attributes, y);
    return *this;
}

DatThing& DatThing::market(uint16_t category, uint16_t tradeAs, uint16_t showAs, const std::string& name,
                           uint16_t restrictVocation, uint16_t requiredLevel)
{
    le::u8(m_attributes, 34);
    le::u16(m_attributes, category);
    le::u16(m_attributes, tradeAs);
    le::u16(m_attributes, showAs);
    le::text(m_attributes, name);
    le::u16(m_attributes, restrictVocation);
    le::u16(m_attributes, requiredLevel);
    return *this;
}

DatThing& DatThing::raw(const std::string& bytes)
{
    m_attributes += bytes;
    return *this;
}

// The returned reference is to the stored copy, so a test can go on changing the group; the deque
// keeps it valid while further groups are added at the end.
DatFrameGroup& DatThing::group(const DatFrameGroup& group)
{
    m_groups.push_back(group);
    return m_groups.back();
}

DatThing& DatThing::groupCount(uint8_t count)
{
    m_groupCount = count;
    return *this;
}

std::string DatThing::bytes(bool creature) const
{
    std::string out = m_attributes;
    // 0xFF closes the attribute list, so it is written even for an entry without attributes.
    le::u8(out, 0xFF);
    // Only creatures carry a group count and a type byte per group; for the other categories the
    // groups follow one another without either.
    if (creature)
        le::u8(out, m_groupCount.value_or(static_cast<uint8_t>(m_groups.size())));
    for (const DatFrameGroup& group : m_groups) {
        if (creature)
            le::u8(out, group.type);
        le::u8(out, group.width);
        le::u8(out, group.height);
        if (group.width > 1 || group.height > 1)
            le::u8(out, group.realSize);
        le::u8(out, group.layers);
        le::u8(out, group.patternX);
        le::u8(out, group.patternY);
        le::u8(out, group.patternZ);
        le::u8(out, group.phases);
        if (group.phases > 1) {
            le::u8(out, group.animationMode);
            le::u32(out, static_cast<uint32_t>(group.loopCount));
            le::u8(out, static_cast<uint8_t>(group.startPhase));
            for (uint8_t phase = 0; phase < group.phases; ++phase) {
                const auto duration =
                    phase < group.durations.size() ? group.durations[phase] : std::pair<uint32_t, uint32_t>(100, 100);
                le::u32(out, duration.first);
                le::u32(out, duration.second);
            }
        }
        if (!group.sprites.empty()) {
            for (uint32_t id : group.sprites)
                le::u32(out, id);
        } else {
            // A 2x2 group with 3 phases and otherwise default numbers gets ids 1 to 12. The
            // counter has 64 bits because the product of seven byte-sized numbers can exceed 32.
            for (uint64_t id = 1; id <= group.spriteCount(); ++id)
                le::u32(out, static_cast<uint32_t>(id));
        }
    }
    return out;
}

DatThing& DatWriter::add(int category)
{
    m_things[category].emplace_back();
    return m_things[category].back();
}

DatWriter& DatWriter::count(int category, uint16_t highestId)
{
    m_counts[category] = highestId;
    return *this;
}

std::string DatWriter::plain() const
{
    std::string out;
    le::u32(out, m_signature);
    for (int category = 0; category < 4; ++category) {
        const int first = category == 0 ? 100 : 1;
        // The header holds highest ids, not counts: three items give 100 - 1 + 3 = 102, three
        // effects give 3, and an empty item list gives 99.
        le::u16(out, m_counts[category].value_or(static_cast<uint16_t>(first - 1 + m_things[category].size())));
    }
    for (int category = 0; category < 4; ++category) {
        for (const DatThing& thing : m_things[category])
            out += thing.bytes(category == 1);
    }
    return out;
}

std::string DatWriter::bytes() const
{
    return scrambleDataFile(plain());
}

void DatWriter::save(const std::string& path) const
{
    writeFile(path, bytes());
}

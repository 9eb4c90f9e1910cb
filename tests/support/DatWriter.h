#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

/// One frame group of a thing-type entry. Sprite ids are written as given; when none are given, the
/// group gets ids 1, 2, ... for every frame its numbers ask for.
struct DatFrameGroup
{
    uint8_t type = 0;
    uint8_t width = 1;
    uint8_t height = 1;
    /// Written only when the group is wider or higher than one tile.
    uint8_t realSize = 64;
    uint8_t layers = 1;
    uint8_t patternX = 1;
    uint8_t patternY = 1;
    uint8_t patternZ = 1;
    uint8_t phases = 1;
    /// The animator block, written when the group has more than one phase: mode 0 is asynchronous.
    uint8_t animationMode = 0;
    int32_t loopCount = 0;
    int8_t startPhase = 0;
    /// Minimum and maximum per phase; missing phases get (100, 100).
    std::vector<std::pair<uint32_t, uint32_t>> durations{};
    std::vector<uint32_t> sprites{};

    /// The number of sprite ids the group's numbers ask for.
    uint64_t spriteCount() const { return uint64_t(phases) * width * height * layers * patternX * patternY * patternZ; }
};

/// One thing-type entry: its attributes in the order added, then its frame groups.
class DatThing
{
public:
    DatThing& flag(uint8_t code);
    /// An attribute with one u16 (ground speed, text length, elevation, minimap colour, ...).
    DatThing& value(uint8_t code, uint16_t value);
    DatThing& light(uint16_t intensity, uint16_t color);
    DatThing& displacement(uint16_t x, uint16_t y);
    DatThing& market(uint16_t category, uint16_t tradeAs, uint16_t showAs, const std::string& name,
                     uint16_t restrictVocation, uint16_t requiredLevel);
    /// Bytes in the attribute list as they stand (a damaged entry).
    DatThing& raw(const std::string& bytes);

    DatFrameGroup& group(const DatFrameGroup& group = {});
    /// Replaces the written group count of a creature (a damaged entry).
    DatThing& groupCount(uint8_t count);

    std::string bytes(bool creature) const;

private:
    std::string m_attributes;
    std::deque<DatFrameGroup> m_groups;
    std::optional<uint8_t> m_groupCount;
};

/// Writes thing-type files: signature, four counts, then the items from id 100, the creatures, the
/// effects and the missiles from id 1, scrambled with the project's key table.
class DatWriter
{
public:
    explicit DatWriter(uint32_t signature = 0x4A10'0F2Du) : m_signature(signature) {}

    /// Adds the next entry of a category (0 item, 1 creature, 2 effect, 3 missile); the reference stays
    /// good while more are added.
    DatThing& add(int category);
    DatThing& item() { return add(0); }
    DatThing& creature() { return add(1); }
    DatThing& effect() { return add(2); }
    DatThing& missile() { return add(3); }
    /// Replaces the highest id written for a category (a file that claims more than it holds).
    DatWriter& count(int category, uint16_t highestId);

    /// The file before scrambling.
    std::string plain() const;
    /// The file as it is shipped.
    std::string bytes() const;
    void save(const std::string& path) const;

private:
    uint32_t m_signature;
    std::deque<DatThing> m_things[4];
    std::optional<uint16_t> m_counts[4];
};

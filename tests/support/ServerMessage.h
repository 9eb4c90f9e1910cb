#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

/// A map position as the game protocol carries it: u16 x, u16 y, u8 z.
struct WirePosition
{
    uint16_t x = 0;
    uint16_t y = 0;
    uint8_t z = 0;
    auto operator<=>(const WirePosition&) const = default;
};

/// An outfit record. Look type 0 sends the item look type instead of the colours, and when that is 0
/// too the effect kind.
struct OutfitRecord
{
    uint16_t lookType = 1;
    uint8_t head = 0, body = 0, legs = 0, feet = 0, addons = 0;
    uint8_t headEffect = 0, bodyEffect = 0, legsEffect = 0, feetEffect = 0;
    uint16_t itemLookType = 0;
    uint8_t effectKind = 0;
    uint16_t mount = 0;
    uint8_t mountHead = 0, mountBody = 0, mountLegs = 0, mountFeet = 0;
    uint8_t mountHeadEffect = 0, mountBodyEffect = 0, mountLegsEffect = 0, mountFeetEffect = 0;
    uint16_t companion = 0;
    uint8_t companionFlying = 0;
    uint8_t footprint = 0;
    uint16_t wings = 0;
};

/// A creature record. `known` writes the short form of a creature the client already holds (no
/// identity, no special square, no emblem).
struct CreatureRecord
{
    bool known = false;
    uint32_t removeId = 0;
    uint32_t id = 0;
    uint8_t type = 0; ///< 0 player, 1 monster, 2 or 5 non-player character
    uint8_t nameHidden = 0;
    std::string name;
    uint8_t healthBarHidden = 0;
    uint8_t healthPercent = 100;
    uint8_t hasMana = 0;
    uint8_t manaPercent = 0;
    uint8_t dummy = 0;
    uint8_t direction = 2; ///< south
    OutfitRecord outfit;
    uint8_t lightIntensity = 0, lightColor = 0;
    uint16_t speed = 220;
    uint8_t skull = 0, shield = 0;
    uint8_t titleColor = 0;
    std::string title, titleStyling, titleShader;
    uint8_t textColor = 0;
    std::string text;
    uint8_t specialSquareColor = 0;
    uint8_t emblem = 255;
    uint8_t creatureType = 255;
    uint8_t icon = 255;
    uint8_t race = 0;
    uint8_t blocking = 1;
    uint8_t spectatable = 0;
};

/// The squares around the centre that a full map description covers: the awareness range the client
/// starts with, 8 north, 11 east, 9 south, 10 west.
struct AwareRange
{
    int top = 8, right = 11, bottom = 9, left = 10;
};

/// The squares of a full map description: things per position, written in the order the client
/// reads them (floors 7 to 0 above ground, z-2 to z+2 below; a floor above the centre shifted one
/// square south-east per floor), with runs of empty squares folded into skip counts.
class TestMap
{
public:
    using Range = AwareRange;

    /// Puts a ground item of this id under every square that a description centred on `centre`
    /// reads on the centre's floor.
    TestMap& fillFloor(const WirePosition& centre, uint16_t groundId, Range range = {});
    /// Appends a map item (id, count, no tooltip) to the square's stack.
    TestMap& addItem(const WirePosition& position, uint16_t id, uint32_t count = 1);
    TestMap& addCreature(const WirePosition& position, const CreatureRecord& creature);
    /// Appends an already encoded thing (u16 thing id first) to the square's stack.
    TestMap& addThing(const WirePosition& position, const std::string& encoded);

    /// The tile area of a 0x64 message centred on `centre`, without the opcode and the position.
    std::string describe(const WirePosition& centre, Range range = {}) const;
    /// The tile data of a rectangle whose north-west square is (x, y) on floor z, on every floor a
    /// description around z covers, each shifted by its height difference to z.
    std::string describeArea(int x, int y, uint8_t z, int width, int height) const;
    /// One square's things and the terminator, as a tile update carries them.
    std::string describeTile(const WirePosition& position) const;

private:
    std::map<WirePosition, std::vector<std::string>> m_tiles;
};

/// The player's statistics, in the units of the wire (capacities in hundredths).
struct PlayerStatsRecord
{
    uint32_t health = 150, maxHealth = 150;
    uint32_t freeCapacity = 40000, totalCapacity = 40000;
    uint64_t money = 0, experience = 0;
    uint16_t level = 1;
    uint8_t levelPercent = 0, rebirth = 0;
    uint16_t experienceRate = 100;
    uint32_t mana = 50, maxMana = 50;
    uint16_t magicLevel = 0, baseMagicLevel = 0;
    uint8_t magicLevelPercent = 0;
    uint16_t soul = 100, maxSoul = 100, stamina = 2520, speed = 220, regenerationTime = 0, offlineTrainingTime = 0;
};

/// A talk message. What follows the mode byte depends on the mode: a position for 1, 2, 3, 5, 10, 12,
/// 36, 37, 40 and 41, a channel id for 7, 8 and 14, nothing for the others.
struct TalkRecord
{
    std::string speaker;
    uint32_t statementId = 0;
    uint16_t number1 = 0, number2 = 0;
    std::string string1, string2, string3;
    uint8_t mode = 1;
    WirePosition position;
    uint16_t channelId = 0;
    std::string text;
};

/// One server message: a sequence of records, each a u16 opcode and its fields, little-endian,
/// strings as u16 length and bytes. The record helpers write the login sequence, keep-alive, map,
/// creature and text messages; anything else is composed from the field helpers.
class ServerMessage
{
public:
    ServerMessage& u8(uint8_t value);
    ServerMessage& u16(uint16_t value);
    ServerMessage& u32(uint32_t value);
    ServerMessage& u64(uint64_t value);
    ServerMessage& string(const std::string& value);
    ServerMessage& position(const WirePosition& value);
    ServerMessage& raw(const std::string& bytes);
    ServerMessage& opcode(uint16_t value) { return u16(value); }

    ServerMessage& outfit(const OutfitRecord& value);
    /// A creature record with its leading form (0x61 new, 0x62 known).
    ServerMessage& creature(const CreatureRecord& value);
    /// A map item: u16 id, u32 count or sub-type, u8 0 (no tooltip).
    ServerMessage& mapItem(uint16_t id, uint32_t count = 1);

    ServerMessage& pendingGame();                         ///< 0x0A
    ServerMessage& enterGame();                           ///< 0x0F
    ServerMessage& loginMessage(const std::string& text); ///< 0x13
    ServerMessage& loginError(const std::string& text);   ///< 0x14
    ServerMessage& loginAdvice(const std::string& text);  ///< 0x15
    /// 0x17: player id, server beat, can report bugs, two unused bytes and an unused string.
    ServerMessage& login(uint32_t playerId, uint16_t serverBeat = 50, bool canReportBugs = false);
    ServerMessage& ping();                                        ///< 0x1D
    ServerMessage& pingBack();                                    ///< 0x1E
    ServerMessage& challenge(uint32_t timestamp, uint8_t random); ///< 0x1F
    ServerMessage& death(uint8_t first, uint8_t second);          ///< 0x28
    /// 0x64: the centre position, then the map's squares around it.
    ServerMessage& mapDescription(const WirePosition& centre, const TestMap& map, TestMap::Range range = {});
    /// 0x65 to 0x68: the row or column that a step of the centre toward north, east, south or west
    /// (0 to 3) brings into view; `centre` is the client's centre before the step.
    ServerMessage& mapSlice(uint8_t direction, const WirePosition& centre, const TestMap& map,
                            TestMap::Range range = {});
    /// 0x69: one square described again.
    ServerMessage& tileUpdate(const WirePosition& position, const TestMap& map);
    /// A thing reference by square and stack position, or by creature id.
    ServerMessage& thingReference(const WirePosition& square, uint8_t stackPos);
    ServerMessage& creatureReference(uint32_t creatureId);
    /// 0x6D: the creature at (from, stackPos) moves to `to`.
    ServerMessage& creatureMove(const WirePosition& from, uint8_t stackPos, const WirePosition& to);
    /// 0x6D with the creature named by its id.
    ServerMessage& creatureMove(uint32_t creatureId, const WirePosition& to);
    /// 0x83: an effect on a square, with its source and duration in milliseconds.
    ServerMessage& magicEffect(const WirePosition& position, uint16_t effectId, uint8_t source = 0,
                               uint16_t durationMs = 0);
    /// 0xA0: the player's statistics.
    ServerMessage& playerStats(const PlayerStatsRecord& stats);
    /// 0xAA: speech on the map or in a channel.
    ServerMessage& talk(const TalkRecord& talk);
    /// 0xB4 for the modes that carry the text alone.
    ServerMessage& textMessage(uint8_t mode, const std::string& text);
    /// 0xB4 for the modes 23, 24 and 27, which float two values over a square.
    ServerMessage& textMessage(uint8_t mode, const WirePosition& position, uint32_t value1, uint8_t colour1,
                               uint32_t value2, uint8_t colour2, const std::string& text);
    /// 0xB4 for the modes 25, 26, 28 and 29, which float one value.
    ServerMessage& textMessage(uint8_t mode, const WirePosition& position, uint32_t value, uint8_t colour,
                               const std::string& text);

    const std::string& bytes() const { return m_bytes; }
    bool empty() const { return m_bytes.empty(); }

private:
    std::string m_bytes;
};

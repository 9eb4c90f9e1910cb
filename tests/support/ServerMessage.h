#pragma once

#include "support/GameRecords.h"
#include "support/TestMap.h"

#include <cstdint>
#include <string>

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
    /// The player's step of one square from the client's centre `from` to `to`: 0x6D, then the slices
    /// that bring the new squares into view.
    ServerMessage& playerStep(uint32_t playerId, const WirePosition& from, const WirePosition& to, const TestMap& map);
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

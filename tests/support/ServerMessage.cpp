/*
 * Builds server messages by appending little-endian fields to one byte string. Each writer returns
 * the message itself, so fields chain in wire order and several records can follow one another in
 * one message. Records carry no length or separator, so a reader finds the next one only if each
 * field has exactly the width and place expected. The record writers are composed from the field
 * writers, and the map records take their squares as ready bytes from a TestMap.
 */
#include "support/ServerMessage.h"

#include "support/LittleEndian.h"

#include <stdexcept>

ServerMessage& ServerMessage::u8(uint8_t value)
{
    le::u8(m_bytes, value);
    return *this;
}

ServerMessage& ServerMessage::u16(uint16_t value)
{
    le::u16(m_bytes, value);
    return *this;
}

ServerMessage& ServerMessage::u32(uint32_t value)
{
    le::u32(m_bytes, value);
    return *this;
}

// The low half goes first, which keeps the whole value little-endian: 0x0000000100000002 becomes
// 02 00 00 00 01 00 00 00.
ServerMessage& ServerMessage::u64(uint64_t value)
{
    le::u32(m_bytes, uint32_t(value));
    le::u32(m_bytes, uint32_t(value >> 32));
    return *this;
}

ServerMessage& ServerMessage::string(const std::string& value)
{
    // The length prefix has 16 bits, so 65,535 bytes still fit and 65,536 throw. The check comes
    // before the write, so the failing call appends nothing, though fields written earlier in the
    // chain remain.
    if (value.size() > 0xFFFF)
        throw std::length_error("a string holds at most 65,535 bytes");
    le::text(m_bytes, value);
    return *this;
}

ServerMessage& ServerMessage::position(const WirePosition& value)
{
    // Five bytes: (120, 120, 7) becomes 78 00 78 00 07.
    return u16(value.x).u16(value.y).u8(value.z);
}

// Appends without a length prefix, for bytes that are already in wire form, such as a map's
// described squares.
ServerMessage& ServerMessage::raw(const std::string& bytes)
{
    m_bytes += bytes;
    return *this;
}

ServerMessage& ServerMessage::outfit(const OutfitRecord& o)
{
    u16(o.lookType);
    // The look type selects what follows it: colours and effects for a non-zero type, an item's
    // look for zero, and one more byte for the effect kind when the item's look is zero too. The
    // part up to the mount thus takes 11, 4 or 5 bytes.
    if (o.lookType != 0) {
        u8(o.head).u8(o.body).u8(o.legs).u8(o.feet).u8(o.addons);
        u8(o.headEffect).u8(o.bodyEffect).u8(o.legsEffect).u8(o.feetEffect);
    } else {
        u16(o.itemLookType);
        if (o.itemLookType == 0)
            u8(o.effectKind);
    }
    // The mount, companion, footprint and wings are written for each form of outfit, even when
    // they are zero.
    u16(o.mount).u8(o.mountHead).u8(o.mountBody).u8(o.mountLegs).u8(o.mountFeet);
    u8(o.mountHeadEffect).u8(o.mountBodyEffect).u8(o.mountLegsEffect).u8(o.mountFeetEffect);
    return u16(o.companion).u8(o.companionFlying).u8(o.footprint).u16(o.wings);
}

ServerMessage& ServerMessage::creature(const CreatureRecord& c)
{
    // A known creature is named by its id alone. A new one also brings the id it replaces, its
    // type and its name, and the same flag decides on two more bytes near the end of the record.
    // Both places must follow the form announced by the opcode, or the reader loses its place.
    if (c.known)
        u16(0x62).u32(c.id);
    else
        u16(0x61).u32(c.removeId).u32(c.id).u8(c.type).u8(c.nameHidden).string(c.name);
    u8(c.healthBarHidden).u8(c.healthPercent).u8(c.hasMana).u8(c.manaPercent).u8(c.dummy).u8(c.direction);
    outfit(c.outfit);
    u8(c.lightIntensity).u8(c.lightColor).u16(c.speed).u8(c.skull).u8(c.shield);
    u8(c.titleColor).string(c.title).string(c.titleStyling).string(c.titleShader);
    u8(c.textColor).string(c.text);
    if (!c.known)
        u8(c.specialSquareColor).u8(c.emblem);
    return u8(c.creatureType).u8(c.icon).u8(c.race).u8(c.blocking).u8(c.spectatable);
}

ServerMessage& ServerMessage::mapItem(uint16_t id, uint32_t count)
{
    return u16(id).u32(count).u8(0);
}

ServerMessage& ServerMessage::pendingGame()
{
    return opcode(0x0A);
}

ServerMessage& ServerMessage::enterGame()
{
    return opcode(0x0F);
}

ServerMessage& ServerMessage::loginMessage(const std::string& text)
{
    return opcode(0x13).string(text);
}

ServerMessage& ServerMessage::loginError(const std::string& text)
{
    return opcode(0x14).string(text);
}

ServerMessage& ServerMessage::loginAdvice(const std::string& text)
{
    return opcode(0x15).string(text);
}

ServerMessage& ServerMessage::login(uint32_t playerId, uint16_t serverBeat, bool canReportBugs)
{
    // The empty string still takes two bytes for its length, which brings the record to 13 bytes.
    return opcode(0x17).u32(playerId).u16(serverBeat).u8(canReportBugs ? 1 : 0).u8(0).u8(0).string({});
}

ServerMessage& ServerMessage::ping()
{
    return opcode(0x1D);
}

ServerMessage& ServerMessage::pingBack()
{
    return opcode(0x1E);
}

ServerMessage& ServerMessage::challenge(uint32_t timestamp, uint8_t random)
{
    return opcode(0x1F).u32(timestamp).u8(random);
}

ServerMessage& ServerMessage::death(uint8_t first, uint8_t second)
{
    return opcode(0x28).u8(first).u8(second);
}

ServerMessage& ServerMessage::mapDescription(const WirePosition& centre, const TestMap& map, TestMap::Range range)
{
    return opcode(0x64).position(centre).raw(map.describe(centre, range));
}

// Describes the one row or column just beyond the view's edge on the side of the step. With a
// range of 8 left, 9 right and 6 above, a step north from (120, 120) starts at (112, 113) and is
// 18 squares wide and 1 high. The reader must assume the same range, since the record doesn't
// state it. A direction above 3 throws before anything is appended.
ServerMessage& ServerMessage::mapSlice(uint8_t direction, const WirePosition& c, const TestMap& map, TestMap::Range r)
{
    const int width = r.left + r.right + 1;
    const int height = r.top + r.bottom + 1;
    switch (direction) {
    case 0:
        return opcode(0x65).raw(map.describeArea(c.x - r.left, c.y - 1 - r.top, c.z, width, 1));
    case 1:
        return opcode(0x66).raw(map.describeArea(c.x + 1 + r.right, c.y - r.top, c.z, 1, height));
    case 2:
        return opcode(0x67).raw(map.describeArea(c.x - r.left, c.y + 1 + r.bottom, c.z, width, 1));
    case 3:
        return opcode(0x68).raw(map.describeArea(c.x - 1 - r.left, c.y - r.top, c.z, 1, height));
    default:
        throw std::invalid_argument("a map slice goes north, east, south or west");
    }
}

ServerMessage& ServerMessage::playerStep(uint32_t playerId, const WirePosition& from, const WirePosition& to,
                                         const TestMap& map)
{
    // The move goes first, then the slices. Only the signs of the differences are used below, so
    // `to` must be at most one square from `from` on each axis, on the same floor.
    creatureMove(playerId, to);
    // The step's sign as a 16-bit difference, so that a step across coordinate 0 keeps its direction.
    const int dx = int16_t(uint16_t(to.x - from.x));
    // From 65535 to 0 the difference wraps to 1, a step forward; from 0 to 65535 it is -1, a step
    // back.
    const int dy = int16_t(uint16_t(to.y - from.y));
    // Each slice moves the client's centre one square: a diagonal step takes a row and a column.
    WirePosition centre = from;
    if (dy != 0) {
        mapSlice(dy < 0 ? 0 : 2, centre, map);
        // The column must be described around the new row. For a step from (120, 120) to (121,
        // 119), the row north is sent around (120, 120) and the column east around (120, 119);
        // with the old y, the column would miss the square in the new top corner.
        centre.y = to.y;
    }
    if (dx != 0)
        mapSlice(dx > 0 ? 1 : 3, centre, map);
    return *this;
}

ServerMessage& ServerMessage::tileUpdate(const WirePosition& position, const TestMap& map)
{
    return opcode(0x69).position(position).raw(map.describeTile(position));
}

ServerMessage& ServerMessage::thingReference(const WirePosition& square, uint8_t stackPos)
{
    return position(square).u8(stackPos);
}

ServerMessage& ServerMessage::creatureReference(uint32_t creatureId)
{
    // A square reference begins with its x, so 0xFFFF in that place marks an id instead. Both
    // forms take 6 bytes.
    return u16(0xFFFF).u32(creatureId);
}

ServerMessage& ServerMessage::creatureMove(const WirePosition& from, uint8_t stackPos, const WirePosition& to)
{
    return opcode(0x6D).thingReference(from, stackPos).position(to);
}

ServerMessage& ServerMessage::creatureMove(uint32_t creatureId, const WirePosition& to)
{
    return opcode(0x6D).creatureReference(creatureId).position(to);
}

ServerMessage& ServerMessage::magicEffect(const WirePosition& position, uint16_t effectId, uint8_t source,
                                          uint16_t durationMs)
{
    return opcode(0x83).position(position).u16(effectId).u8(source).u16(durationMs);
}

ServerMessage& ServerMessage::playerStats(const PlayerStatsRecord& s)
{
    // The record has a fixed size of 65 bytes with its opcode. Money and experience are its only
    // 64-bit fields.
    opcode(0xA0).u32(s.health).u32(s.maxHealth).u32(s.freeCapacity).u32(s.totalCapacity);
    u64(s.money).u64(s.experience).u16(s.level).u8(s.levelPercent).u8(s.rebirth).u16(s.experienceRate);
    u32(s.mana).u32(s.maxMana).u16(s.magicLevel).u16(s.baseMagicLevel).u8(s.magicLevelPercent);
    return u16(s.soul).u16(s.maxSoul).u16(s.stamina).u16(s.speed).u16(s.regenerationTime).u16(s.offlineTrainingTime);
}

ServerMessage& ServerMessage::talk(const TalkRecord& t)
{
    opcode(0xAA).string(t.speaker).u32(t.statementId).u16(t.number1).u16(t.number2);
    string(t.string1).string(t.string2).string(t.string3).u8(t.mode);
    // The mode decides what stands between it and the text: a position of 5 bytes, a channel id of
    // 2, or nothing. Mode 7 therefore carries a channel and mode 1 a square. A mode put in the
    // wrong group would shift the start of the text for the reader.
    switch (t.mode) {
    case 1:
    case 2:
    case 3:
    case 5:
    case 10:
    case 12:
    case 36:
    case 37:
    case 40:
    case 41:
        position(t.position);
        break;
    case 7:
    case 8:
    case 14:
        u16(t.channelId);
        break;
    default:
        break;
    }
    return string(t.text);
}

// None of the three overloads checks the mode, so the caller must choose the one whose fields suit
// it.
ServerMessage& ServerMessage::textMessage(uint8_t mode, const std::string& text)
{
    return opcode(0xB4).u8(mode).string(text);
}

ServerMessage& ServerMessage::textMessage(uint8_t mode, const WirePosition& position, uint32_t value1, uint8_t colour1,
                                          uint32_t value2, uint8_t colour2, const std::string& text)
{
    return opcode(0xB4).u8(mode).position(position).u32(value1).u8(colour1).u32(value2).u8(colour2).string(text);
}

// Shorter by 5 bytes than the form with two values, because the second value and its colour are
// left out altogether, not written as zero.
ServerMessage& ServerMessage::textMessage(uint8_t mode, const WirePosition& position, uint32_t value, uint8_t colour,
                                          const std::string& text)
{
    return opcode(0xB4).u8(mode).position(position).u32(value).u8(colour).string(text);
}

/*
 * Turns the raw bytes of a client request into a name and a list of typed fields, and those into
 * readable text. `decodeRequest` picks the decoder by opcode: `readConditional` for requests whose
 * shape depends on their own values, otherwise a layout string from the table. Both draw on one
 * `RequestReader`, which moves forward through the payload and throws when it runs out.
 * `decodeRequest` turns that into an error message, and also refuses a payload with bytes left
 * over, so a decoded request accounts for every byte.
 */
#include "support/ClientRequest.h"

#include <fmt/format.h>

#include <map>
#include <stdexcept>

// Reads `width` bytes, at most 8, with the lowest byte first: 0x34 0x12 gives 0x1234. The length
// is checked before anything is consumed, so a failed read leaves the position where it was.
uint64_t RequestReader::number(std::size_t width)
{
    if (remaining() < width)
        throw std::out_of_range(fmt::format("{} bytes wanted, {} left", width, remaining()));
    uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i)
        value |= uint64_t(uint8_t(m_bytes[m_at + i])) << (8 * i);
    m_at += width;
    return value;
}

uint8_t RequestReader::u8()
{
    return uint8_t(number(1));
}

uint16_t RequestReader::u16()
{
    return uint16_t(number(2));
}

uint32_t RequestReader::u32()
{
    return uint32_t(number(4));
}

uint64_t RequestReader::u64()
{
    return number(8);
}

// A two-byte length comes first, then that many bytes with no terminator: 02 00 68 69 is "hi". If
// the text is cut short, the length has already been consumed.
std::string RequestReader::string()
{
    const std::size_t size = u16();
    if (remaining() < size)
        throw std::out_of_range(fmt::format("string of {} bytes, {} left", size, remaining()));
    std::string value = m_bytes.substr(m_at, size);
    m_at += size;
    return value;
}

WirePosition RequestReader::position()
{
    // Five bytes in this order: two for x, two for y, one for z. The reads are separate statements
    // because their order is the order of the bytes.
    WirePosition value;
    value.x = u16();
    value.y = u16();
    value.z = u8();
    return value;
}

namespace {

/// Field layouts: b u8, w u16, d u32, q u64, s string, p position, t thing reference (p w b). The
/// requests whose fields depend on a value read before are decoded by hand below.
const std::map<uint16_t, std::pair<const char*, const char*>>& layouts()
{
    // Built on the first call and shared by later ones. Each opcode leads to a name and a layout;
    // an empty layout means that the request must carry no payload. An opcode that
    // `readConditional` handles never gets as far as this table.
    static const std::map<uint16_t, std::pair<const char*, const char*>> table{
        {0x14, {"sendLogout", ""}},
        {0x1D, {"sendPing", ""}},
        {0x1E, {"sendPingBack", ""}},
        {0x33, {"sendRequestInfo", "db"}},
        {0x38, {"sendHardwareInformation", "ssssbb"}},
        {0x49, {"sendMapRefreshRequest", ""}},
        {0x65, {"sendWalkDir0", ""}},
        {0x66, {"sendWalkDir1", ""}},
        {0x67, {"sendWalkDir2", ""}},
        {0x68, {"sendWalkDir3", ""}},
        {0x69, {"sendStop", ""}},
        {0x6A, {"sendWalkDir4", ""}},
        {0x6B, {"sendWalkDir5", ""}},
        {0x6C, {"sendWalkDir6", ""}},
        {0x6D, {"sendWalkDir7", ""}},
        {0x6F, {"sendTurnDir0", ""}},
        {0x70, {"sendTurnDir1", ""}},
        {0x71, {"sendTurnDir2", ""}},
        {0x72, {"sendTurnDir3", ""}},
        {0x77, {"sendEquipItem", "wb"}},
        {0x78, {"sendMove", "tpd"}},
        {0x7A, {"sendBuyItem", "wddbb"}},
        {0x7B, {"sendSellItem", "wdwb"}},
        {0x7C, {"sendCloseNpcTrade", ""}},
        {0x7D, {"sendRequestTrade", "td"}},
        {0x7E, {"sendInspectTrade", "bb"}},
        {0x7F, {"sendAcceptTrade", ""}},
        {0x80, {"sendRejectTrade", ""}},
        {0x82, {"sendUseItem", "tbb"}},
        {0x83, {"sendUseItemWith", "tt"}},
        {0x84, {"sendUseOnCreature", "td"}},
        {0x85, {"sendRotate", "t"}},
        {0x87, {"sendClose", "b"}},
        {0x88, {"sendOpenParentContainer", "b"}},
        {0x89, {"sendEditText", "ds"}},
        {0x8A, {"sendEditList", "bds"}},
        {0x8C, {"sendLook", "t"}},
        {0x8D, {"sendLookCreature", "d"}},
        {0x97, {"sendRequestChannels", ""}},
        {0x98, {"sendJoinChannel", "w"}},
        {0x99, {"sendLeaveChannel", "w"}},
        {0x9A, {"sendOpenPrivateChannel", "s"}},
        {0x9E, {"sendCloseNpcChannel", ""}},
        {0xA0, {"sendChangeFightModes", "bbb"}},
        {0xA1, {"sendAttack", "dd"}},
        {0xA2, {"sendFollow", "dd"}},
        {0xA3, {"sendPartyInvite", "d"}},
        {0xA4, {"sendPartyJoin", "d"}},
        {0xA5, {"sendPartyRevokeInvitation", "d"}},
        {0xA6, {"sendPartyPassLeadership", "d"}},
        {0xA7, {"sendPartyLeave", ""}},
        {0xA8, {"sendPartyShareExperience", "b"}},
        {0xAA, {"sendOpenOwnChannel", ""}},
        {0xAB, {"sendInviteToOwnChannel", "s"}},
        {0xAC, {"sendExcludeFromOwnChannel", "s"}},
        {0xBE, {"sendCancelAttackAndFollow", ""}},
        {0xCA, {"sendRefreshContainer", "b"}},
        {0xCB, {"sendBrowseField", "p"}},
        {0xCC, {"sendSeekInContainer", "bw"}},
        {0xD2, {"sendRequestOutfit", ""}},
        // type; four colours; addons; four colour effects; mount, its colours and effects; companion,
        // footprint, wings.
        {0xD3, {"sendChangeOutfit", "wbbbbbbbbbwbbbbbbbbwbw"}},
        {0xDC, {"sendAddVip", "s"}},
        {0xDD, {"sendRemoveVip", "d"}},
        {0xDE, {"sendEditVip", "dsdbb"}},
        {0xE8, {"sendDebugReport", "ssss"}},
        {0xF0, {"sendRequestQuestLog", ""}},
        {0xF1, {"sendRequestQuestLine", "w"}},
        {0xF2, {"sendRecordingSignatureRequest", ""}},
        {0xF3, {"sendRequestItemInfo", "bwb"}},
    };
    return table;
}

// Appends one field per code, except that 't' appends three. The layout "tpd" thus reads 8 + 5 + 4
// = 17 bytes and yields five fields. Numbers of every width are stored as uint64_t, so `toString`
// has a single number type to deal with.
void readLayout(RequestReader& reader, const char* layout, std::vector<DecodedRequest::Field>& fields)
{
    for (const char* code = layout; *code; ++code) {
        switch (*code) {
        case 'b':
            fields.emplace_back(uint64_t(reader.u8()));
            break;
        case 'w':
            fields.emplace_back(uint64_t(reader.u16()));
            break;
        case 'd':
            fields.emplace_back(uint64_t(reader.u32()));
            break;
        case 'q':
            fields.emplace_back(reader.u64());
            break;
        case 's':
            fields.emplace_back(reader.string());
            break;
        case 'p':
            fields.emplace_back(reader.position());
            break;
        case 't':
            readLayout(reader, "pwb", fields);
            break;
        default:
            // `decodeRequest` catches only std::out_of_range, so this passes through it: a mistake
            // in the table is not reported as a malformed request.
            throw std::logic_error("bad layout code");
        }
    }
}

/// The requests whose later fields depend on an earlier one.
bool readConditional(uint16_t opcode, RequestReader& reader, DecodedRequest& out)
{
    // `out.name` is set before the reads, but a request cut short midway still yields no result,
    // as `decodeRequest` drops what was filled in.
    auto& fields = out.fields;
    switch (opcode) {
    case 0x64: {
        out.name = "sendAutoWalk";
        readLayout(reader, "pb", fields);
        // The step count is kept as a field and then governs how many bytes follow. With 3 steps
        // the request has 5 + 1 + 1 + 3 = 10 bytes and six fields; with 0 it ends here.
        const uint8_t steps = reader.u8();
        fields.emplace_back(uint64_t(steps));
        for (int i = 0; i < steps; ++i)
            fields.emplace_back(uint64_t(reader.u8()));
        return true;
    }
    case 0x96: {
        out.name = "sendTalk";
        const uint8_t mode = reader.u8();
        fields.emplace_back(uint64_t(mode));
        // Mode 5 puts another string before the text, and modes 7, 8 and 14 put a two-byte number
        // there. In any other mode the text follows at once, so the number of fields is two or
        // three.
        if (mode == 5)
            fields.emplace_back(reader.string());
        else if (mode == 7 || mode == 8 || mode == 14)
            fields.emplace_back(uint64_t(reader.u16()));
        fields.emplace_back(reader.string());
        return true;
    }
    case 0xA9: {
        out.name = "sendSpectate";
        const uint8_t action = reader.u8();
        fields.emplace_back(uint64_t(action));
        // Action 0 carries a string and action 2 a single byte; any other action ends here, and
        // bytes after it are refused by `decodeRequest`.
        if (action == 0)
            fields.emplace_back(reader.string());
        else if (action == 2)
            fields.emplace_back(uint64_t(reader.u8()));
        return true;
    }
    case 0xE6: {
        out.name = "sendReportBug";
        const uint8_t category = reader.u8();
        fields.emplace_back(uint64_t(category));
        fields.emplace_back(reader.string());
        // The position comes after the text and only for category 0.
        if (category == 0)
            fields.emplace_back(reader.position());
        return true;
    }
    // Nothing has been read at this point, so `decodeRequest` can go on to the table with the same
    // reader.
    default:
        return false;
    }
}

} // namespace

// Gives, for example, `sendLook((100,200,7), 3031, 1)`. Strings are put in quotes but not escaped,
// so a quote inside one appears as it is.
std::string DecodedRequest::toString() const
{
    std::string text = name + "(";
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            text += ", ";
        if (const auto* number = std::get_if<uint64_t>(&fields[i]))
            text += std::to_string(*number);
        else if (const auto* string = std::get_if<std::string>(&fields[i]))
            text += '"' + *string + '"';
        else {
            const auto& p = std::get<WirePosition>(fields[i]);
            text += fmt::format("({},{},{})", p.x, p.y, p.z);
        }
    }
    return text + ")";
}

// `error` may be null when the reason is of no interest. It is written only on failure, so after a
// success it keeps its former content.
std::optional<DecodedRequest> decodeRequest(const ClientRequest& request, std::string* error)
{
    auto fail = [error](const std::string& why) -> std::optional<DecodedRequest> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    DecodedRequest decoded;
    RequestReader reader(request.payload);
    try {
        if (!readConditional(request.opcode, reader, decoded)) {
            const auto layout = layouts().find(request.opcode);
            if (layout == layouts().end())
                return fail(fmt::format("unknown request opcode 0x{:02X}", request.opcode));
            decoded.name = layout->second.first;
            readLayout(reader, layout->second.second, decoded.fields);
        }
    } catch (const std::out_of_range& cut) {
        return fail(fmt::format("request 0x{:02X} cut short: {}", request.opcode, cut.what()));
    }
    // Bytes left over mean that the layout and the payload disagree. A `sendPing` with one byte of
    // payload fails with "request 0x1D has 1 bytes too many".
    if (!reader.atEnd())
        return fail(fmt::format("request 0x{:02X} has {} bytes too many", request.opcode, reader.remaining()));
    return decoded;
}

// Gives text for a request that can't be decoded as well, with the reason in angle brackets:
// opcode 0x01 becomes "<unknown request opcode 0x01>".
std::string describeRequest(const ClientRequest& request)
{
    std::string error;
    const auto decoded = decodeRequest(request, &error);
    return decoded ? decoded->toString() : "<" + error + ">";
}

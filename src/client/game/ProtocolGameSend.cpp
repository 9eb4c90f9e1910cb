/*
 * Builds the outgoing game requests and hands each one to send. Apart from sendAutoWalk, whose
 * list of steps has a variable length, the send methods go through the request template, which
 * creates a message, writes the opcode and then writes the fields in argument order. The C++ type
 * of each argument picks an addField overload and so its width on the wire, which means that
 * reordering arguments or changing a parameter's type changes the protocol. Some methods also look
 * at a value first, to choose which fields follow or to send nothing. No state is kept here
 * between calls.
 */
#include "client/game/ProtocolGame.h"

#include "client/common/Position.h"
#include "client/world/Outfit.h"

#include "framework/core/Logger.h"
#include "framework/net/OutputMessage.h"

#include <array>

namespace {

// The values fit in a byte, but request and sendAutoWalk write them as 16 bits. The walk and turn
// opcodes are in the tables below, so 0x65 to 0x68, 0x6A to 0x6D and 0x6F to 0x72 are taken even
// though this list skips them.
enum ClientOpcode : uint8_t
{
    Logout = 0x14,
    Ping = 0x1D,
    PingBack = 0x1E,
    RequestInfo = 0x33,
    HardwareInformation = 0x38,
    MapRefresh = 0x49,
    AutoWalk = 0x64,
    Stop = 0x69,
    EquipItem = 0x77,
    Move = 0x78,
    BuyItem = 0x7A,
    SellItem = 0x7B,
    CloseNpcTrade = 0x7C,
    RequestTrade = 0x7D,
    InspectTrade = 0x7E,
    AcceptTrade = 0x7F,
    RejectTrade = 0x80,
    UseItem = 0x82,
    UseItemWith = 0x83,
    UseOnCreature = 0x84,
    Rotate = 0x85,
    CloseContainer = 0x87,
    OpenParentContainer = 0x88,
    EditText = 0x89,
    EditList = 0x8A,
    Look = 0x8C,
    LookCreature = 0x8D,
    Talk = 0x96,
    RequestChannels = 0x97,
    JoinChannel = 0x98,
    LeaveChannel = 0x99,
    OpenPrivateChannel = 0x9A,
    CloseNpcChannel = 0x9E,
    ChangeFightModes = 0xA0,
    Attack = 0xA1,
    Follow = 0xA2,
    PartyInvite = 0xA3,
    PartyJoin = 0xA4,
    PartyRevokeInvitation = 0xA5,
    PartyPassLeadership = 0xA6,
    PartyLeave = 0xA7,
    PartyShareExperience = 0xA8,
    Spectate = 0xA9,
    OpenOwnChannel = 0xAA,
    InviteToOwnChannel = 0xAB,
    ExcludeFromOwnChannel = 0xAC,
    CancelAttackAndFollow = 0xBE,
    RefreshContainer = 0xCA,
    BrowseField = 0xCB,
    SeekInContainer = 0xCC,
    RequestOutfit = 0xD2,
    ChangeOutfit = 0xD3,
    AddVip = 0xDC,
    RemoveVip = 0xDD,
    EditVip = 0xDE,
    ReportBug = 0xE6,
    DebugReport = 0xE8,
    RequestQuestLog = 0xF0,
    RequestQuestLine = 0xF1,
    RecordingSignature = 0xF2,
    RequestItemInfo = 0xF3,
};

/// Walk opcodes by direction (North, East, South, West, NorthEast, SouthEast, SouthWest, NorthWest).
constexpr std::array<uint8_t, 8> kWalkOpcodes = {0x65, 0x66, 0x67, 0x68, 0x6A, 0x6B, 0x6C, 0x6D};
// Indexed by direction like the walk table, but with four entries, so sendTurn has no opcode for
// directions 4 to 7.
constexpr std::array<uint8_t, 4> kTurnOpcodes = {0x6F, 0x70, 0x71, 0x72};
/// Auto-walk step codes by direction: counter-clockwise from East = 1.
constexpr std::array<uint8_t, 8> kStepCodes = {3, 1, 7, 5, 2, 8, 6, 4};

// Counted in bytes by std::string::size, and inclusive: a message of 255 bytes is sent, one of 256
// is logged and dropped.
constexpr size_t kMaxTalkLength = 255;

// Decides in sendTalk whether the receiver's name goes between the mode and the message.
bool isMessageModeWithReceiver(uint8_t mode)
{
    return mode == 5;
}

// Decides in sendTalk whether a channel id goes between the mode and the message. parseTalk reads
// a channel id for the same three modes, so the two lists belong together.
bool isMessageModeWithChannel(uint8_t mode)
{
    return mode == 7 || mode == 8 || mode == 14;
}

/// A position followed by the thing's id and stack position: how a request names a thing.
struct ThingReference
{
    // Borrowed, not copied: the position must outlive the request call. The send methods meet this
    // by building the reference from their own parameters inside the call.
    const Position& position;
    uint16_t thingId;
    uint8_t stackPos;
};

// The wire width of a field is the width of its type; callers pass the types of the table.
void addField(OutputMessage& msg, uint8_t value)
{
    msg.addU8(value);
}
// Overloads are picked by exact type. A plain int matches none of them and is ambiguous between
// the integer and bool versions, so it fails to compile instead of going out at an unintended
// width.
void addField(OutputMessage& msg, uint16_t value)
{
    msg.addU16(value);
}
void addField(OutputMessage& msg, uint32_t value)
{
    msg.addU32(value);
}
// Text must arrive here as std::string: a string literal would pick this overload, because pointer
// to bool is a standard conversion and ranks above the conversion to std::string, and one byte
// would be written.
void addField(OutputMessage& msg, bool value)
{
    msg.addU8(value ? 1 : 0);
}
void addField(OutputMessage& msg, const std::string& value)
{
    msg.addString(value);
}
// Takes five bytes: two for x, two for y and one for z. The casts keep only the low bits of each
// coordinate.
void addField(OutputMessage& msg, const Position& position)
{
    msg.addU16(uint16_t(position.x));
    msg.addU16(uint16_t(position.y));
    msg.addU8(uint8_t(position.z));
}
// Takes eight bytes: five for the position, two for the id and one for the stack position. An
// overload for a built-in type or std::string has to be declared above request, because
// argument-dependent lookup would not find a later one in this namespace.
void addField(OutputMessage& msg, const ThingReference& thing)
{
    addField(msg, thing.position);
    addField(msg, thing.thingId);
    addField(msg, thing.stackPos);
}

/// One request: the opcode, then the fields in order.
template <typename... Fields> void request(ProtocolGame& protocol, uint8_t opcode, const Fields&... fields)
{
    const OutputMessagePtr msg = ProtocolGame::createMessage();
    // The uint8_t opcode is widened to 16 bits here, so Logout goes out as 0x0014. Writing it with
    // addU8 would shift every field after it.
    msg->addU16(opcode);
    (addField(*msg, fields), ...);
    // The comma fold has written the fields strictly from left to right by now, so the message is
    // complete and borrowed positions are no longer needed.
    protocol.send(msg);
}

} // namespace

// Returns a new, empty message on every call, so no bytes carry over from one request to the next.
OutputMessagePtr ProtocolGame::createMessage()
{
    return std::make_shared<OutputMessage>();
}

// Gives code that holds a message pointer the same five-byte layout that request uses for its
// position fields.
void ProtocolGame::addPosition(const OutputMessagePtr& msg, const Position& position)
{
    addField(*msg, position);
}

void ProtocolGame::sendLogout()
{
    request(*this, Logout);
}

void ProtocolGame::sendPing()
{
    request(*this, Ping);
}

void ProtocolGame::sendPingBack()
{
    request(*this, PingBack);
}

void ProtocolGame::sendRequestInfo(uint32_t first, uint8_t second)
{
    request(*this, RequestInfo, first, second);
}

void ProtocolGame::sendHardwareInformation(const std::string& first, const std::string& second,
                                           const std::string& third, const std::string& fourth, uint8_t fifth,
                                           uint8_t sixth)
{
    request(*this, HardwareInformation, first, second, third, fourth, fifth, sixth);
}

void ProtocolGame::sendMapRefreshRequest()
{
    request(*this, MapRefresh);
}

// Writes the message by hand because the number of steps varies: the destination, the flag, a
// one-byte count and then one code per step. Directions 0, 1 and 4 (North, East, NorthEast) give
// the count 3 followed by 3, 1, 2.
void ProtocolGame::sendAutoWalk(const Position& destination, bool flag, const std::vector<int>& steps)
{
    const OutputMessagePtr msg = createMessage();
    msg->addU16(AutoWalk);
    addField(*msg, destination);
    addField(*msg, flag);
    msg->addU8(uint8_t(steps.size()));
    // An unknown direction is written as 0 rather than skipped, so that the number of codes still
    // agrees with the count already written.
    for (const int direction : steps)
        msg->addU8(direction >= 0 && direction < int(kStepCodes.size()) ? kStepCodes[size_t(direction)] : 0);
    send(msg);
}

// The direction is encoded in the opcode itself and no fields follow: 0 sends 0x65 and 4 sends
// 0x6A. The table jumps over 0x69 because that is Stop. A direction outside 0 to 7 sends nothing.
void ProtocolGame::sendWalk(int direction)
{
    if (direction >= 0 && direction < int(kWalkOpcodes.size()))
        request(*this, kWalkOpcodes[size_t(direction)]);
}

void ProtocolGame::sendStop()
{
    request(*this, Stop);
}

// Works like sendWalk with the shorter table: 3 sends 0x72, while a diagonal direction such as 4
// is dropped silently.
void ProtocolGame::sendTurn(int direction)
{
    if (direction >= 0 && direction < int(kTurnOpcodes.size()))
        request(*this, kTurnOpcodes[size_t(direction)]);
}

void ProtocolGame::sendEquipItem(uint16_t itemId, uint8_t countOrSubType)
{
    request(*this, EquipItem, itemId, countOrSubType);
}

// Names the thing by where it is now, then gives the target square and the count. With the opcode
// that is 2 + 8 + 5 + 4 = 19 bytes.
void ProtocolGame::sendMove(const Position& from, uint16_t thingId, uint8_t stackPos, const Position& to,
                            uint32_t count)
{
    request(*this, Move, ThingReference{from, thingId, stackPos}, to, count);
}

// The amount is 32 bits wide here but 16 bits in sendSellItem, so the two parameter lists cannot
// be unified without changing one of the layouts.
void ProtocolGame::sendBuyItem(uint16_t itemId, uint32_t countOrSubType, uint32_t amount, bool first, bool second)
{
    request(*this, BuyItem, itemId, countOrSubType, amount, first, second);
}

void ProtocolGame::sendSellItem(uint16_t itemId, uint32_t subType, uint16_t amount, bool flag)
{
    request(*this, SellItem, itemId, subType, amount, flag);
}

void ProtocolGame::sendCloseNpcTrade()
{
    request(*this, CloseNpcTrade);
}

void ProtocolGame::sendRequestTrade(const Position& position, uint16_t thingId, uint8_t stackPos, uint32_t creatureId)
{
    request(*this, RequestTrade, ThingReference{position, thingId, stackPos}, creatureId);
}

void ProtocolGame::sendInspectTrade(uint8_t first, uint8_t second)
{
    request(*this, InspectTrade, first, second);
}

void ProtocolGame::sendAcceptTrade()
{
    request(*this, AcceptTrade);
}

void ProtocolGame::sendRejectTrade()
{
    request(*this, RejectTrade);
}

void ProtocolGame::sendUseItem(const Position& position, uint16_t thingId, uint8_t stackPos, uint8_t containerId,
                               uint8_t extra)
{
    request(*this, UseItem, ThingReference{position, thingId, stackPos}, containerId, extra);
}

// Source and target use the same eight-byte form, source first.
void ProtocolGame::sendUseItemWith(const Position& position, uint16_t thingId, uint8_t stackPos,
                                   const Position& toPosition, uint16_t toThingId, uint8_t toStackPos)
{
    request(*this, UseItemWith, ThingReference{position, thingId, stackPos},
            ThingReference{toPosition, toThingId, toStackPos});
}

// Differs from sendUseItemWith in its target, which is given by creature id alone, without a
// position or stack position.
void ProtocolGame::sendUseOnCreature(const Position& position, uint16_t thingId, uint8_t stackPos, uint32_t creatureId)
{
    request(*this, UseOnCreature, ThingReference{position, thingId, stackPos}, creatureId);
}

void ProtocolGame::sendRotate(const Position& position, uint16_t thingId, uint8_t stackPos)
{
    request(*this, Rotate, ThingReference{position, thingId, stackPos});
}

void ProtocolGame::sendClose(uint8_t containerId)
{
    request(*this, CloseContainer, containerId);
}

void ProtocolGame::sendOpenParentContainer(uint8_t containerId)
{
    request(*this, OpenParentContainer, containerId);
}

void ProtocolGame::sendEditText(uint32_t windowId, const std::string& text)
{
    request(*this, EditText, windowId, text);
}

// Unlike sendEditText, this puts a one-byte list id ahead of the window id.
void ProtocolGame::sendEditList(uint8_t listId, uint32_t windowId, const std::string& text)
{
    request(*this, EditList, listId, windowId, text);
}

void ProtocolGame::sendLook(const Position& position, uint16_t thingId, uint8_t stackPos)
{
    request(*this, Look, ThingReference{position, thingId, stackPos});
}

void ProtocolGame::sendLookCreature(uint32_t creatureId)
{
    request(*this, LookCreature, creatureId);
}

// Sends one of three layouts according to the mode: 5 adds the receiver, 7, 8 and 14 add the
// channel id, and any other mode carries the message alone. An argument that the mode does not use
// is ignored, so callers may pass anything for it.
void ProtocolGame::sendTalk(uint8_t mode, uint16_t channelId, const std::string& receiver, const std::string& message)
{
    // An empty message is dropped without a log entry, whereas one that is too long is reported.
    // Neither reaches the wire, and the text is not cut to fit.
    if (message.empty())
        return;
    if (message.size() > kMaxTalkLength) {
        g_logger.traceError("message too large");
        return;
    }
    if (isMessageModeWithReceiver(mode))
        request(*this, Talk, mode, receiver, message);
    else if (isMessageModeWithChannel(mode))
        request(*this, Talk, mode, channelId, message);
    else
        request(*this, Talk, mode, message);
}

void ProtocolGame::sendRequestChannels()
{
    request(*this, RequestChannels);
}

void ProtocolGame::sendJoinChannel(uint16_t channelId)
{
    request(*this, JoinChannel, channelId);
}

void ProtocolGame::sendLeaveChannel(uint16_t channelId)
{
    request(*this, LeaveChannel, channelId);
}

void ProtocolGame::sendOpenPrivateChannel(const std::string& receiver)
{
    request(*this, OpenPrivateChannel, receiver);
}

void ProtocolGame::sendCloseNpcChannel()
{
    request(*this, CloseNpcChannel);
}

// Each of the three settings takes one byte, so swapping two of them would keep the length right
// and change only the meaning.
void ProtocolGame::sendChangeFightModes(uint8_t chaseMode, bool safeFight, uint8_t pvpMode)
{
    request(*this, ChangeFightModes, chaseMode, safeFight, pvpMode);
}

void ProtocolGame::sendAttack(uint32_t creatureId, uint32_t sequence)
{
    request(*this, Attack, creatureId, sequence);
}

void ProtocolGame::sendFollow(uint32_t creatureId, uint32_t sequence)
{
    request(*this, Follow, creatureId, sequence);
}

void ProtocolGame::sendPartyInvite(uint32_t creatureId)
{
    request(*this, PartyInvite, creatureId);
}

void ProtocolGame::sendPartyJoin(uint32_t creatureId)
{
    request(*this, PartyJoin, creatureId);
}

void ProtocolGame::sendPartyRevokeInvitation(uint32_t creatureId)
{
    request(*this, PartyRevokeInvitation, creatureId);
}

void ProtocolGame::sendPartyPassLeadership(uint32_t creatureId)
{
    request(*this, PartyPassLeadership, creatureId);
}

void ProtocolGame::sendPartyLeave()
{
    request(*this, PartyLeave);
}

void ProtocolGame::sendPartyShareExperience(bool active)
{
    request(*this, PartyShareExperience, active);
}

// The action byte decides what follows: 0 adds the name, 2 adds the allowed flag, and other values
// add nothing. The unused arguments are ignored.
void ProtocolGame::sendSpectate(uint8_t action, const std::string& name, bool allowed)
{
    if (action == 0)
        request(*this, Spectate, action, name);
    else if (action == 2)
        request(*this, Spectate, action, allowed);
    else
        request(*this, Spectate, action);
}

void ProtocolGame::sendOpenOwnChannel()
{
    request(*this, OpenOwnChannel);
}

void ProtocolGame::sendInviteToOwnChannel(const std::string& name)
{
    request(*this, InviteToOwnChannel, name);
}

void ProtocolGame::sendExcludeFromOwnChannel(const std::string& name)
{
    request(*this, ExcludeFromOwnChannel, name);
}

void ProtocolGame::sendCancelAttackAndFollow()
{
    request(*this, CancelAttackAndFollow);
}

void ProtocolGame::sendRefreshContainer(uint8_t containerId)
{
    request(*this, RefreshContainer, containerId);
}

void ProtocolGame::sendBrowseField(const Position& position)
{
    request(*this, BrowseField, position);
}

void ProtocolGame::sendSeekInContainer(uint8_t containerId, uint16_t index)
{
    request(*this, SeekInContainer, containerId, index);
}

void ProtocolGame::sendRequestOutfit()
{
    request(*this, RequestOutfit);
}

void ProtocolGame::sendChangeOutfit(const Outfit& outfit)
{
    // Every outfit field is kept as a number; the wire takes each at its own width.
    const auto u8 = [](int32_t value) { return uint8_t(value); };
    // Explicit narrowing is needed because a bare int32_t would be ambiguous among the addField
    // overloads. Only the low bits survive: u8 turns 300 into 44.
    const auto u16 = [](int32_t value) { return uint16_t(value); };
    // The id, mount, companion and wings take two bytes each and the other 18 fields one byte
    // each, so 26 bytes follow the opcode. The argument order is the wire order.
    request(*this, ChangeOutfit, u16(outfit.getId()), u8(outfit.getHead()), u8(outfit.getBody()), u8(outfit.getLegs()),
            u8(outfit.getFeet()), u8(outfit.getAddons()), u8(outfit.getHeadEffect()), u8(outfit.getBodyEffect()),
            u8(outfit.getLegsEffect()), u8(outfit.getFeetEffect()), u16(outfit.getMount()), u8(outfit.getMountHead()),
            u8(outfit.getMountBody()), u8(outfit.getMountLegs()), u8(outfit.getMountFeet()),
            u8(outfit.getMountHeadEffect()), u8(outfit.getMountBodyEffect()), u8(outfit.getMountLegsEffect()),
            u8(outfit.getMountFeetEffect()), u16(outfit.getCompanion()), u8(outfit.getFootprint()),
            u16(outfit.getWings()));
}

void ProtocolGame::sendAddVip(const std::string& name)
{
    request(*this, AddVip, name);
}

void ProtocolGame::sendRemoveVip(uint32_t playerId)
{
    request(*this, RemoveVip, playerId);
}

void ProtocolGame::sendEditVip(uint32_t playerId, const std::string& description, uint32_t icon, bool flag,
                               uint8_t value)
{
    request(*this, EditVip, playerId, description, icon, flag, value);
}

// Only category 0 carries the position; for other categories the argument is ignored and the
// message ends with the comment.
void ProtocolGame::sendReportBug(uint8_t category, const std::string& comment, const Position& position)
{
    if (category == 0)
        request(*this, ReportBug, category, comment, position);
    else
        request(*this, ReportBug, category, comment);
}

void ProtocolGame::sendDebugReport(const std::string& first, const std::string& second, const std::string& third,
                                   const std::string& fourth)
{
    request(*this, DebugReport, first, second, third, fourth);
}

void ProtocolGame::sendRequestQuestLog()
{
    request(*this, RequestQuestLog);
}

void ProtocolGame::sendRequestQuestLine(uint16_t questId)
{
    request(*this, RequestQuestLine, questId);
}

void ProtocolGame::sendRecordingSignatureRequest()
{
    request(*this, RecordingSignature);
}

void ProtocolGame::sendRequestItemInfo(uint8_t subType, uint16_t itemId, uint8_t index)
{
    request(*this, RequestItemInfo, subType, itemId, index);
}

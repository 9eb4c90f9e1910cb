#include "client/game/ProtocolGame.h"

#include "client/common/Position.h"
#include "client/world/Outfit.h"

#include "framework/core/Logger.h"
#include "framework/net/OutputMessage.h"

#include <array>

namespace {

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
constexpr std::array<uint8_t, 4> kTurnOpcodes = {0x6F, 0x70, 0x71, 0x72};
/// Auto-walk step codes by direction: counter-clockwise from East = 1.
constexpr std::array<uint8_t, 8> kStepCodes = {3, 1, 7, 5, 2, 8, 6, 4};

constexpr size_t kMaxTalkLength = 255;

bool isMessageModeWithReceiver(uint8_t mode)
{
    return mode == 5;
}

bool isMessageModeWithChannel(uint8_t mode)
{
    return mode == 7 || mode == 8 || mode == 14;
}

/// A position followed by the thing's id and stack position: how a request names a thing.
void addThingReference(const OutputMessagePtr& msg, const Position& position, uint16_t thingId, uint8_t stackPos)
{
    ProtocolGame::addPosition(msg, position);
    msg->addU16(thingId);
    msg->addU8(stackPos);
}

} // namespace

OutputMessagePtr ProtocolGame::createMessage()
{
    return std::make_shared<OutputMessage>();
}

void ProtocolGame::addPosition(const OutputMessagePtr& msg, const Position& position)
{
    msg->addU16(uint16_t(position.x));
    msg->addU16(uint16_t(position.y));
    msg->addU8(uint8_t(position.z));
}

void ProtocolGame::sendOpcode(uint8_t opcode)
{
    auto msg = createMessage();
    msg->addU16(opcode);
    send(msg);
}

void ProtocolGame::sendLogout()
{
    sendOpcode(Logout);
}

void ProtocolGame::sendPing()
{
    sendOpcode(Ping);
}

void ProtocolGame::sendPingBack()
{
    sendOpcode(PingBack);
}

void ProtocolGame::sendRequestInfo(uint32_t first, uint8_t second)
{
    auto msg = createMessage();
    msg->addU16(RequestInfo);
    msg->addU32(first);
    msg->addU8(second);
    send(msg);
}

void ProtocolGame::sendHardwareInformation(const std::string& first, const std::string& second,
                                           const std::string& third, const std::string& fourth, uint8_t fifth,
                                           uint8_t sixth)
{
    auto msg = createMessage();
    msg->addU16(HardwareInformation);
    msg->addString(first);
    msg->addString(second);
    msg->addString(third);
    msg->addString(fourth);
    msg->addU8(fifth);
    msg->addU8(sixth);
    send(msg);
}

void ProtocolGame::sendMapRefreshRequest()
{
    sendOpcode(MapRefresh);
}

void ProtocolGame::sendAutoWalk(const Position& destination, bool flag, const std::vector<int>& steps)
{
    auto msg = createMessage();
    msg->addU16(AutoWalk);
    addPosition(msg, destination);
    msg->addU8(flag ? 1 : 0);
    msg->addU8(uint8_t(steps.size()));
    for (const int direction : steps)
        msg->addU8(direction >= 0 && direction < int(kStepCodes.size()) ? kStepCodes[size_t(direction)] : 0);
    send(msg);
}

void ProtocolGame::sendWalk(int direction)
{
    if (direction >= 0 && direction < int(kWalkOpcodes.size()))
        sendOpcode(kWalkOpcodes[size_t(direction)]);
}

void ProtocolGame::sendStop()
{
    sendOpcode(Stop);
}

void ProtocolGame::sendTurn(int direction)
{
    if (direction >= 0 && direction < int(kTurnOpcodes.size()))
        sendOpcode(kTurnOpcodes[size_t(direction)]);
}

void ProtocolGame::sendEquipItem(uint16_t itemId, uint8_t countOrSubType)
{
    auto msg = createMessage();
    msg->addU16(EquipItem);
    msg->addU16(itemId);
    msg->addU8(countOrSubType);
    send(msg);
}

void ProtocolGame::sendMove(const Position& from, uint16_t thingId, uint8_t stackPos, const Position& to,
                            uint32_t count)
{
    auto msg = createMessage();
    msg->addU16(Move);
    addThingReference(msg, from, thingId, stackPos);
    addPosition(msg, to);
    msg->addU32(count);
    send(msg);
}

void ProtocolGame::sendBuyItem(uint16_t itemId, uint32_t countOrSubType, uint32_t amount, bool first, bool second)
{
    auto msg = createMessage();
    msg->addU16(BuyItem);
    msg->addU16(itemId);
    msg->addU32(countOrSubType);
    msg->addU32(amount);
    msg->addU8(first ? 1 : 0);
    msg->addU8(second ? 1 : 0);
    send(msg);
}

void ProtocolGame::sendSellItem(uint16_t itemId, uint32_t subType, uint16_t amount, bool flag)
{
    auto msg = createMessage();
    msg->addU16(SellItem);
    msg->addU16(itemId);
    msg->addU32(subType);
    msg->addU16(amount);
    msg->addU8(flag ? 1 : 0);
    send(msg);
}

void ProtocolGame::sendCloseNpcTrade()
{
    sendOpcode(CloseNpcTrade);
}

void ProtocolGame::sendRequestTrade(const Position& position, uint16_t thingId, uint8_t stackPos, uint32_t creatureId)
{
    auto msg = createMessage();
    msg->addU16(RequestTrade);
    addThingReference(msg, position, thingId, stackPos);
    msg->addU32(creatureId);
    send(msg);
}

void ProtocolGame::sendInspectTrade(uint8_t first, uint8_t second)
{
    auto msg = createMessage();
    msg->addU16(InspectTrade);
    msg->addU8(first);
    msg->addU8(second);
    send(msg);
}

void ProtocolGame::sendAcceptTrade()
{
    sendOpcode(AcceptTrade);
}

void ProtocolGame::sendRejectTrade()
{
    sendOpcode(RejectTrade);
}

void ProtocolGame::sendUseItem(const Position& position, uint16_t thingId, uint8_t stackPos, uint8_t containerId,
                               uint8_t extra)
{
    auto msg = createMessage();
    msg->addU16(UseItem);
    addThingReference(msg, position, thingId, stackPos);
    msg->addU8(containerId);
    msg->addU8(extra);
    send(msg);
}

void ProtocolGame::sendUseItemWith(const Position& position, uint16_t thingId, uint8_t stackPos,
                                   const Position& toPosition, uint16_t toThingId, uint8_t toStackPos)
{
    auto msg = createMessage();
    msg->addU16(UseItemWith);
    addThingReference(msg, position, thingId, stackPos);
    addThingReference(msg, toPosition, toThingId, toStackPos);
    send(msg);
}

void ProtocolGame::sendUseOnCreature(const Position& position, uint16_t thingId, uint8_t stackPos, uint32_t creatureId)
{
    auto msg = createMessage();
    msg->addU16(UseOnCreature);
    addThingReference(msg, position, thingId, stackPos);
    msg->addU32(creatureId);
    send(msg);
}

void ProtocolGame::sendRotate(const Position& position, uint16_t thingId, uint8_t stackPos)
{
    auto msg = createMessage();
    msg->addU16(Rotate);
    addThingReference(msg, position, thingId, stackPos);
    send(msg);
}

void ProtocolGame::sendClose(uint8_t containerId)
{
    auto msg = createMessage();
    msg->addU16(CloseContainer);
    msg->addU8(containerId);
    send(msg);
}

void ProtocolGame::sendOpenParentContainer(uint8_t containerId)
{
    auto msg = createMessage();
    msg->addU16(OpenParentContainer);
    msg->addU8(containerId);
    send(msg);
}

void ProtocolGame::sendEditText(uint32_t windowId, const std::string& text)
{
    auto msg = createMessage();
    msg->addU16(EditText);
    msg->addU32(windowId);
    msg->addString(text);
    send(msg);
}

void ProtocolGame::sendEditList(uint8_t listId, uint32_t windowId, const std::string& text)
{
    auto msg = createMessage();
    msg->addU16(EditList);
    msg->addU8(listId);
    msg->addU32(windowId);
    msg->addString(text);
    send(msg);
}

void ProtocolGame::sendLook(const Position& position, uint16_t thingId, uint8_t stackPos)
{
    auto msg = createMessage();
    msg->addU16(Look);
    addThingReference(msg, position, thingId, stackPos);
    send(msg);
}

void ProtocolGame::sendLookCreature(uint32_t creatureId)
{
    auto msg = createMessage();
    msg->addU16(LookCreature);
    msg->addU32(creatureId);
    send(msg);
}

void ProtocolGame::sendTalk(uint8_t mode, uint16_t channelId, const std::string& receiver, const std::string& message)
{
    if (message.empty())
        return;
    if (message.size() > kMaxTalkLength) {
        g_logger.traceError("message too large");
        return;
    }
    auto msg = createMessage();
    msg->addU16(Talk);
    msg->addU8(mode);
    if (isMessageModeWithReceiver(mode))
        msg->addString(receiver);
    else if (isMessageModeWithChannel(mode))
        msg->addU16(channelId);
    msg->addString(message);
    send(msg);
}

void ProtocolGame::sendRequestChannels()
{
    sendOpcode(RequestChannels);
}

void ProtocolGame::sendJoinChannel(uint16_t channelId)
{
    auto msg = createMessage();
    msg->addU16(JoinChannel);
    msg->addU16(channelId);
    send(msg);
}

void ProtocolGame::sendLeaveChannel(uint16_t channelId)
{
    auto msg = createMessage();
    msg->addU16(LeaveChannel);
    msg->addU16(channelId);
    send(msg);
}

void ProtocolGame::sendOpenPrivateChannel(const std::string& receiver)
{
    auto msg = createMessage();
    msg->addU16(OpenPrivateChannel);
    msg->addString(receiver);
    send(msg);
}

void ProtocolGame::sendCloseNpcChannel()
{
    sendOpcode(CloseNpcChannel);
}

void ProtocolGame::sendChangeFightModes(uint8_t chaseMode, bool safeFight, uint8_t pvpMode)
{
    auto msg = createMessage();
    msg->addU16(ChangeFightModes);
    msg->addU8(chaseMode);
    msg->addU8(safeFight ? 1 : 0);
    msg->addU8(pvpMode);
    send(msg);
}

void ProtocolGame::sendAttack(uint32_t creatureId, uint32_t sequence)
{
    auto msg = createMessage();
    msg->addU16(Attack);
    msg->addU32(creatureId);
    msg->addU32(sequence);
    send(msg);
}

void ProtocolGame::sendFollow(uint32_t creatureId, uint32_t sequence)
{
    auto msg = createMessage();
    msg->addU16(Follow);
    msg->addU32(creatureId);
    msg->addU32(sequence);
    send(msg);
}

void ProtocolGame::sendPartyInvite(uint32_t creatureId)
{
    auto msg = createMessage();
    msg->addU16(PartyInvite);
    msg->addU32(creatureId);
    send(msg);
}

void ProtocolGame::sendPartyJoin(uint32_t creatureId)
{
    auto msg = createMessage();
    msg->addU16(PartyJoin);
    msg->addU32(creatureId);
    send(msg);
}

void ProtocolGame::sendPartyRevokeInvitation(uint32_t creatureId)
{
    auto msg = createMessage();
    msg->addU16(PartyRevokeInvitation);
    msg->addU32(creatureId);
    send(msg);
}

void ProtocolGame::sendPartyPassLeadership(uint32_t creatureId)
{
    auto msg = createMessage();
    msg->addU16(PartyPassLeadership);
    msg->addU32(creatureId);
    send(msg);
}

void ProtocolGame::sendPartyLeave()
{
    sendOpcode(PartyLeave);
}

void ProtocolGame::sendPartyShareExperience(bool active)
{
    auto msg = createMessage();
    msg->addU16(PartyShareExperience);
    msg->addU8(active ? 1 : 0);
    send(msg);
}

void ProtocolGame::sendSpectate(uint8_t action, const std::string& name, bool allowed)
{
    auto msg = createMessage();
    msg->addU16(Spectate);
    msg->addU8(action);
    if (action == 0)
        msg->addString(name);
    else if (action == 2)
        msg->addU8(allowed ? 1 : 0);
    send(msg);
}

void ProtocolGame::sendOpenOwnChannel()
{
    sendOpcode(OpenOwnChannel);
}

void ProtocolGame::sendInviteToOwnChannel(const std::string& name)
{
    auto msg = createMessage();
    msg->addU16(InviteToOwnChannel);
    msg->addString(name);
    send(msg);
}

void ProtocolGame::sendExcludeFromOwnChannel(const std::string& name)
{
    auto msg = createMessage();
    msg->addU16(ExcludeFromOwnChannel);
    msg->addString(name);
    send(msg);
}

void ProtocolGame::sendCancelAttackAndFollow()
{
    sendOpcode(CancelAttackAndFollow);
}

void ProtocolGame::sendRefreshContainer(uint8_t containerId)
{
    auto msg = createMessage();
    msg->addU16(RefreshContainer);
    msg->addU8(containerId);
    send(msg);
}

void ProtocolGame::sendBrowseField(const Position& position)
{
    auto msg = createMessage();
    msg->addU16(BrowseField);
    addPosition(msg, position);
    send(msg);
}

void ProtocolGame::sendSeekInContainer(uint8_t containerId, uint16_t index)
{
    auto msg = createMessage();
    msg->addU16(SeekInContainer);
    msg->addU8(containerId);
    msg->addU16(index);
    send(msg);
}

void ProtocolGame::sendRequestOutfit()
{
    sendOpcode(RequestOutfit);
}

void ProtocolGame::sendChangeOutfit(const Outfit& outfit)
{
    auto msg = createMessage();
    msg->addU16(ChangeOutfit);
    msg->addU16(uint16_t(outfit.getId()));
    msg->addU8(uint8_t(outfit.getHead()));
    msg->addU8(uint8_t(outfit.getBody()));
    msg->addU8(uint8_t(outfit.getLegs()));
    msg->addU8(uint8_t(outfit.getFeet()));
    msg->addU8(uint8_t(outfit.getAddons()));
    msg->addU8(uint8_t(outfit.getHeadEffect()));
    msg->addU8(uint8_t(outfit.getBodyEffect()));
    msg->addU8(uint8_t(outfit.getLegsEffect()));
    msg->addU8(uint8_t(outfit.getFeetEffect()));
    msg->addU16(uint16_t(outfit.getMount()));
    msg->addU8(uint8_t(outfit.getMountHead()));
    msg->addU8(uint8_t(outfit.getMountBody()));
    msg->addU8(uint8_t(outfit.getMountLegs()));
    msg->addU8(uint8_t(outfit.getMountFeet()));
    msg->addU8(uint8_t(outfit.getMountHeadEffect()));
    msg->addU8(uint8_t(outfit.getMountBodyEffect()));
    msg->addU8(uint8_t(outfit.getMountLegsEffect()));
    msg->addU8(uint8_t(outfit.getMountFeetEffect()));
    msg->addU16(uint16_t(outfit.getCompanion()));
    msg->addU8(uint8_t(outfit.getFootprint()));
    msg->addU16(uint16_t(outfit.getWings()));
    send(msg);
}

void ProtocolGame::sendAddVip(const std::string& name)
{
    auto msg = createMessage();
    msg->addU16(AddVip);
    msg->addString(name);
    send(msg);
}

void ProtocolGame::sendRemoveVip(uint32_t playerId)
{
    auto msg = createMessage();
    msg->addU16(RemoveVip);
    msg->addU32(playerId);
    send(msg);
}

void ProtocolGame::sendEditVip(uint32_t playerId, const std::string& description, uint32_t icon, bool first,
                               bool second)
{
    auto msg = createMessage();
    msg->addU16(EditVip);
    msg->addU32(playerId);
    msg->addString(description);
    msg->addU32(icon);
    msg->addU8(first ? 1 : 0);
    msg->addU8(second ? 1 : 0);
    send(msg);
}

void ProtocolGame::sendReportBug(uint8_t category, const std::string& comment, const Position& position)
{
    auto msg = createMessage();
    msg->addU16(ReportBug);
    msg->addU8(category);
    msg->addString(comment);
    if (category == 0)
        addPosition(msg, position);
    send(msg);
}

void ProtocolGame::sendDebugReport(const std::string& first, const std::string& second, const std::string& third,
                                   const std::string& fourth)
{
    auto msg = createMessage();
    msg->addU16(DebugReport);
    msg->addString(first);
    msg->addString(second);
    msg->addString(third);
    msg->addString(fourth);
    send(msg);
}

void ProtocolGame::sendRequestQuestLog()
{
    sendOpcode(RequestQuestLog);
}

void ProtocolGame::sendRequestQuestLine(uint16_t questId)
{
    auto msg = createMessage();
    msg->addU16(RequestQuestLine);
    msg->addU16(questId);
    send(msg);
}

void ProtocolGame::sendRecordingSignatureRequest()
{
    sendOpcode(RecordingSignature);
}

void ProtocolGame::sendRequestItemInfo(uint8_t subType, uint16_t itemId, uint8_t index)
{
    auto msg = createMessage();
    msg->addU16(RequestItemInfo);
    msg->addU8(subType);
    msg->addU16(itemId);
    msg->addU8(index);
    send(msg);
}

#include "client/game/Game.h"
#include "client/game/ProtocolGame.h"
#include "client/world/LocalPlayer.h"

#include "framework/core/Logger.h"
#include "framework/lua/LuaObjectEvents.h"
#include "framework/net/InputMessage.h"
#include "framework/util/exception.h"

#include <fmt/format.h>

std::array<uint64_t, 1024> ProtocolGame::s_luaOpcodes{};

namespace {

enum ServerOpcode : uint16_t
{
    PendingGame = 0x0A,
    EnterGame = 0x0F,
    LoginMessage = 0x13,
    LoginError = 0x14,
    LoginAdvice = 0x15,
    LoginSuccess = 0x17,
    Ping = 0x1D,
    PingBack = 0x1E,
    Challenge = 0x1F,
    Death = 0x28,
    RecordingSignature = 0xFC,
};

} // namespace

void ProtocolGame::setLuaOpcode(uint16_t opcode, bool enabled)
{
    const uint64_t bit = uint64_t(1) << (opcode % 64);
    if (enabled)
        s_luaOpcodes[opcode / 64] |= bit;
    else
        s_luaOpcodes[opcode / 64] &= ~bit;
}

bool ProtocolGame::isLuaOpcode(uint16_t opcode)
{
    return (s_luaOpcodes[opcode / 64] >> (opcode % 64)) & 1;
}

void ProtocolGame::parseMessage(const InputMessagePtr& msg)
{
    int lastOpcode = -1;
    int prevOpcode = -1;
    try {
        // A script handler may have logged out: the rest of the message would land in a world
        // already cleaned, or start a game on a connection that is gone.
        while (!m_detached && !msg->eof()) {
            const uint16_t opcode = msg->getU16();
            lastOpcode = opcode;
            const int recordStart = msg->getReadSize();

            if (isLuaOpcode(opcode) && claimedByScript(opcode, msg))
                continue;
            // Whatever a script read without claiming the record is read again by the handler.
            msg->rewindTo(recordStart);
            parseBuiltIn(msg, opcode);
            prevOpcode = opcode;
        }
    } catch (const std::exception& e) {
        g_logger.protocol("ProtocolGame parse message exception ({} bytes unread, last opcode is {}, prev opcode is "
                          "{}): {}",
                          msg->getUnreadSize(), lastOpcode, prevOpcode, e.what());
    }
}

bool ProtocolGame::claimedByScript(uint16_t opcode, const InputMessagePtr& msg)
{
    // A script error is logged by the engine and reads as no answer.
    return callLuaField<bool>("onOpcode", int(opcode), msg);
}

void ProtocolGame::parseBuiltIn(const InputMessagePtr& msg, uint16_t opcode)
{
    switch (opcode) {
    case PendingGame:
        m_game.processPendingGame();
        break;
    case EnterGame:
        parseEnterGame();
        break;
    case LoginMessage:
        m_game.processLoginMessage(msg->getString());
        break;
    case LoginError:
        m_game.processLoginError(msg->getString());
        break;
    case LoginAdvice:
        m_game.processLoginAdvice(msg->getString());
        break;
    case LoginSuccess:
        parseLogin(msg);
        break;
    case Ping:
        m_game.processPing();
        break;
    case PingBack:
        m_game.processPingBack();
        break;
    case Challenge:
        parseChallenge(msg);
        break;
    case Death:
        parseDeath(msg);
        break;
    case RecordingSignature:
        parseRecordingSignature(msg);
        break;

    // Containers, trade, items, talk, channels, texts and the social messages.
    case 0x6E:
        parseOpenContainer(msg);
        break;
    case 0x6F:
        parseCloseContainer(msg);
        break;
    case 0x70:
        parseContainerAddItem(msg);
        break;
    case 0x71:
        parseContainerUpdateItem(msg);
        break;
    case 0x72:
        parseContainerRemoveItem(msg);
        break;
    case 0x7A:
        parseOpenNpcTrade(msg);
        break;
    case 0x7B:
        parsePlayerGoods(msg);
        break;
    case 0x7C:
        m_game.processCloseNpcTrade();
        break;
    case 0x7D:
        parseTradeOffer(msg, true);
        break;
    case 0x7E:
        parseTradeOffer(msg, false);
        break;
    case 0x7F:
        m_game.processCloseTrade();
        break;
    case 0x96:
        parseEditText(msg);
        break;
    case 0x97:
        parseEditList(msg);
        break;
    case 0xF4:
        parseItemInfo(msg);
        break;
    case 0xAA:
        parseTalk(msg);
        break;
    case 0xAB:
        parseChannelList(msg);
        break;
    case 0xAC:
        parseOpenChannel(msg);
        break;
    case 0xAD:
        parseOpenPrivateChannel(msg);
        break;
    case 0xB2:
        parseOpenOwnPrivateChannel(msg);
        break;
    case 0xB3:
        parseCloseChannel(msg);
        break;
    case 0xB4:
        parseTextMessage(msg);
        break;
    case 0xB8:
        parseOpenPvpSituations(msg);
        break;
    case 0xD2:
        parseVipAdd(msg);
        break;
    case 0xD3:
        parseVipState(msg);
        break;
    case 0xD4:
        parseVipLogout(msg);
        break;
    case 0xDD:
        parseAutomapFlag(msg);
        break;
    case 0xF0:
        parseQuestLog(msg);
        break;
    case 0xF1:
        parseQuestLine(msg);
        break;
    case 0xF3:
        parseChannelEvent(msg);
        break;
    case 0xF8:
        parseStringList(msg);
        break;
    case 0xFD:
        parseSpectate(msg);
        break;
    case 0x11:
    case 0x3C:
    case 0xF5:
    case 0x46:
    case 0x78:
    case 0x79:
    case 0x9C:
    case 0x9F:
    case 0xA0:
    case 0xA1:
    case 0xA2:
    case 0xA3:
    case 0xA4:
    case 0xA5:
    case 0xA6:
    case 0xF7:
    case 0xB5:
    case 0xB6:
    case 0xC8:
        parsePlayerMessage(msg, opcode);
        break;
    // The world: map, things, effects, creatures.
    case 0x36: // mana
    case 0x55: // footprint
    case 0x64: // map description
    case 0x65: // north row
    case 0x66: // east column
    case 0x67: // south row
    case 0x68: // west column
    case 0x69: // tile update
    case 0x6A: // add thing
    case 0x6B: // transform thing
    case 0x6C: // remove thing
    case 0x6D: // creature move
    case 0x73: // emblem
    case 0x82: // world light
    case 0x83: // magic effect
    case 0x84: // animated text
    case 0x85: // missile
    case 0x86: // timed square
    case 0x8C: // health
    case 0x8D: // creature light
    case 0x8E: // outfit
    case 0x8F: // speed
    case 0x90: // skull
    case 0x91: // shield
    case 0x92: // passability
    case 0x93: // mark
    case 0x94: // attached effect
    case 0x95: // creature type
    case 0x9E: // special square
    case 0xBE: // floor change up
    case 0xBF: // floor change down
    case 0xD5: // creature text
    case 0xE1: // creature title
        parseWorldMessage(msg, opcode);
        break;
    default:
        stdext::throw_exception(fmt::format("unhandled opcode {}", opcode));
    }
}

void ProtocolGame::parseEnterGame()
{
    m_game.processEnterGame();
    // A reconnect inside the game enters again but starts nothing twice.
    if (!m_gameInitialized) {
        m_game.processGameStart();
        m_gameInitialized = true;
    }
}

void ProtocolGame::parseLogin(const InputMessagePtr& msg)
{
    const uint32_t playerId = msg->getU32();
    const uint16_t serverBeat = msg->getU16();
    const bool canReportBugs = msg->getU8() != 0;
    msg->getU8();
    msg->getU8();
    msg->getString();

    if (m_localPlayer)
        m_localPlayer->setId(playerId);
    m_game.setServerBeat(serverBeat);
    m_game.setCanReportBugs(canReportBugs);
    m_game.processLogin();
}

void ProtocolGame::parseChallenge(const InputMessagePtr& msg)
{
    const uint32_t timestamp = msg->getU32();
    const uint8_t random = msg->getU8();
    // A recorded challenge is history: a playback answers nothing.
    if (!m_playbackMode)
        sendLoginPacket(timestamp, random);
}

void ProtocolGame::parseDeath(const InputMessagePtr& msg)
{
    const int first = msg->getU8();
    const int second = msg->getU8();
    m_game.processDeath(first, second);
}

void ProtocolGame::parseRecordingSignature(const InputMessagePtr& msg)
{
    const uint32_t signedPackets = msg->getU32();
    const uint32_t valueA = msg->getU32();
    const uint32_t valueB = msg->getU32();
    const uint32_t loginTime = msg->getU32();
    const std::string signature = msg->getString();
    m_game.processRecordingSignature(signedPackets, valueA, valueB, loginTime, signature);
}

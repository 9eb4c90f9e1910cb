/*
 * Decodes the talk, channel, text, VIP, automap flag and quest messages. Each parser reads its
 * fields from the shared InputMessage in wire order and then passes the result to m_game, or to a
 * script callback for channel events. Since a read moves the message forward, fields nobody uses
 * must still be consumed, and reads are put into locals wherever their order matters. Text
 * messages with values also place floating numbers on the map.
 */
#include "client/game/Game.h"
#include "client/game/ProtocolGame.h"
#include "client/world/AnimatedText.h"
#include "client/world/Map.h"

#include "framework/lua/LuaObjectEvents.h"
#include "framework/net/InputMessage.h"
#include "framework/util/exception.h"

#include <fmt/format.h>

namespace {

/// Floats the value over the square as a number in the text's colour; the map merges it with the
/// numbers already there.
void floatValue(const Position& position, uint8_t colour, uint32_t value)
{
    const AnimatedTextPtr text = AnimatedText::createPooled();
    text->setColorIndex(colour);
    text->setText(std::to_string(value));
    // The colour and text are set before this call because the map may merge the number as it is
    // added.
    g_map.addThing(text, position, -1);
}

} // namespace

// The mode comes after the speaker's fields and decides what stands before the final text: a
// position, a channel id or nothing. Where a mode carries no position or channel, processTalk
// receives the default Position or channel 0.
void ProtocolGame::parseTalk(const InputMessagePtr& msg)
{
    const std::string name = Game::formatCreatureName(msg->getString());
    const uint32_t statementId = msg->getU32();
    const uint16_t first = msg->getU16();
    const uint16_t second = msg->getU16();
    const std::string text1 = msg->getString();
    const std::string text2 = msg->getString();
    const std::string text3 = msg->getString();
    const int mode = msg->getU8();

    Position where;
    int channelId = 0;
    switch (mode) {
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
        where = getPosition(msg);
        break;
    // These modes have no extra field, so the text follows the mode directly.
    case 4:
    case 13:
        break;
    case 7:
    case 8:
    case 14:
        channelId = msg->getU16();
        break;
    default:
        // Guessing would be wrong here: without knowing whether a position or channel id follows,
        // the text cannot be located.
        stdext::throw_exception(fmt::format("unknown message mode {}", mode));
    }
    const std::string text = msg->getString();
    m_game.processTalk(name, statementId, first, second, text1, text2, text3, mode, text, channelId, where);
}

void ProtocolGame::parseChannelList(const InputMessagePtr& msg)
{
    const int count = msg->getU8();
    std::vector<std::tuple<int, std::string>> channels;
    for (int i = 0; i < count; ++i) {
        // The id is read in its own statement because the order of two reads inside the
        // emplace_back arguments would be unspecified.
        const int channelId = msg->getU16();
        channels.emplace_back(channelId, msg->getString());
    }
    m_game.processChannelList(channels);
}

void ProtocolGame::parseOpenChannel(const InputMessagePtr& msg)
{
    const int channelId = msg->getU16();
    const std::string name = msg->getString();
    // The member and invitee lists travel with the channel; nothing shows them.
    for (int list = 0; list < 2; ++list) {
        // Both lists have the same form, a 16-bit count followed by that many names. They are read
        // to the end so that the next message starts at the right byte.
        const int count = msg->getU16();
        for (int i = 0; i < count; ++i)
            msg->getString();
    }
    m_game.processOpenChannel(channelId, name);
}

void ProtocolGame::parseOpenPrivateChannel(const InputMessagePtr& msg)
{
    m_game.processOpenPrivateChannel(Game::formatCreatureName(msg->getString()));
}

void ProtocolGame::parseOpenOwnPrivateChannel(const InputMessagePtr& msg)
{
    const int channelId = msg->getU16();
    m_game.processOpenOwnPrivateChannel(channelId, msg->getString());
}

void ProtocolGame::parseCloseChannel(const InputMessagePtr& msg)
{
    m_game.processCloseChannel(msg->getU16());
}

// Three layouts share this message. Modes 23, 24 and 27 carry a position and two value and colour
// pairs, modes 25, 26, 28 and 29 carry a position and one pair, and the rest carry only text.
void ProtocolGame::parseTextMessage(const InputMessagePtr& msg)
{
    const int mode = msg->getU8();
    switch (mode) {
    case 23:
    case 24:
    case 27: {
        const Position where = getPosition(msg);
        const uint32_t value1 = msg->getU32();
        const uint8_t colour1 = msg->getU8();
        const uint32_t value2 = msg->getU32();
        const uint8_t colour2 = msg->getU8();
        const std::string text = msg->getString();
        // A zero value means that the pair is skipped. With values 120 and 0, one number floats
        // and processSpecialTextMessage runs once, while processTextMessage still runs once for
        // the text.
        if (value1 != 0) {
            floatValue(where, colour1, value1);
            m_game.processSpecialTextMessage(mode, text, where, colour1, value1);
        }
        if (value2 != 0) {
            floatValue(where, colour2, value2);
            m_game.processSpecialTextMessage(mode, text, where, colour2, value2);
        }
        m_game.processTextMessage(mode, text);
        return;
    }
    case 25:
    case 26:
    case 28:
    case 29: {
        const Position where = getPosition(msg);
        const uint32_t value = msg->getU32();
        const uint8_t colour = msg->getU8();
        const std::string text = msg->getString();
        // Unlike the two-value modes, this has no zero check, so a value of 0 is shown as "0".
        floatValue(where, colour, value);
        m_game.processSpecialTextMessage(mode, text, where, colour, value);
        m_game.processTextMessage(mode, text);
        return;
    }
    // 255 is refused explicitly; otherwise the default branch would accept it as a plain text
    // message.
    case 255:
        stdext::throw_exception(fmt::format("unknown message mode {}", mode));
    default:
        m_game.processTextMessage(mode, msg->getString());
    }
}

void ProtocolGame::parseOpenPvpSituations(const InputMessagePtr& msg)
{
    m_game.processOpenPvpSituationsChange(msg->getU8());
}

// The wire order differs from the argument order of processVipAdd: the state is read near the end
// but passed third. The locals keep the two orders apart.
void ProtocolGame::parseVipAdd(const InputMessagePtr& msg)
{
    const uint32_t playerId = msg->getU32();
    const std::string name = Game::formatCreatureName(msg->getString());
    const std::string description = msg->getString();
    const uint32_t number = msg->getU32();
    const bool flag = msg->getU8() != 0;
    const uint8_t value = msg->getU8();
    const uint8_t state = msg->getU8();
    const bool stateFlag = msg->getU8() != 0;
    m_game.processVipAdd(playerId, name, state, description, int32_t(number), flag, value, stateFlag);
}

void ProtocolGame::parseVipState(const InputMessagePtr& msg)
{
    const uint32_t playerId = msg->getU32();
    const uint8_t state = msg->getU8();
    const bool stateFlag = msg->getU8() != 0;
    m_game.processVipStateChange(playerId, state, stateFlag);
}

// A logout carries just the player id and is reported as an ordinary state change to state 0 with
// the flag cleared.
void ProtocolGame::parseVipLogout(const InputMessagePtr& msg)
{
    m_game.processVipStateChange(msg->getU32(), 0, false);
}

void ProtocolGame::parseAutomapFlag(const InputMessagePtr& msg)
{
    const Position where = getPosition(msg);
    const int icon = msg->getU8();
    m_game.processAddAutomapFlag(where, icon, msg->getString());
}

void ProtocolGame::parseQuestLog(const InputMessagePtr& msg)
{
    const int count = msg->getU16();
    std::vector<std::tuple<int, std::string, bool>> quests;
    for (int i = 0; i < count; ++i) {
        const int questId = msg->getU16();
        const std::string name = msg->getString();
        // The flag is the only read in this call, so its order after the id and name is certain.
        quests.emplace_back(questId, name, msg->getU8() != 0);
    }
    m_game.processQuestLog(quests);
}

void ProtocolGame::parseQuestLine(const InputMessagePtr& msg)
{
    const int questId = msg->getU16();
    const int count = msg->getU8();
    std::vector<std::tuple<std::string, std::string>> missions;
    for (int i = 0; i < count; ++i) {
        // The first string needs its own statement to be read before the second; it is then moved
        // into the tuple to avoid a copy.
        std::string first = msg->getString();
        missions.emplace_back(std::move(first), msg->getString());
    }
    m_game.processQuestLine(questId, missions);
}

void ProtocolGame::parseChannelEvent(const InputMessagePtr& msg)
{
    const int channelId = msg->getU16();
    const std::string name = Game::formatCreatureName(msg->getString());
    const int eventType = msg->getU8();
    g_lua.callGlobalField("g_game", "onChannelEvent", channelId, name, eventType);
}

// Reads the strings and drops them, purely to move the message past the list.
void ProtocolGame::parseStringList(const InputMessagePtr& msg)
{
    const int count = msg->getU16();
    for (int i = 0; i < count; ++i)
        msg->getString();
}

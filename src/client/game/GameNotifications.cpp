/*
 * Takes the server's notices once they are parsed and hands most of them to scripts as events on
 * g_game, without keeping anything. VIP notices and the open PvP count are stored first, so a
 * script that asks during the event sees the new state. Inventory changes and refused steps go to
 * the local player instead, with no event raised here. The outfit window needs a creature to show,
 * so one is built for its event.
 */
#include "client/game/Game.h"
#include "client/world/Creature.h"
#include "client/world/Item.h"
#include "client/world/LocalPlayer.h"
#include "client/world/Outfit.h"
#include "client/world/WorldLuaValues.h"

#include "framework/lua/LuaObjectEvents.h"

namespace {

template <typename... Args> void raise(const std::string& event, const Args&... args)
{
    g_lua.callGlobalField("g_game", event, args...);
}

/// The game's upper-casing: a to z and the Latin-1 lower-case letters lose 0x20.
char upper(char c)
{
    // Plain char may be signed, which would make accented letters negative and fail the comparison
    // with 0xE0.
    const auto byte = static_cast<unsigned char>(c);
    // Both ranges lie 0x20 above their capitals: 'a' is 0x61 and becomes 0x41, 0xE9 becomes 0xC9.
    if ((byte >= 'a' && byte <= 'z') || byte >= 0xE0)
        return char(byte - 0x20);
    return c;
}

} // namespace

// Capitalises the first letter and those that follow a space, leaving the rest alone: "orc of war"
// becomes "Orc Of War". An empty name comes back empty.
std::string Game::formatCreatureName(const std::string& name)
{
    std::string formatted = name;
    for (size_t i = 0; i < name.size(); ++i) {
        // The test for 0 comes first because there is no character before the first one. Only a
        // space starts a new word, so a letter after a hyphen keeps its case.
        if (i == 0 || name[i - 1] == ' ')
            formatted[i] = upper(name[i]);
    }
    return formatted;
}

void Game::processTextMessage(int mode, const std::string& text)
{
    raise("onTextMessage", mode, text);
}

void Game::processSpecialTextMessage(int mode, const std::string& text, const Position& position, uint8_t colour,
                                     uint32_t value)
{
    // uint8_t is a character type in C++; widening it makes the colour a plain number for scripts.
    raise("onSpecialTextMessage", mode, text, position, int(colour), value);
}

void Game::processTalk(const std::string& name, uint32_t statementId, uint16_t first, uint16_t second,
                       const std::string& text1, const std::string& text2, const std::string& text3, int mode,
                       const std::string& text, int channelId, const Position& position)
{
    // Handlers receive these eleven values by place, so a change of order here breaks scripts
    // without an error from the compiler.
    raise("onTalk", name, statementId, first, second, text1, text2, text3, mode, text, channelId, position);
}

void Game::processChannelList(const std::vector<std::tuple<int, std::string>>& channels)
{
    raise("onChannelList", channels);
}

void Game::processOpenChannel(int channelId, const std::string& name)
{
    raise("onOpenChannel", channelId, name);
}

void Game::processOpenPrivateChannel(const std::string& name)
{
    raise("onOpenPrivateChannel", name);
}

void Game::processOpenOwnPrivateChannel(int channelId, const std::string& name)
{
    raise("onOpenOwnPrivateChannel", channelId, name);
}

void Game::processCloseChannel(int channelId)
{
    raise("onCloseChannel", channelId);
}

void Game::processOwnTrade(const std::string& name, const std::vector<ItemPtr>& items)
{
    raise("onOwnTrade", name, items);
}

void Game::processCounterTrade(const std::string& name, const std::vector<ItemPtr>& items)
{
    raise("onCounterTrade", name, items);
}

void Game::processCloseTrade()
{
    raise("onCloseTrade");
}

void Game::processOpenNpcTrade(const std::string& name, const Outfit& outfit, uint16_t number, const std::string& text,
                               const std::vector<NpcGood>& goods)
{
    raise("onOpenNpcTrade", name, outfit, number, text, goods);
}

void Game::processOpenOutfitWindow(const Outfit& current, const std::vector<OutfitWindowEntryByte>& first,
                                   const std::vector<OutfitWindowEntry>& second,
                                   const std::vector<OutfitWindowEntryFlag>& third,
                                   const std::vector<OutfitWindowEntry>& fourth,
                                   const std::vector<OutfitWindowEntry>& fifth,
                                   const std::vector<OutfitWindowEntry>& sixth)
{
    // The window's own figure: on no map, facing the viewer.
    auto creature = std::make_shared<Creature>();
    creature->setDirection(Qvc::South);
    creature->setOutfit(current);
    // Nothing here keeps the creature after the event; it lives on only if a handler holds it.
    raise("onOpenOutfitWindow", creature, first, second, third, fourth, fifth, sixth);
}

void Game::processPlayerGoods(uint64_t amount, const std::vector<std::tuple<ItemPtr, int>>& goods)
{
    raise("onPlayerGoods", amount, goods);
}

void Game::processCloseNpcTrade()
{
    raise("onCloseNpcTrade");
}

void Game::processEditText(uint32_t windowId, uint32_t itemId, uint16_t number, const std::string& text,
                           const std::string& first, const std::string& second)
{
    raise("onEditText", windowId, itemId, number, text, first, second);
}

void Game::processEditList(uint32_t windowId, uint8_t listId, const std::string& text)
{
    raise("onEditList", windowId, int(listId), text);
}

void Game::processQuestLog(const std::vector<std::tuple<int, std::string, bool>>& quests)
{
    raise("onQuestLog", quests);
}

void Game::processQuestLine(int questId, const std::vector<std::tuple<std::string, std::string>>& missions)
{
    raise("onQuestLine", questId, missions);
}

void Game::processVipAdd(uint32_t playerId, const std::string& name, uint32_t state, const std::string& text,
                         int32_t number, bool flag, uint32_t value, bool stateFlag)
{
    // The key is signed because removeVip and editVip take an int: player 4294967295 is stored
    // under -1, and the event still carries the unsigned id. Adding a player already listed
    // replaces the whole entry.
    m_vips[int32_t(playerId)] = Vip{name, state, text, number, flag, value, stateFlag};
    raise("onAddVip", playerId, name, state, text, number, flag, value, stateFlag);
}

void Game::processVipStateChange(uint32_t playerId, uint32_t state, bool stateFlag)
{
    // A known player keeps name, text and the other fields, as only the state and its flag change.
    // An id not in the list gets a new entry.
    Vip& vip = m_vips[int32_t(playerId)];
    vip.state = state;
    vip.stateFlag = stateFlag;
    raise("onVipStateChange", playerId, state, stateFlag);
}

void Game::processAddAutomapFlag(const Position& position, int number, const std::string& text)
{
    raise("onAddAutomapFlag", position, number, text);
}

void Game::processOpenPvpSituationsChange(int count)
{
    // A repeated count is dropped, so handlers run only when the number changes.
    if (!canPerformGameAction() || count == m_openPvpSituations)
        return;
    m_openPvpSituations = count;
    raise("onOpenPvpSituationsChange", count);
}

void Game::processInventoryChange(int slot, const ItemPtr& item)
{
    // The slot is written into the position as its row, so slot 3 gives (65535, 3, 0), and actions
    // on the item can tell where it is. A null item means the slot is now empty, and it is still
    // passed on to the player.
    if (item)
        item->setPosition(Position(65535, slot, 0));
    if (m_localPlayer)
        m_localPlayer->setInventoryItem(slot, item);
}

void Game::processWalkCancel(int direction)
{
    // Without a local player there is no step to take back, and the notice is dropped.
    if (m_localPlayer)
        m_localPlayer->cancelWalk(Qvc::Direction(direction));
}

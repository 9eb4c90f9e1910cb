/*
 * Keeps lookup tables for name aliases, creature appearance times and item counts. Reading a
 * missing key inserts nothing and gives an empty string or 0, so a stored 0 count looks the same
 * as none.
 */
#include "client/game/Game.h"

#include "framework/core/Clock.h"
#include "framework/lua/LuaObjectEvents.h"

#include <cstdint>
#include <iterator>

namespace {

constexpr int64_t kAppearanceMemoryMs = 600000;

} // namespace

std::string Game::getNameAlias(const std::string& name) const
{
    const auto it = m_nameAliases.find(name);
    return it == m_nameAliases.end() ? std::string() : it->second;
}

std::vector<std::tuple<std::string, std::string>> Game::getNameAliases() const
{
    return {m_nameAliases.begin(), m_nameAliases.end()};
}

void Game::registerCreatureAppearanceTime(uint32_t creatureId)
{
    const int64_t now = m_clock.millis();
    // Old entries go before the insert, so a creature first seen at 1000 and again at 601001 gets
    // a new time; within the limit, try_emplace keeps the first one.
    std::erase_if(m_creatureAppearanceTimes,
                  [now](const auto& entry) { return now - entry.second > kAppearanceMemoryMs; });
    m_creatureAppearanceTimes.try_emplace(creatureId, now);
}

int64_t Game::getCreatureAppearanceTime(uint32_t creatureId) const
{
    const auto it = m_creatureAppearanceTimes.find(creatureId);
    return it == m_creatureAppearanceTimes.end() ? 0 : it->second;
}

void Game::setItemCount(uint16_t itemId, uint64_t count)
{
    m_itemCounts[itemId] = count;
    g_lua.callGlobalField("g_game", "onItemCount", itemId, count);
}

uint64_t Game::getItemCount(uint16_t itemId) const
{
    const auto it = m_itemCounts.find(itemId);
    return it == m_itemCounts.end() ? 0 : it->second;
}

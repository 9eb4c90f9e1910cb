/*
 * Drives three small stores of the game, the name aliases, creature appearance times and item
 * counts, and reads them back through their getters. Time comes from the harness clock, which
 * moves only when a test advances it, so ages are exact to the millisecond. resetGameStates parts
 * the stores: it wipes the times and the counts but leaves the aliases.
 */
#include "GameLuaEvents.h"
#include "GameTestSupport.h"

#include <gtest/gtest.h>

using namespace gametest;

namespace {

TEST(GameRegistriesTest, NameAliasesInNameOrder)
{
    GameHarness harness;
    Game& game = harness.game;
    game.addNameAlias("rat", "Rattus");
    game.addNameAlias("bat", "Vesper");
    // A second add under the same name overwrites the first, so the list below holds one "rat".
    game.addNameAlias("rat", "Big Rat");
    EXPECT_EQ(game.getNameAlias("rat"), "Big Rat");
    EXPECT_EQ(game.getNameAlias("Rat"), "");
    EXPECT_TRUE(game.hasNameAlias("bat"));
    using Alias = std::tuple<std::string, std::string>;
    EXPECT_EQ(game.getNameAliases(), (std::vector<Alias>{{"bat", "Vesper"}, {"rat", "Big Rat"}}));
    game.resetGameStates(); // aliases outlive a game
    game.removeNameAlias("bat");
    game.removeNameAlias("none");
    EXPECT_EQ(game.getNameAliases(), (std::vector<Alias>{{"rat", "Big Rat"}}));
    game.clearNameAliases();
    EXPECT_FALSE(game.hasNameAlias("rat"));
}

TEST(GameRegistriesTest, AppearanceTimesKeepTheFirstSightForTenMinutes)
{
    GameHarness harness;
    Game& game = harness.game;
    harness.clock.advanceMillis(1000);
    game.registerCreatureAppearanceTime(1);
    harness.clock.advanceMillis(1);
    game.registerCreatureAppearanceTime(2);
    harness.clock.advanceMillis(500);
    game.registerCreatureAppearanceTime(1); // seen again: keeps its first time
    EXPECT_EQ(game.getCreatureAppearanceTime(1), 1000);

    harness.clock.advanceMillis(600000 - 500); // creature 1 is 600001 ms old, creature 2 exactly 600000
    // The clock stands at 1000 + 1 + 500 + 599500 = 601001. An age must exceed 600000 to be
    // dropped, so the limit itself is still kept.
    game.registerCreatureAppearanceTime(3);
    EXPECT_EQ(game.getCreatureAppearanceTime(1), 0);
    EXPECT_EQ(game.getCreatureAppearanceTime(2), 1001);
    EXPECT_EQ(game.getCreatureAppearanceTime(3), 601001);
    game.resetGameStates();
    EXPECT_EQ(game.getCreatureAppearanceTime(3), 0);
}

TEST(GameRegistriesTest, ItemCountsRaiseOnItemCount)
{
    GameLuaEvents lua;
    GameHarness harness;
    Game& game = harness.game;
    EXPECT_EQ(game.getItemCount(3031), 0u);
    // Larger than 32 bits can hold: a count cut short on its way to Lua would read 705032704.
    game.setItemCount(3031, 5000000000ull);
    game.setItemCount(3031, 7);
    EXPECT_EQ(game.getItemCount(3031), 7u);
    EXPECT_EQ(lua.events(), "onItemCount(3031,5000000000);onItemCount(3031,7);");
    game.resetGameStates();
    EXPECT_EQ(game.getItemCount(3031), 0u);
}

} // namespace

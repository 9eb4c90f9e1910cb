#include "client/luaapi/GameLuaValues.h"
#include "client/common/Position.h"
#include "client/world/Outfit.h"

#include "framework/lua/LuaInterface.h"

#include <gtest/gtest.h>

namespace {

class GameLuaValuesTest : public ::testing::Test
{
protected:
    void SetUp() override { g_lua.init(); }
    void TearDown() override { g_lua.closeLuaState(); }

    /// Leaves the value of the Lua expression on the stack.
    void push(const std::string& expression)
    {
        g_lua.loadBuffer("return " + expression, "@value");
        g_lua.safeCall(0, 1);
    }
};

TEST_F(GameLuaValuesTest, AnOutfitFromLuaIsACreatureOutfitWhoseColoursFollowItsIndexes)
{
    Outfit outfit;
    outfit.setCategory(ThingCategoryItem);
    push("{type = 130, head = 200, body = 94, mountFeet = 19}");
    ASSERT_TRUE(luavalue_cast(-1, outfit));
    EXPECT_EQ(outfit.getCategory(), ThingCategoryCreature);
    EXPECT_EQ(outfit.getId(), 130);
    // An index past the palette is kept as it came, with the colour of index 0.
    EXPECT_EQ(outfit.getHead(), 200);
    EXPECT_EQ(outfit.getHeadColor(), getOutfitColor(0));
    EXPECT_EQ(outfit.getBodyColor(), getOutfitColor(94));
    EXPECT_EQ(outfit.getMountFeetColor(), getOutfitColor(19));
    EXPECT_EQ(outfit.getLegsColor(), getOutfitColor(0));
}

TEST_F(GameLuaValuesTest, OnlyTablesReadAsPositionsOrOutfits)
{
    for (const char* value : {"nil", "7", "'x'"}) {
        push(value);
        Position position(1, 2, 3);
        Outfit outfit;
        EXPECT_FALSE(luavalue_cast(-1, position)) << value;
        EXPECT_EQ(position, Position(1, 2, 3)) << value;
        EXPECT_FALSE(luavalue_cast(-1, outfit)) << value;
        g_lua.pop();
    }
    // A position table read below other values on the stack.
    push("{x = 4, y = 5, z = 6}");
    g_lua.pushInteger(1);
    Position position;
    ASSERT_TRUE(luavalue_cast(-2, position));
    EXPECT_EQ(position, Position(4, 5, 6));
}

} // namespace

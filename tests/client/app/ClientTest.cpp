/*
 * Loads small data files from a temporary write directory through the client, then checks the
 * things, the sprites and the digests the game keeps. The fixture starts resources, Lua and client
 * in that order and takes them down in reverse, so the client ends while Lua is still open.
 */
#include "client/app/Client.h"
#include "client/game/Game.h"
#include "client/world/SpriteManager.h"
#include "client/world/ThingTypeManager.h"

#include "framework/lua/LuaInterface.h"
#include "framework/net/Protocol.h"
#include "framework/platform/Platform.h"
#include "framework/resources/ResourceManager.h"

#include "support/DatWriter.h"
#include "support/Files.h"
#include "support/SprWriter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

class ClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_resources.init(g_platform.getProgramFile(), "velmora");
        ASSERT_TRUE(g_resources.setWriteDir(m_temp.path().string()));
        // The game registers its Lua API first; it derives ProtocolGame from the framework's Protocol.
        g_lua.init();
        g_lua.registerClass<Protocol>();
        std::vector<std::string> args;
        Client::init(args);
    }
    void TearDown() override
    {
        Client::terminate();
        g_lua.closeLuaState();
        g_resources.terminate();
    }

    TempDir m_temp;
};

TEST_F(ClientTest, LoadsTheDataFilesAndRecordsTheirDigests)
{
    DatWriter dat;
    // The first item written gets id 100, and flag 5 is what the stackable check reads back.
    dat.item().flag(5).group({});
    writeFile(m_temp.path() / "Velmora.dat", dat.bytes());
    writeFile(m_temp.path() / "Velmora.spr", SprWriter().runs("").bytes());
    // Only the digest of this pack is checked here, so plain text serves as its content.
    writeFile(m_temp.path() / "Velmora.mod", "modules");

    Client::loadDataFiles();
    EXPECT_TRUE(g_things.isDatLoaded());
    EXPECT_TRUE(g_sprites.isLoaded());
    EXPECT_TRUE(g_things.getThingType(100, ThingCategoryItem)->isStackable());

    EXPECT_EQ(g_game.getDatHash(), g_resources.getFileHash("/Velmora.dat"));
    EXPECT_EQ(g_game.getSprHash(), g_resources.getFileHash("/Velmora.spr"));
    EXPECT_EQ(g_game.getModHash(), g_resources.getFileHash("/Velmora.mod"));
    EXPECT_EQ(g_game.getDatHash().size(), 32u);
    EXPECT_NE(g_game.getDatHash(), g_game.getSprHash());
    // A missing file has an empty digest.
    EXPECT_EQ(g_game.getBinHash(), "");

    Client::terminate();
    EXPECT_FALSE(g_sprites.isLoaded());
    EXPECT_TRUE(g_things.getThingTypes(ThingCategoryItem).empty());
    std::vector<std::string> args;
    // Started again so that TearDown has a running client to terminate.
    Client::init(args);
}

} // namespace

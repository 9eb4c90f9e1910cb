#pragma once

#include "GameLuaEvents.h"
#include "GameTestSupport.h"
#include "TestItems.h"

#include "client/world/Item.h"
#include "client/world/ThingTypeManager.h"

#include "framework/core/Logger.h"
#include "support/ServerMessage.h"

#include <gtest/gtest.h>

namespace gametest {

/// Server messages that carry items, parsed by a protocol of a game of its own, with the test item
/// types loaded and items visible to scripts.
class ItemMessagesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(loadTestItemTypes());
        g_lua.registerClass<Thing>();
        g_lua.registerClass<Item, Thing>();
        g_lua.bindClassMemberFunction<Thing>("getId", &Thing::getId);
    }

    void TearDown() override { g_things.terminate(); }

    void parse(const ServerMessage& message) { protocol->parseMessage(gametest::message(message.bytes())); }

    /// An inventory item with no extras.
    static ServerMessage& inventoryItem(ServerMessage& m, uint16_t id, uint32_t count = 1)
    {
        return m.u16(id).u32(count).u8(0).u8(0).u16(0).u8(0).u32(0);
    }

    /// How many lines logged since the test began hold the text.
    int logged(const std::string& text) const { return loggedSince(m_logStart, text); }

    GameLuaEvents lua;
    GameHarness harness;
    Game& game = harness.game;
    std::shared_ptr<CapturingProtocol> protocol = std::make_shared<CapturingProtocol>(harness.game);
    size_t m_logStart = g_logger.history().size();
};

} // namespace gametest

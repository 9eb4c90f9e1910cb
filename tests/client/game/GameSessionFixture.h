#pragma once

#include "GameLuaEvents.h"
#include "GameTestSupport.h"

#include "client/world/LocalPlayer.h"

#include "framework/net/Connection.h"
#include "framework/platform/Platform.h"
#include "support/GameTestServer.h"
#include "support/PumpUntil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>

namespace gametest {

using namespace std::chrono_literals;

/// The whole road against the test game server on 127.0.0.1: handshake, login packet, XTEA both
/// ways, the game's events, pings and the end of the connection.
class GameSessionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        game().setVersion(3, 14, 159);
        game().setDatHash("dat-digest");
        game().setSprHash("spr-digest");
        game().setBinHash("bin-digest");
        game().setModHash("mod-digest");
        g_platform.computeMachineId();
        // No ping leaves on its own unless a test asks for one.
        game().setPingDelay(1000000);
    }

    void TearDown() override
    {
        game().processDisconnect();
        // The server is stopped only once it has seen the connection end.
        server->waitForDisconnect(2s, pump);
        Connection::poll();
        Connection::terminate();
        Connection::setActivityClock({});
    }

    /// Times the connection's reads on the driven clock, so that a test lets silence pass by advancing it.
    void driveConnectionClock()
    {
        Connection::setActivityClock([this] { return harness.clock.clock().micros(); });
    }

    Game& game() { return harness.game; }

    /// Polls the network until the events seen so far end with `tail`, or the time is up.
    bool pumpUntilEvents(const std::string& tail, std::chrono::milliseconds limit = 5s)
    {
        return pumpUntil(
            [&] {
                Connection::poll();
                m_events += lua.events();
            },
            [&] {
                return m_events.size() >= tail.size() &&
                       m_events.compare(m_events.size() - tail.size(), tail.size(), tail) == 0;
            },
            limit);
    }

    /// The events seen since the last call.
    std::string takeEvents()
    {
        m_events += lua.events();
        return std::exchange(m_events, {});
    }

    std::optional<LoginPacket> loginAndWait()
    {
        game().loginWorld("acct5", "secret", "World", "127.0.0.1", server->port(), "Knight");
        return server->waitForLogin(5s, pump);
    }

    void enterGame()
    {
        server->send(ServerMessage().login(0x10000001, 100, true).enterGame());
        ASSERT_TRUE(pumpUntilEvents("onGameStart();"));
        EXPECT_EQ(takeEvents(), "onLogin();onEnterGame();onGameStart();");
    }

    GameLuaEvents lua;
    GameHarness harness;
    std::unique_ptr<GameTestServer> server = std::make_unique<GameTestServer>();
    GameTestServer::Pump pump = [] { Connection::poll(); };
    std::string m_events;
};

} // namespace gametest

/*
 * Runs websocket sessions of `m_http` against loopback servers and judges them by the events
 * raised, whose first argument is the session id as text. Each test starts its sessions, waits for
 * the closing events, settles, and then compares what was raised, so an extra or late event fails
 * it as well as a missing one. What a server received is checked separately from what the client
 * reported.
 */
#include "HttpFixture.h"

using Mode = LoopbackWebsocketServer::Mode;

namespace {

// Keeps the order of the events, so comparing the result with a list checks order and count
// together.
std::vector<std::string> eventNames(const std::vector<RaisedEvent>& events)
{
    std::vector<std::string> names;
    for (const RaisedEvent& event : events)
        names.push_back(event.name);
    return names;
}

} // namespace

TEST_F(HttpTest, WebsocketsEchoQueuedMessagesInOrderAndCloseOnRequest)
{
    for (const bool secure : {false, true}) {
        SCOPED_TRACE(secure ? "wss" : "ws");
        const std::optional<TlsIdentity> identity =
            secure ? std::optional<TlsIdentity>(certificates().localhost()) : std::nullopt;
        LoopbackWebsocketServer server(Mode::Echo, identity);
        // Empties the Lua event table, since the second pass compares the complete list and must
        // not see events of the first.
        g_lua.loadBuffer("events = {}", "reset");
        g_lua.safeCall(0, 0);

        const int id = m_http.ws(server.url("/chat"), 0);
        // The explicit length keeps the zero byte and what follows it; without it the string would
        // end after "t".
        const std::string binary("t\0wo", 4);
        // Sent before the handshake is done: they wait in the queue.
        m_http.wsSend(id, "one");
        m_http.wsSend(id, binary);
        const auto messages = waitFor("onWsMessage", 2);
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_EQ(messages[0].args, (std::vector<std::string>{std::to_string(id), "one"}));
        EXPECT_EQ(messages[1].args, (std::vector<std::string>{std::to_string(id), binary}));
        EXPECT_EQ(server.received(), (std::vector<std::string>{"one", binary}));

        m_http.wsClose(id);
        waitFor("onWsClose");
        // A send after the close must leave no trace: the event list still ends with onWsClose and
        // the server still holds two messages.
        m_http.wsSend(id, "after");
        settle();
        const auto all = events();
        EXPECT_EQ(eventNames(all), (std::vector<std::string>{"onWsOpen", "onWsMessage", "onWsMessage", "onWsClose"}));
        EXPECT_EQ(all.front().args, (std::vector<std::string>{std::to_string(id), ""}));
        EXPECT_EQ(all.back().args, (std::vector<std::string>{std::to_string(id), ""}));
        EXPECT_EQ(server.received().size(), 2u);
    }
}

TEST_F(HttpTest, WebsocketFailuresComeAsOneErrorThenTheClose)
{
    // `errorStart` is only a prefix, because the detail after it can vary.
    struct Case
    {
        const char* name;
        Mode mode;
        bool selfSigned;
        std::string errorStart;
    };
    // The order matters: the checks below derive the session id from the index and expect the
    // silent server first.
    const std::vector<Case> cases{
        {"silent", Mode::Silent, false, "timeout"},
        {"close frame", Mode::CloseFrame, false, "read error ("},
        {"refused upgrade", Mode::RefuseUpgrade, false, "handshake error ("},
        {"self-signed", Mode::Echo, true, "WSS handshake error ("},
    };

    // Kept outside the loop because the sessions are still running against these servers when it
    // ends.
    std::vector<std::unique_ptr<LoopbackWebsocketServer>> servers;
    for (const Case& c : cases) {
        servers.push_back(std::make_unique<LoopbackWebsocketServer>(
            c.mode, c.selfSigned ? std::optional<TlsIdentity>(certificates().selfSigned()) : std::nullopt));
        const int id = m_http.ws(servers.back()->url("/"), 1);
        // Messages sent do not keep a silent peer's session alive.
        if (c.mode == Mode::Silent)
            m_http.wsSend(id, "ping");
    }
    const int invalid = m_http.ws("ws://127.0.0.1", 1);

    // Five closes are awaited: one for each of the four cases and one for the invalid url.
    waitFor("onWsClose", cases.size() + 1);
    settle();
    for (size_t i = 0; i < cases.size(); ++i) {
        // Relies on ids counting up from 1 in call order: case 0 is session "1" and case 3 is
        // session "4".
        const std::string id = std::to_string(i + 1);
        // Sessions overlap, so their events may interleave and are sorted out by id. Opens are
        // dropped because only some cases get past the handshake.
        std::vector<RaisedEvent> own;
        for (const RaisedEvent& event : events())
            if (event.args.at(0) == id && event.name != "onWsOpen")
                own.push_back(event);
        // Stops the test on a mismatch, as the lines below index both events.
        ASSERT_EQ(eventNames(own), (std::vector<std::string>{"onWsError", "onWsClose"})) << cases[i].name;
        EXPECT_TRUE(own[0].args.at(1).starts_with(cases[i].errorStart)) << cases[i].name << ": " << own[0].args.at(1);
        EXPECT_EQ(own[1].args.at(1), "");
    }
    const auto errors = named("onWsError");
    // Searches all errors, since the position of this one among the other sessions' errors is not
    // fixed.
    EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [invalid](const RaisedEvent& event) {
        return event.args == std::vector<std::string>{std::to_string(invalid), "Invalid url (ws://127.0.0.1)"};
    }));
    // Shows that the ping did arrive, so the timeout struck a session that had sent data.
    EXPECT_EQ(servers[0]->received(), (std::vector<std::string>{"ping"}));
}

TEST_F(HttpTest, ClosingAConnectingWebsocketReportsOnlyTheClose)
{
    LoopbackWebsocketServer server(Mode::Echo);
    const int id = m_http.ws(server.url("/"), 0);
    // Called with no wait after ws, so the session is cancelled as early as a caller can.
    m_http.cancel(id);
    waitFor("onWsClose");
    settle();
    const auto all = events();
    // The close may win the race with the handshake or come right after the open.
    ASSERT_FALSE(all.empty());
    // Holds for both outcomes of the race, and also shows that nothing follows the close.
    EXPECT_EQ(all.back().name, "onWsClose");
    EXPECT_TRUE(named("onWsError").empty());
    EXPECT_EQ(named("onWsClose").size(), 1u);
}

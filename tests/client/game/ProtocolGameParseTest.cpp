#include "GameLuaEvents.h"
#include "GameTestSupport.h"

#include "framework/core/Logger.h"

#include <gtest/gtest.h>

using namespace gametest;

namespace {

class ProtocolGameParseTest : public testing::Test
{
protected:
    void TearDown() override
    {
        for (int opcode = 0; opcode < 65536; ++opcode)
            ProtocolGame::setLuaOpcode(uint16_t(opcode), false);
    }

    void parse(const std::string& hexBytes) { protocol->parseMessage(message(hex(hexBytes))); }

    /// The protocol-level lines logged since the test began.
    std::vector<std::string> protocolLines() const
    {
        std::vector<std::string> lines;
        const auto history = g_logger.history();
        for (size_t i = m_logStart; i < history.size(); ++i)
            if (history[i].level == Fw::LogProtocol)
                lines.push_back(history[i].line);
        return lines;
    }

    bool loggedSinceStart(const std::string& text) const
    {
        const auto history = g_logger.history();
        for (size_t i = m_logStart; i < history.size(); ++i)
            if (history[i].line.find(text) != std::string::npos)
                return true;
        return false;
    }

    /// The script's "onOpcode" on the protocol; `body` sees `opcode` and `msg`.
    void setOnOpcode(const std::string& body)
    {
        g_lua.registerClass<CapturingProtocol, ProtocolGame>();
        g_lua.pushObject(protocol);
        g_lua.setGlobal("protocol");
        lua.run("protocol.onOpcode = function(self, opcode, msg) " + body + " end");
    }

    GameLuaEvents lua;
    GameHarness harness;
    std::shared_ptr<CapturingProtocol> protocol = std::make_shared<CapturingProtocol>(harness.game);
    size_t m_logStart = g_logger.history().size();
};

std::string endsWith(const std::string& line, const std::string& tail)
{
    return line.size() >= tail.size() ? line.substr(line.size() - tail.size()) : line;
}

} // namespace

TEST_F(ProtocolGameParseTest, RecordsOfOneMessageRunInOrder)
{
    // ping, login message "hi", ping back
    parse("1D 00  13 00 02 00 68 69  1E 00");
    EXPECT_EQ(lua.events(), "onPing();onLoginMessage(hi);onPingBack(-1);");
    EXPECT_TRUE(protocolLines().empty());
}

TEST_F(ProtocolGameParseTest, LoginSequenceRecordsReachTheGame)
{
    parse("0A 00"                                  // pending game
          "14 00 03 00 62 61 64"                   // login error "bad"
          "15 00 01 00 61"                         // login advice "a"
          "17 00 01 00 00 10 64 00 01 07 08 00 00" // login: id, beat 100, bugs, two bytes, empty string
          "28 00 03 04");                          // death
    EXPECT_EQ(lua.events(), "onPendingGame();onLoginError(bad);onLoginAdvice(a);onLogin();onDeath(3,4);");
    EXPECT_EQ(harness.game.getServerBeat(), 100);
    EXPECT_TRUE(harness.game.canReportBugs());
    EXPECT_TRUE(harness.game.isDead());
    EXPECT_TRUE(protocolLines().empty());
}

TEST_F(ProtocolGameParseTest, AStructuralErrorLogsOneLineAndDropsTheRestOfTheMessage)
{
    struct Case
    {
        const char* bytes;
        const char* line;
    };
    const std::vector<Case> cases = {
        {"0B 00 01 02 03", "(3 bytes unread, last opcode is 11, prev opcode is -1): unhandled opcode 11"},
        {"00 00", "(0 bytes unread, last opcode is 0, prev opcode is -1): unhandled opcode 0"},
        {"1D 00 FE 00 1D 00", "(2 bytes unread, last opcode is 254, prev opcode is 29): unhandled opcode 254"},
        {"1D 00 FF FF", "(0 bytes unread, last opcode is 65535, prev opcode is 29): unhandled opcode 65535"},
        // A single byte after the last record fails the next opcode read.
        {"1D 00 07", "(1 bytes unread, last opcode is 29, prev opcode is 29): InputMessage eof reached"},
        // A string that runs past the end of the message.
        {"13 00 09 00 61", "(1 bytes unread, last opcode is 19, prev opcode is -1): InputMessage eof reached"},
    };
    for (const Case& c : cases) {
        m_logStart = g_logger.history().size();
        parse(c.bytes);
        const auto lines = protocolLines();
        ASSERT_EQ(lines.size(), 1u) << c.bytes;
        EXPECT_NE(lines[0].find("ProtocolGame parse message exception "), std::string::npos) << lines[0];
        const std::string tail = c.line;
        EXPECT_EQ(endsWith(lines[0], tail), tail) << c.bytes;
    }
    // Records before the failure stay applied; nothing after it runs.
    EXPECT_EQ(lua.events(), "onPing();onPing();onPing();");
}

TEST_F(ProtocolGameParseTest, GameStartsOnceThoughTheServerEntersTwice)
{
    parse("0F 00");
    EXPECT_EQ(lua.events(), "onEnterGame();onGameStart();");
    EXPECT_TRUE(protocol->isGameInitialized());
    EXPECT_TRUE(harness.game.isOnline());
    parse("0F 00");
    EXPECT_EQ(lua.events(), "onEnterGame();");
}

TEST_F(ProtocolGameParseTest, ChallengeInPlaybackSendsNothing)
{
    protocol->setPlaybackMode(true);
    parse("1F 00 01 02 03 04 05");
    EXPECT_TRUE(protocol->sent.empty());
    EXPECT_TRUE(protocolLines().empty());
}

TEST_F(ProtocolGameParseTest, ScriptsClaimOnlyTheOpcodesTheyRegistered)
{
    setOnOpcode("claimed = (claimed or '') .. opcode .. ';' return true");
    ProtocolGame::setLuaOpcode(0x1E, true);
    parse("1D 00 1E 00");
    EXPECT_EQ(lua.events(), "onPing();");
    g_lua.getGlobal("claimed");
    EXPECT_EQ(g_lua.toString(), "30;");
    g_lua.pop();

    ProtocolGame::setLuaOpcode(0x1E, false);
    parse("1E 00");
    EXPECT_EQ(lua.events(), "onPingBack(-1);");
}

TEST_F(ProtocolGameParseTest, AClaimContinuesBehindWhatTheScriptRead)
{
    ProtocolGame::setLuaOpcode(0x13, true);

    // Read and claimed: the built-in handler never sees the record; the next one is read behind it.
    setOnOpcode("text = msg:getString() return true");
    parse("13 00 02 00 68 69 1D 00");
    EXPECT_EQ(lua.events(), "onPing();");

    // Claimed without reading: the record's first field bytes are taken as the next opcode (0x0002).
    m_logStart = g_logger.history().size();
    setOnOpcode("return true");
    parse("13 00 02 00 68 69");
    ASSERT_EQ(protocolLines().size(), 1u);
    EXPECT_NE(protocolLines()[0].find("last opcode is 2, prev opcode is -1): unhandled opcode 2"), std::string::npos);
    EXPECT_EQ(lua.events(), "");
}

TEST_F(ProtocolGameParseTest, AnAnswerThatIsNotTrueLeavesNoTrace)
{
    ProtocolGame::setLuaOpcode(0x13, true);
    struct Case
    {
        const char* body;
        const char* events;
    };
    const std::vector<Case> cases = {
        // Read some fields and declined: the built-in handler reads the record from its first field.
        {"msg:getU16() return false", "onLoginMessage(hi);onPing();"},
        {"msg:getU8()", "onLoginMessage(hi);onPing();"},
        {"return nil", "onLoginMessage(hi);onPing();"},
        // Several answers: the last decides.
        {"return true, false", "onLoginMessage(hi);onPing();"},
        {"msg:getString() return false, 0", "onPing();"},
        // Lua truth: 0 claims.
        {"msg:getString() return 0", "onPing();"},
    };
    for (const Case& c : cases) {
        setOnOpcode(c.body);
        parse("13 00 02 00 68 69 1D 00");
        EXPECT_EQ(lua.events(), c.events) << c.body;
    }
}

TEST_F(ProtocolGameParseTest, AFailingScriptIsReportedOnceAndTheBuiltInHandlerRuns)
{
    ProtocolGame::setLuaOpcode(0x13, true);
    setOnOpcode("msg:getU8() error('script broke')");
    parse("13 00 02 00 68 69");
    EXPECT_EQ(lua.events(), "onLoginMessage(hi);");
    EXPECT_TRUE(loggedSinceStart("script broke"));
    EXPECT_TRUE(protocolLines().empty());
}

TEST_F(ProtocolGameParseTest, TheOpcodeSetCoversEverySixteenBitOpcode)
{
    for (const uint16_t opcode : {0, 63, 64, 1000, 65535}) {
        EXPECT_FALSE(ProtocolGame::isLuaOpcode(opcode));
        ProtocolGame::setLuaOpcode(opcode, true);
        EXPECT_TRUE(ProtocolGame::isLuaOpcode(opcode));
    }
    ProtocolGame::setLuaOpcode(64, false);
    EXPECT_FALSE(ProtocolGame::isLuaOpcode(64));
    EXPECT_TRUE(ProtocolGame::isLuaOpcode(63));
    EXPECT_TRUE(ProtocolGame::isLuaOpcode(65535));
}

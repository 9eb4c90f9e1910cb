/*
 * Pins down the bytes that the client's requests put on the wire. A table pairs a send call with
 * the body it should produce, and one test runs the rows in turn on a protocol that keeps its
 * outgoing messages in a list, then compares the two. A second test covers the longest chat text
 * and the refusal of a longer one. Bodies start with a two-byte opcode, low byte first, and the
 * fields follow without padding.
 */
#include "GameTestSupport.h"

#include "client/common/Position.h"
#include "client/world/Outfit.h"

#include "framework/core/Logger.h"

#include <gtest/gtest.h>

#include <functional>

using namespace gametest;

namespace {

// The two bytes of x and of y differ, so a wrong byte order or an exchange of x and y changes the
// result. The second position shares no byte with the first, so a mix-up of source and destination
// shows as well.
const Position kFrom(0x1234, 0x5678, 7);
const Position kTo(0x0102, 0x0304, 5);
// kFrom and kTo as the wire has them: u16 x, u16 y, u8 z.
const std::string kFromBytes = "34 12 78 56 07";
const std::string kToBytes = "02 01 04 03 05";

/// Every field of the outfit request set to a value of its own.
Outfit distinctOutfit()
{
    // On the wire these values use the bytes 0x01 to 0x1A once each: the id 0x0102 goes out as 02
    // 01, the head as 03, and so on up to the wings, 0x191A, as 1A 19. A lost, repeated or
    // exchanged field therefore shows in the change outfit row. A new field needs a byte value
    // that isn't taken yet.
    Outfit outfit;
    outfit.setId(0x0102);
    outfit.setHead(3);
    outfit.setBody(4);
    outfit.setLegs(5);
    outfit.setFeet(6);
    outfit.setAddons(7);
    outfit.setHeadEffect(8);
    outfit.setBodyEffect(9);
    outfit.setLegsEffect(10);
    outfit.setFeetEffect(11);
    // A two-byte field takes two values of the run: 0x0C0D follows 11 and goes out as 0D 0C, so
    // the next field continues with 14.
    outfit.setMount(0x0C0D);
    outfit.setMountHead(14);
    outfit.setMountBody(15);
    outfit.setMountLegs(16);
    outfit.setMountFeet(17);
    outfit.setMountHeadEffect(18);
    outfit.setMountBodyEffect(19);
    outfit.setMountLegsEffect(20);
    outfit.setMountFeetEffect(21);
    outfit.setCompanion(0x1617);
    outfit.setFootprint(24);
    outfit.setWings(0x191A);
    return outfit;
}

// One row of the table: a call and the single message, or the silence, that it must lead to.
struct RequestCase
{
    // Printed when a check fails, since the same assertions serve the whole table.
    const char* name;
    // The protocol is an argument, so a row holds no reference to the fixture and gets its
    // protocol when the row runs.
    std::function<void(ProtocolGame&)> send;
    // Written as hex pairs parted by spaces. An empty text means that the call must send nothing.
    std::string bytes; ///< the body: opcode and fields
};

class ProtocolGameSendTest : public testing::Test
{
protected:
    // Stays above protocol, which is built from harness.game. Members are built in this order and
    // destroyed in reverse, so the game is there for as long as the fixture holds the protocol.
    GameHarness harness;
    // Adds one string to sent for a message that goes out, which lets the tests check both the
    // number of messages and their bytes.
    std::shared_ptr<CapturingProtocol> protocol = std::make_shared<CapturingProtocol>(harness.game);
};

} // namespace

TEST_F(ProtocolGameSendTest, EveryRequestWritesItsOpcodeAndFieldsInOrder)
{
    // The eight bytes by which item requests name a thing; the rows that use it spell out just
    // what follows them.
    const std::string thing = kFromBytes + " 22 11 03"; // kFrom, thing id 0x1122, stack position 3
    // For some methods the first argument changes the layout, so they have several rows. sendTalk
    // writes a receiver for mode 5, a channel id for modes 7, 8 and 14, where the receiver is
    // dropped, and the text alone for mode 1. sendSpectate adds the name for 0, nothing for 1 and
    // the flag for 2. sendReportBug adds the position for category 0 but not for 1. Strings carry
    // a two-byte length, so "Bo" is 02 00 42 6F. An invalid direction, a diagonal turn and an
    // empty talk send nothing.
    const std::vector<RequestCase> cases = {
        {"logout", [](ProtocolGame& p) { p.sendLogout(); }, "14 00"},
        {"ping", [](ProtocolGame& p) { p.sendPing(); }, "1D 00"},
        {"ping back", [](ProtocolGame& p) { p.sendPingBack(); }, "1E 00"},
        {"request info", [](ProtocolGame& p) { p.sendRequestInfo(0x01020304, 9); }, "33 00 04 03 02 01 09"},
        {"hardware information", [](ProtocolGame& p) { p.sendHardwareInformation("a", "bc", "", "d", 4, 8); },
         "38 00 01 00 61 02 00 62 63 00 00 01 00 64 04 08"},
        {"map refresh", [](ProtocolGame& p) { p.sendMapRefreshRequest(); }, "49 00"},
        {"auto walk north, east",
         [](ProtocolGame& p) {
             // After the target come the flag, the number of steps and the steps: 01, 02, then 03
             // for north and 01 for east. Step codes are not direction numbers, as north is
             // direction 0.
             p.sendAutoWalk(kTo, true, {Qvc::North, Qvc::East});
         },
         "64 00 " + kToBytes + " 01 02 03 01"},
        {"auto walk, every step code and an invalid direction",
         [](ProtocolGame& p) {
             // The directions are listed so that their codes come out as 1 to 8: east is 1 and the
             // others follow counter-clockwise, ending with south-east at 8. The invalid direction
             // 8 still counts among the nine steps and is written as 00.
             p.sendAutoWalk(kTo, false, {1, 4, 0, 7, 3, 6, 2, 5, 8});
         },
         "64 00 " + kToBytes + " 00 09 01 02 03 04 05 06 07 08 00"},
        {"walk north", [](ProtocolGame& p) { p.sendWalkDir0(); }, "65 00"},
        {"walk east", [](ProtocolGame& p) { p.sendWalkDir1(); }, "66 00"},
        {"walk south", [](ProtocolGame& p) { p.sendWalkDir2(); }, "67 00"},
        {"walk west", [](ProtocolGame& p) { p.sendWalkDir3(); }, "68 00"},
        {"walk north-east", [](ProtocolGame& p) { p.sendWalkDir4(); }, "6A 00"},
        {"walk south-east", [](ProtocolGame& p) { p.sendWalkDir5(); }, "6B 00"},
        {"walk south-west", [](ProtocolGame& p) { p.sendWalkDir6(); }, "6C 00"},
        {"walk north-west", [](ProtocolGame& p) { p.sendWalkDir7(); }, "6D 00"},
        {"walk in no direction", [](ProtocolGame& p) { p.sendWalk(Qvc::InvalidDirection); }, ""},
        {"stop", [](ProtocolGame& p) { p.sendStop(); }, "69 00"},
        {"turn north", [](ProtocolGame& p) { p.sendTurnDir0(); }, "6F 00"},
        {"turn east", [](ProtocolGame& p) { p.sendTurnDir1(); }, "70 00"},
        {"turn south", [](ProtocolGame& p) { p.sendTurnDir2(); }, "71 00"},
        {"turn west", [](ProtocolGame& p) { p.sendTurnDir3(); }, "72 00"},
        {"turn north-east", [](ProtocolGame& p) { p.sendTurn(Qvc::NorthEast); }, ""},
        {"equip item", [](ProtocolGame& p) { p.sendEquipItem(0x0BB8, 5); }, "77 00 B8 0B 05"},
        {"move", [](ProtocolGame& p) { p.sendMove(kFrom, 0x1122, 3, kTo, 0x0A0B0C0D); },
         "78 00 " + thing + " " + kToBytes + " 0D 0C 0B 0A"},
        {"buy item", [](ProtocolGame& p) { p.sendBuyItem(0x0BB8, 2, 100, true, false); },
         "7A 00 B8 0B 02 00 00 00 64 00 00 00 01 00"},
        {"sell item", [](ProtocolGame& p) { p.sendSellItem(0x0BB8, 3, 0x0102, true); },
         "7B 00 B8 0B 03 00 00 00 02 01 01"},
        {"close NPC trade", [](ProtocolGame& p) { p.sendCloseNpcTrade(); }, "7C 00"},
        {"request trade", [](ProtocolGame& p) { p.sendRequestTrade(kFrom, 0x1122, 3, 0x10000001); },
         "7D 00 " + thing + " 01 00 00 10"},
        {"inspect trade", [](ProtocolGame& p) { p.sendInspectTrade(1, 4); }, "7E 00 01 04"},
        {"accept trade", [](ProtocolGame& p) { p.sendAcceptTrade(); }, "7F 00"},
        {"reject trade", [](ProtocolGame& p) { p.sendRejectTrade(); }, "80 00"},
        {"use item", [](ProtocolGame& p) { p.sendUseItem(kFrom, 0x1122, 3, 2, 9); }, "82 00 " + thing + " 02 09"},
        {"use item with", [](ProtocolGame& p) { p.sendUseItemWith(kFrom, 0x1122, 3, kTo, 0x3344, 1); },
         "83 00 " + thing + " " + kToBytes + " 44 33 01"},
        {"use on creature", [](ProtocolGame& p) { p.sendUseOnCreature(kFrom, 0x1122, 3, 0x10000001); },
         "84 00 " + thing + " 01 00 00 10"},
        {"rotate", [](ProtocolGame& p) { p.sendRotate(kFrom, 0x1122, 3); }, "85 00 " + thing},
        {"close container", [](ProtocolGame& p) { p.sendClose(6); }, "87 00 06"},
        {"open parent container", [](ProtocolGame& p) { p.sendOpenParentContainer(6); }, "88 00 06"},
        {"edit text", [](ProtocolGame& p) { p.sendEditText(0x01020304, "hi"); }, "89 00 04 03 02 01 02 00 68 69"},
        {"edit list", [](ProtocolGame& p) { p.sendEditList(7, 0x01020304, "x"); }, "8A 00 07 04 03 02 01 01 00 78"},
        {"look", [](ProtocolGame& p) { p.sendLook(kFrom, 0x1122, 3); }, "8C 00 " + thing},
        {"look at creature", [](ProtocolGame& p) { p.sendLookCreature(0x10000001); }, "8D 00 01 00 00 10"},
        {"talk, plain speech", [](ProtocolGame& p) { p.sendTalk(1, 0, "", "hi"); }, "96 00 01 02 00 68 69"},
        {"talk, private to a receiver", [](ProtocolGame& p) { p.sendTalk(5, 9, "Bo", "hi"); },
         "96 00 05 02 00 42 6F 02 00 68 69"},
        {"talk in channel mode 7", [](ProtocolGame& p) { p.sendTalk(7, 0x0102, "Bo", "hi"); },
         "96 00 07 02 01 02 00 68 69"},
        {"talk in channel mode 8", [](ProtocolGame& p) { p.sendTalk(8, 0x0102, "", "hi"); },
         "96 00 08 02 01 02 00 68 69"},
        {"talk in channel mode 14", [](ProtocolGame& p) { p.sendTalk(14, 0x0102, "", "hi"); },
         "96 00 0E 02 01 02 00 68 69"},
        {"talk, empty", [](ProtocolGame& p) { p.sendTalk(1, 0, "", ""); }, ""},
        {"request channels", [](ProtocolGame& p) { p.sendRequestChannels(); }, "97 00"},
        {"join channel", [](ProtocolGame& p) { p.sendJoinChannel(0x0102); }, "98 00 02 01"},
        {"leave channel", [](ProtocolGame& p) { p.sendLeaveChannel(0x0102); }, "99 00 02 01"},
        {"open private channel", [](ProtocolGame& p) { p.sendOpenPrivateChannel("Bo"); }, "9A 00 02 00 42 6F"},
        {"close NPC channel", [](ProtocolGame& p) { p.sendCloseNpcChannel(); }, "9E 00"},
        {"fight modes", [](ProtocolGame& p) { p.sendChangeFightModes(1, false, 3); }, "A0 00 01 00 03"},
        {"attack", [](ProtocolGame& p) { p.sendAttack(0x10000001, 0x10000002); }, "A1 00 01 00 00 10 02 00 00 10"},
        {"follow", [](ProtocolGame& p) { p.sendFollow(0, 0x10000002); }, "A2 00 00 00 00 00 02 00 00 10"},
        {"party invite", [](ProtocolGame& p) { p.sendPartyInvite(0x10000001); }, "A3 00 01 00 00 10"},
        {"party join", [](ProtocolGame& p) { p.sendPartyJoin(0x10000001); }, "A4 00 01 00 00 10"},
        {"party revoke", [](ProtocolGame& p) { p.sendPartyRevokeInvitation(0x10000001); }, "A5 00 01 00 00 10"},
        {"party pass leadership", [](ProtocolGame& p) { p.sendPartyPassLeadership(0x10000001); }, "A6 00 01 00 00 10"},
        {"party leave", [](ProtocolGame& p) { p.sendPartyLeave(); }, "A7 00"},
        {"party share experience", [](ProtocolGame& p) { p.sendPartyShareExperience(true); }, "A8 00 01"},
        {"spectate a player", [](ProtocolGame& p) { p.sendSpectate(0, "Bo", true); }, "A9 00 00 02 00 42 6F"},
        {"stop spectating", [](ProtocolGame& p) { p.sendSpectate(1, "Bo", true); }, "A9 00 01"},
        {"allow spectators", [](ProtocolGame& p) { p.sendSpectate(2, "Bo", true); }, "A9 00 02 01"},
        {"open own channel", [](ProtocolGame& p) { p.sendOpenOwnChannel(); }, "AA 00"},
        {"invite to own channel", [](ProtocolGame& p) { p.sendInviteToOwnChannel("Bo"); }, "AB 00 02 00 42 6F"},
        {"exclude from own channel", [](ProtocolGame& p) { p.sendExcludeFromOwnChannel("Bo"); }, "AC 00 02 00 42 6F"},
        {"cancel attack and follow", [](ProtocolGame& p) { p.sendCancelAttackAndFollow(); }, "BE 00"},
        {"refresh container", [](ProtocolGame& p) { p.sendRefreshContainer(6); }, "CA 00 06"},
        {"browse field", [](ProtocolGame& p) { p.sendBrowseField(kTo); }, "CB 00 " + kToBytes},
        {"seek in container", [](ProtocolGame& p) { p.sendSeekInContainer(6, 0x0102); }, "CC 00 06 02 01"},
        {"request outfit", [](ProtocolGame& p) { p.sendRequestOutfit(); }, "D2 00"},
        {"change outfit", [](ProtocolGame& p) { p.sendChangeOutfit(distinctOutfit()); },
         "D3 00 02 01 03 04 05 06 07 08 09 0A 0B 0D 0C 0E 0F 10 11 12 13 14 15 17 16 18 1A 19"},
        {"add VIP", [](ProtocolGame& p) { p.sendAddVip("Bo"); }, "DC 00 02 00 42 6F"},
        {"remove VIP", [](ProtocolGame& p) { p.sendRemoveVip(0x10000001); }, "DD 00 01 00 00 10"},
        {"edit VIP", [](ProtocolGame& p) { p.sendEditVip(0x10000001, "x", 3, true, 200); },
         "DE 00 01 00 00 10 01 00 78 03 00 00 00 01 C8"},
        {"bug report with its position", [](ProtocolGame& p) { p.sendReportBug(0, "x", kTo); },
         "E6 00 00 01 00 78 " + kToBytes},
        {"bug report of another category", [](ProtocolGame& p) { p.sendReportBug(1, "x", kTo); }, "E6 00 01 01 00 78"},
        {"debug report", [](ProtocolGame& p) { p.sendDebugReport("a", "b", "", "c"); },
         "E8 00 01 00 61 01 00 62 00 00 01 00 63"},
        {"request quest log", [](ProtocolGame& p) { p.sendRequestQuestLog(); }, "F0 00"},
        {"request quest line", [](ProtocolGame& p) { p.sendRequestQuestLine(0x0102); }, "F1 00 02 01"},
        {"recording signature", [](ProtocolGame& p) { p.sendRecordingSignatureRequest(); }, "F2 00"},
        {"request item info", [](ProtocolGame& p) { p.sendRequestItemInfo(2, 0x0BB8, 1); }, "F3 00 02 B8 0B 01"},
    };

    for (const RequestCase& request : cases) {
        // Without this the size check below would also count the messages of earlier rows.
        protocol->sent.clear();
        request.send(*protocol);
        const std::string expected = hex(request.bytes);
        // Rows that expect silence end here, because they have no sent[0] to compare.
        if (expected.empty()) {
            EXPECT_TRUE(protocol->sent.empty()) << request.name;
            continue;
        }
        // Fatal, because the next line reads sent[0]. A failure also ends the loop, so later rows
        // are not run.
        ASSERT_EQ(protocol->sent.size(), 1u) << request.name;
        // Both sides are compared as hex text, so a failure prints readable bytes.
        EXPECT_EQ(toHex(protocol->sent[0]), toHex(expected)) << request.name;
    }
}

TEST_F(ProtocolGameSendTest, TalkTakes255BytesAndRefusesLongerWithALogLine)
{
    protocol->sendTalk(1, 0, "", std::string(255, 'a'));
    ASSERT_EQ(protocol->sent.size(), 1u);
    // Opcode, mode, text length and text: 2 + 1 + 2 + 255 = 260 bytes. The length field is two
    // bytes wide, so the limit of 255 does not come from its width.
    EXPECT_EQ(protocol->sent[0].size(), 2u + 1u + 2u + 255u);

    // The logger is shared and may already hold lines. This size is the index at which the next
    // line will land.
    const size_t logged = g_logger.history().size();
    protocol->sendTalk(1, 0, "", std::string(256, 'a'));
    // Still the message of the first call: a text of 256 bytes is dropped whole, not cut to 255
    // and sent.
    EXPECT_EQ(protocol->sent.size(), 1u);
    const auto history = g_logger.history();
    // Fatal, because history[logged] exists only if the refusal added a line.
    ASSERT_GT(history.size(), logged);
    EXPECT_NE(history[logged].line.find("message too large"), std::string::npos);
}

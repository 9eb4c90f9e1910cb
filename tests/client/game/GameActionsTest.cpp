/*
 * Checks what the client sends when the game's actions are called, by comparing the request a test
 * server decodes with an expected text. The fixture logs in, enters a game and builds a small
 * scene: a creature and an item on one square, and an open container with three items. The tests
 * mostly pass tables of cases to expectRequests, which runs them in order in one session, so a
 * case sees the state that the cases above it left behind. Where one call makes two requests, or
 * where events and getters matter too, a test reads the server and the event record directly.
 */
#include "GameSessionFixture.h"
#include "TestItems.h"

#include "client/game/Container.h"
#include "client/world/Creature.h"
#include "client/world/Item.h"
#include "client/world/Outfit.h"
#include "client/world/ThingTypeManager.h"

#include "framework/core/Logger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

using namespace gametest;
using namespace std::chrono_literals;

namespace {

// One row of a table. Rows are not independent: "chase again" sends nothing just because the row
// above it has already set the same mode.
struct ActionCase
{
    // Shown when the row fails, which is how a failure in a long table is traced to its action.
    const char* what;
    // Runs when the row is reached, not when the table is built, so a lambda that captures by
    // reference sees the state at that moment.
    std::function<void()> act;
    /// The request the server decodes; empty when the action must send nothing.
    std::string request;
};

/// Actions of the game against the test server: each one and the exact request it makes.
class GameActionsTest : public GameSessionTest
{
protected:
    // The order matters: the item types are loaded before items get their ids, and the game is
    // entered before the map and the container are filled.
    void SetUp() override
    {
        GameSessionTest::SetUp();
        ASSERT_TRUE(loadTestItemTypes());
        g_lua.registerClass<Thing>();
        g_lua.registerClass<Item, Thing>();
        g_lua.registerClass<Creature, Thing>();
        g_lua.registerClass<Container>();
        ASSERT_TRUE(loginAndWait());
        enterGame();
        // Taken off the server's queue here; otherwise the first case of a test would read this
        // request in place of its own.
        ASSERT_TRUE(server->nextRequest(0xA0, 5s, pump)); // the fight modes of the game start

        bag = Item::create(100);
        coins = Item::create(101);
        flask = Item::create(102);
        // The object was made with the fixture, before the item types were loaded, so it gets its
        // id here.
        ground->setId(100);
        placeOnMap(ground, here);
        // 0x40000010 is 1073741840 in the expected requests, and its low 16 bits are 16.
        monster->setId(0x40000010);
        // Being placed first gives the creature stack position 0 and leaves 1 for the item, hence
        // the endings "16, 0" and "100, 1" in the expected looks.
        placeOnMap(monster, here); // before the plain item on the square
        game().processOpenContainer(2, Item::create(100), "bag", 8, false, false, false, false, {bag, coins, flask},
                                    false, false, 3, 0);
        bagWindow = game().getContainer(2);
        // Counts that differ from each other show which item a request was built from: buying with
        // the coins sends 25, selling with the flask sends 2.
        coins->setCount(25);
        flask->setCount(2);
    }

    // The item types are global, so they are dropped here rather than left for the next test.
    void TearDown() override
    {
        g_things.terminate();
        GameSessionTest::TearDown();
    }

    /// Runs each case and checks what the server receives; a case that must send nothing is followed
    /// by a debug report, which must then be the next request.
    void expectRequests(const std::vector<ActionCase>& cases)
    {
        // One request is read per row, so a row that sent two would make the next row fail with
        // the surplus one.
        for (const ActionCase& c : cases) {
            c.act();
            // Requests arrive in the order they were sent, so anything the action did send would
            // be read before this report. That proves silence without waiting for a timeout.
            if (c.request.empty())
                game().debugReport("nothing", "before", "this", "");
            const auto request = server->nextRequest(2s, pump);
            // A failed ASSERT leaves this function, not the test: the remaining rows are skipped,
            // but the test goes on after its call.
            ASSERT_TRUE(request) << c.what;
            EXPECT_EQ(describeRequest(*request),
                      c.request.empty() ? R"(sendDebugReport("nothing", "before", "this", ""))" : c.request)
                << c.what;
        }
    }

    // The square that holds both the creature and the item.
    Position here{100, 100, 7};
    ItemPtr ground = std::make_shared<Item>();
    CreaturePtr monster = std::make_shared<Creature>();
    // These three fill slots 0, 1 and 2 of container 2. An item in a container is addressed as
    // (65535, 0x40 | container id, slot), so the coins are at (65535,66,1).
    ItemPtr bag;
    ItemPtr coins;
    ItemPtr flask;
    ContainerPtr bagWindow;
};

// Covers actions that turn into one request each, along with the inputs that must be refused
// silently: a null creature or container, an empty name, and a VIP id that is not in the list.
TEST_F(GameActionsTest, EachActionSendsItsRequest)
{
    // Left at its defaults, which go out as 128 followed by zeros.
    Outfit outfit;
    // Arguments do not always leave in the order they are given: editList(7, 2, "x") is sent as
    // (2, 7, "x"). Calls that take an item send its id and count, so buying with the coins gives
    // 101 and 25. The hardware row builds its text from the processor name of the machine running
    // the test, cut to 256 characters.
    expectRequests({
        {"acceptTrade", [&] { game().acceptTrade(); }, "sendAcceptTrade()"},
        {"rejectTrade", [&] { game().rejectTrade(); }, "sendRejectTrade()"},
        {"inspectTrade", [&] { game().inspectTrade(true, 4); }, "sendInspectTrade(1, 4)"},
        {"requestTrade", [&] { game().requestTrade(bag, monster); },
         "sendRequestTrade((65535,66,0), 100, 0, 1073741840)"},
        {"requestTrade without creature", [&] { game().requestTrade(bag, nullptr); }, ""},
        {"buyItem", [&] { game().buyItem(coins, 5, true, false); }, "sendBuyItem(101, 25, 5, 1, 0)"},
        {"sellItem", [&] { game().sellItem(flask, 3, true); }, "sendSellItem(102, 2, 3, 1)"},
        {"closeNpcTrade", [&] { game().closeNpcTrade(); }, "sendCloseNpcTrade()"},
        {"browseField", [&] { game().browseField(here); }, "sendBrowseField((100,100,7))"},
        {"requestOutfit", [&] { game().requestOutfit(); }, "sendRequestOutfit()"},
        {"close", [&] { game().close(bagWindow); }, "sendClose(2)"},
        {"close without container", [&] { game().close(nullptr); }, ""},
        {"openParent", [&] { game().openParent(bagWindow); }, "sendOpenParentContainer(2)"},
        {"refreshContainer", [&] { game().refreshContainer(bagWindow); }, "sendRefreshContainer(2)"},
        {"seekInContainer", [&] { game().seekInContainer(2, 300); }, "sendSeekInContainer(2, 300)"},
        {"equipItem", [&] { game().equipItem(coins); }, "sendEquipItem(101, 25)"},
        {"equipItemId", [&] { game().equipItemId(100, 3); }, "sendEquipItem(100, 3)"},
        {"rotate", [&] { game().rotate(ground); }, "sendRotate((100,100,7), 100, 1)"},
        {"editText", [&] { game().editText(7, "hi"); }, R"(sendEditText(7, "hi"))"},
        {"editList", [&] { game().editList(7, 2, "x"); }, R"(sendEditList(2, 7, "x"))"},
        {"reportBug", [&] { game().reportBug(0, "bug", here); }, R"(sendReportBug(0, "bug", (100,100,7)))"},
        {"requestInfo", [&] { game().requestInfo(70000, 9); }, "sendRequestInfo(70000, 9)"},
        {"requestItemInfo", [&] { game().requestItemInfo(flask, 4); }, "sendRequestItemInfo(2, 102, 4)"},
        {"requestQuestLog", [&] { game().requestQuestLog(); }, "sendRequestQuestLog()"},
        {"requestQuestLine", [&] { game().requestQuestLine(12); }, "sendRequestQuestLine(12)"},
        {"partyInvite", [&] { game().partyInvite(5); }, "sendPartyInvite(5)"},
        {"partyJoin", [&] { game().partyJoin(5); }, "sendPartyJoin(5)"},
        {"partyRevokeInvitation", [&] { game().partyRevokeInvitation(5); }, "sendPartyRevokeInvitation(5)"},
        {"partyPassLeadership", [&] { game().partyPassLeadership(5); }, "sendPartyPassLeadership(5)"},
        {"partyLeave", [&] { game().partyLeave(); }, "sendPartyLeave()"},
        {"partyShareExperience", [&] { game().partyShareExperience(true); }, "sendPartyShareExperience(1)"},
        {"closeNpcChannel", [&] { game().closeNpcChannel(); }, "sendCloseNpcChannel()"},
        {"requestChannels", [&] { game().requestChannels(); }, "sendRequestChannels()"},
        {"joinChannel", [&] { game().joinChannel(9); }, "sendJoinChannel(9)"},
        {"leaveChannel", [&] { game().leaveChannel(9); }, "sendLeaveChannel(9)"},
        {"openOwnChannel", [&] { game().openOwnChannel(); }, "sendOpenOwnChannel()"},
        {"openPrivateChannel", [&] { game().openPrivateChannel("Bob"); }, R"(sendOpenPrivateChannel("Bob"))"},
        {"openPrivateChannel empty", [&] { game().openPrivateChannel(""); }, ""},
        {"inviteToOwnChannel", [&] { game().inviteToOwnChannel("Bob"); }, R"(sendInviteToOwnChannel("Bob"))"},
        {"excludeFromOwnChannel", [&] { game().excludeFromOwnChannel("Bob"); }, R"(sendExcludeFromOwnChannel("Bob"))"},
        {"addVip", [&] { game().addVip("Bob"); }, R"(sendAddVip("Bob"))"},
        {"removeVip of an unknown id", [&] { game().removeVip(42); }, ""},
        {"editVip of an unknown id", [&] { game().editVip(42, "t", 1, true, 1); }, ""},
        {"debugReport", [&] { game().debugReport("a", "b", "c", "d"); }, R"(sendDebugReport("a", "b", "c", "d"))"},
        {"sendHardwareInformation", [&] { game().sendHardwareInformation(); },
         R"(sendHardwareInformation("linux", "64-bit", ")" + g_platform.getCPUName().substr(0, 256) +
             R"(", "", 0, 0))"},
        {"changeOutfit", [&] { game().changeOutfit(outfit); },
         "sendChangeOutfit(128, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)"},
    });
}

// Covers the actions that name a place or a thing, with the limits at which they refuse: direction
// 8 for a walk, a diagonal for a turn, 128 steps for a path and 256 characters for speech.
TEST_F(GameActionsTest, WalkingTurningMovingAndUsing)
{
    // The longest path that is still sent; a later row has one step more and sends nothing.
    const std::vector<int> longPath(127, 1);
    // Container 2 is the one open window, so use and open pick 0 as the lowest free id, while
    // opening in the same window keeps 2. Items used from the inventory have no slot and go out at
    // (65535,0,0). Moving to the parent container uses the item's own container address with slot
    // 254.
    expectRequests({
        {"walk east", [&] { game().walk(1, false); }, "sendWalkDir1()"},
        {"walk north-west", [&] { game().walk(7, false); }, "sendWalkDir7()"},
        {"walk outside the eight", [&] { game().walk(8, false); }, ""},
        {"turn", [&] { game().turn(2); }, "sendTurnDir2()"},
        {"turn diagonal", [&] { game().turn(4); }, ""},
        {"stop", [&] { game().stop(); }, "sendStop()"},
        {"autoWalk",
         [&] {
             // The request holds the third argument as its position, not the starting square. Then
             // come the flag 1, the length 2 and the steps, where direction 1 leaves as 1 and
             // direction 2 as 7.
             game().autoWalk({1, 2}, here, {102, 101, 7}, true);
         },
         "sendAutoWalk((102,101,7), 1, 2, 1, 7)"},
        {"autoWalk empty", [&] { game().autoWalk({}, here, here, false); }, ""},
        {"autoWalk of 127 steps", [&] { game().autoWalk(longPath, here, here, false); },
         "sendAutoWalk((100,100,7), 0, 127" +
             [] {
                 // Each step brings its own leading comma, so the text joins directly onto the
                 // length "127" before it.
                 std::string steps;
                 for (int i = 0; i < 127; ++i)
                     steps += ", 1";
                 return steps;
             }() +
             ")"},
        {"autoWalk of 128 steps", [&] { game().autoWalk(std::vector<int>(128, 1), here, here, false); }, ""},
        {"look by creature id", [&] { game().look(monster, true); }, "sendLookCreature(1073741840)"},
        // A creature's triple carries the low 16 bits of its id.
        {"look at a creature's square", [&] { game().look(monster, false); }, "sendLook((100,100,7), 16, 0)"},
        {"look", [&] { game().look(ground, false); }, "sendLook((100,100,7), 100, 1)"},
        {"move with count 0",
         [&] {
             // A count of 0 is raised to 1 here, whereas moveRaw below sends 0 as it is.
             game().move(ground, {101, 100, 7}, 0);
         },
         "sendMove((100,100,7), 100, 1, (101,100,7), 1)"},
        {"move a creature",
         [&] {
             // A moved creature goes out under the id 99, unlike a look at its square, which sends
             // the low bits of its own id.
             game().move(monster, {101, 100, 7}, 1);
         },
         "sendMove((100,100,7), 99, 0, (101,100,7), 1)"},
        {"move onto its own square", [&] { game().move(ground, here, 1); }, ""},
        {"moveRaw",
         [&] {
             // The values are passed through without looking for a thing: nothing the fixture
             // placed on the square has id 3031 or stack position 2.
             game().moveRaw(here, 3031, 2, {101, 100, 7}, 0);
         },
         "sendMove((100,100,7), 3031, 2, (101,100,7), 0)"},
        {"moveToParentContainer", [&] { game().moveToParentContainer(coins, 2); },
         "sendMove((65535,66,1), 101, 1, (65535,66,254), 2)"},
        {"moveToParentContainer of nothing", [&] { game().moveToParentContainer(coins, 0); }, ""},
        {"use takes the lowest free container id", [&] { game().use(ground); },
         "sendUseItem((100,100,7), 100, 1, 0, 0)"},
        {"useInventoryItem", [&] { game().useInventoryItem(101, 1); }, "sendUseItem((65535,0,0), 101, 0, 0, 1)"},
        {"useInventoryItem of an unknown type", [&] { game().useInventoryItem(103, 1); }, ""},
        {"useWith on a creature", [&] { game().useWith(coins, monster); },
         "sendUseOnCreature((65535,66,1), 101, 1, 1073741840)"},
        {"useWith on a thing", [&] { game().useWith(coins, ground); },
         "sendUseItemWith((65535,66,1), 101, 1, (100,100,7), 100, 1)"},
        {"useInventoryItemWith", [&] { game().useInventoryItemWith(101, monster); },
         "sendUseOnCreature((65535,0,0), 101, 0, 1073741840)"},
        {"open in a new window", [&] { EXPECT_EQ(game().open(bag, nullptr), 0); },
         "sendUseItem((65535,66,0), 100, 0, 0, 0)"},
        {"open in the same window", [&] { EXPECT_EQ(game().open(bag, bagWindow), 2); },
         "sendUseItem((65535,66,0), 100, 0, 2, 0)"},
        {"open nothing", [&] { EXPECT_EQ(game().open(nullptr, nullptr), -1); }, ""},
        {"talk", [&] { game().talk("hello"); }, R"(sendTalk(1, "hello"))"},
        {"talk empty", [&] { game().talk(""); }, ""},
        {"talk too long", [&] { game().talk(std::string(256, 'a')); }, ""},
        {"talkChannel", [&] { game().talkChannel(7, 5, "x"); }, R"(sendTalk(7, 5, "x"))"},
        {"talkPrivate", [&] { game().talkPrivate(5, "Bob", "y"); }, R"(sendTalk(5, "Bob", "y"))"},
        {"talkPrivate without receiver", [&] { game().talkPrivate(5, "", "y"); }, ""},
    });
    // Sending nothing is not enough for the path of 128 steps; its refusal must also be logged as
    // an error. The history holds other entries too, hence the search.
    const auto history = g_logger.history();
    EXPECT_TRUE(std::any_of(history.begin(), history.end(), [](const Logger::LogMessage& entry) {
        return entry.level == Fw::LogError && entry.line.find("Auto walk path too great") != std::string::npos;
    }));
}

// Editing and removing need a known VIP, so the server adds one first. The removal forgets the id
// again, which is why the last edit sends nothing.
TEST_F(GameActionsTest, AKnownVipIsEditedWithItsValueAsOneByte)
{
    ServerMessage added;
    // The event lists these fields in another order: the state 2, sent next to last, comes third,
    // right after the name.
    added.opcode(0xD2).u32(42).string("ann").string("friend").u32(3).u8(1).u8(9).u8(2).u8(1);
    server->send(added);
    // The entry must have arrived before the edits run, because an edit of an unknown id is
    // dropped.
    ASSERT_TRUE(pumpUntilEvents("onAddVip(42,Ann,2,friend,3,true,9,true);"));
    // -2 leaves as an unsigned 32-bit number, 4294967294, and 300 keeps just its low byte: 300 -
    // 256 = 44. A value of 200 fits and is unchanged.
    expectRequests({
        // The list brought the value as a byte; the edit sends it back the same way.
        {"editVip", [&] { game().editVip(42, "rival", -2, false, 300); },
         R"(sendEditVip(42, "rival", 4294967294, 0, 44))"},
        {"editVip with a value that fits", [&] { game().editVip(42, "x", 1, true, 200); },
         R"(sendEditVip(42, "x", 1, 1, 200))"},
        {"removeVip", [&] { game().removeVip(42); }, "sendRemoveVip(42)"},
        {"editVip after the removal", [&] { game().editVip(42, "x", 1, true, 1); }, ""},
    });
}

// Both requests carry the target's id and a sequence, which here equals the id of the creature
// last aimed at. Choosing the current target again cancels it: the target becomes 0 and the
// sequence stays.
TEST_F(GameActionsTest, AttackAndFollowToggleAndCarryTheTargetSequence)
{
    auto other = std::make_shared<Creature>();
    // 0x40000020 is 1073741856 in the expected requests, so the two creatures can be told apart.
    other->setId(0x40000020);
    takeEvents();
    expectRequests({
        {"attack", [&] { game().attack(monster); }, "sendAttack(1073741840, 1073741840)"},
        {"attack the same creature", [&] { game().attack(monster); }, "sendAttack(0, 1073741840)"},
        {"attack the local player", [&] { game().attack(game().getLocalPlayer()); }, ""},
        {"follow", [&] { game().follow(other); }, "sendFollow(1073741856, 1073741856)"},
    });
    // The second attack in the table switched the first one off, and attacking the local player
    // set no target, so just the following is left.
    EXPECT_FALSE(game().getAttackingCreature());
    EXPECT_EQ(game().getFollowingCreature(), other);

    // Attacking while following cancels the following first.
    takeEvents();
    // One call, two requests: the following is cancelled with its own sequence, then the attack
    // starts with a new one.
    game().attack(monster);
    ASSERT_EQ(describeRequest(*server->nextRequest(2s, pump)), "sendFollow(0, 1073741856)");
    ASSERT_EQ(describeRequest(*server->nextRequest(2s, pump)), "sendAttack(1073741840, 1073741840)");
    const std::string events = takeEvents();
    // The scripts must hear of the end of the following before they hear of the new target.
    EXPECT_LT(events.find("onFollowingCreatureChange(nil,"), events.find("onAttackingCreatureChange(userdata"))
        << events;
    // With nothing left to aim at, the sequence stays that of the last target.
    game().attack(nullptr);
    EXPECT_EQ(describeRequest(*server->nextRequest(2s, pump)), "sendAttack(0, 1073741840)");

    game().follow(other);
    // Read and dropped, so that the later checks do not find this request in front of theirs.
    server->nextRequest(2s, pump);
    game().processAttackCancel(12345); // neither target's sequence
    EXPECT_EQ(game().getFollowingCreature(), other);
    // A sequence of 0 cancels whatever is current, while 12345 above matched no target and was
    // ignored.
    game().processAttackCancel(0);
    EXPECT_FALSE(game().getFollowingCreature());
    EXPECT_FALSE(game().getAttackingCreature());

    // The cancel has cleared the target, so this starts a new attack instead of switching one off.
    game().attack(monster);
    server->nextRequest(2s, pump);
    takeEvents();
    // Unlike the server's cancel, this one is started by the client, so it must send a request as
    // well as raise its event.
    game().cancelAttackAndFollow();
    EXPECT_EQ(describeRequest(*server->nextRequest(2s, pump)), "sendCancelAttackAndFollow()");
    EXPECT_EQ(takeEvents().find("onCancelAttackAndFollow();") != std::string::npos, true);
}

// A change to one mode sends the current values of all three. From the start the request goes to
// (1, 1, 0), then (1, 0, 0), then (1, 0, 2), one number changing at a time.
TEST_F(GameActionsTest, FightModesSendAllThreeOnlyOnAChange)
{
    takeEvents();
    expectRequests({
        {"chase", [&] { game().setChaseMode(1); }, "sendChangeFightModes(1, 1, 0)"},
        {"chase again", [&] { game().setChaseMode(1); }, ""},
        {"safe fight", [&] { game().setSafeFight(false); }, "sendChangeFightModes(1, 0, 0)"},
        {"pvp", [&] { game().setPVPMode(2); }, "sendChangeFightModes(1, 0, 2)"},
    });
    // Three events for four calls: setting the chase mode to the value it already has raises none.
    EXPECT_EQ(takeEvents(), "onChaseModeChange(1);onSafeFightChange(false);onPVPModeChange(2);");
}

// After the death message, walking still sends its request, while the other actions tried here are
// refused without a request.
TEST_F(GameActionsTest, AfterDeathOnlyWalkingAndDebugReportsLeave)
{
    server->send(ServerMessage().death(3, 4));
    ASSERT_TRUE(pumpUntilEvents("onDeath(3,4);"));
    // The log already holds entries from the login and the setup, so the check at the end starts
    // from this point.
    const size_t logStart = g_logger.history().size();
    // The refused actions share one row, so a single debug report arriving next shows that none of
    // them sent anything.
    expectRequests({
        {"walk", [&] { game().walk(2, false); }, "sendWalkDir2()"},
        {"refused actions",
         [&] {
             game().attack(monster);
             game().follow(monster);
             game().use(ground);
             game().move(ground, {101, 100, 7}, 1);
             game().look(ground, false);
             game().talk("hi");
             game().requestChannels();
             game().addVip("Bob");
             // This would be a real change, as the fight mode test shows for a fresh session, so
             // its silence comes from the death.
             game().setChaseMode(1);
             // Longer than the 127 steps allowed. With no error in the log, the refusal after
             // death must come before the check of the length.
             game().autoWalk(std::vector<int>(200, 1), here, here, false);
             game().acceptTrade();
             game().partyLeave();
             // A refused open returns the same -1 as opening nothing.
             EXPECT_EQ(game().open(bag, nullptr), -1);
         },
         ""},
    });
    const auto history = g_logger.history();
    for (auto it = history.begin() + long(logStart); it != history.end(); ++it)
        EXPECT_EQ(it->line.find("Auto walk path too great"), std::string::npos);
}

} // namespace

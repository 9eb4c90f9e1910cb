/*
 * Checks how the local player walks: steps taken ahead of the server, steps the server orders, and
 * auto-walks that search a path first. preWalk() starts a step at once, walk() or serverStep()
 * brings the server's word on it, and cancelWalk() brings its refusal. An auto-walk goes through
 * WalkingHooks, which holds each path search until answer() is called and records the paths sent.
 * Since the clock moves only with advance(), a test decides what happens between a question and
 * its answer, and can pin each delay to the millisecond.
 */
#include "CreatureFixture.h"

#include "client/world/LocalPlayer.h"
#include "client/world/Map.h"
#include "client/world/WorldHooks.h"

#include <gmock/gmock.h>

#include <functional>
#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

const Position kHere{100, 100, 7};

/// The game as the local player's walking sees it: path searches wait until the test answers them,
/// and the auto-walks the player sends are kept.
class WalkingHooks : public WorldHooks
{
public:
    // Keeps the callback with its question, so a test can answer late, after the walk was stopped
    // or replaced.
    struct Search
    {
        Position start;
        Position goal;
        PathFindCallback callback;
    };
    struct AutoWalk
    {
        std::vector<Qvc::Direction> path;
        Position start;
        Position destination;
        bool flag;
    };

    CreaturePtr getLocalPlayer() const override { return player; }
    Position getLocalPlayerReferencePosition() const override { return {}; }
    ContainerPtr getContainer(int) const override { return nullptr; }
    bool isTileThingLuaCallbackEnabled() const override { return false; }
    bool isSpectating() const override { return spectating; }
    // Only stores the search. Calling back from here would hide the time in which the player waits
    // for a path.
    void findPathAsync(const Position& start, const Position& goal, PathFindCallback callback) const override
    {
        searches.push_back({start, goal, std::move(callback)});
    }
    void autoWalk(const std::vector<Qvc::Direction>& path, const Position& start, const Position& destination,
                  bool flag) const override
    {
        sent.push_back({path, start, destination, flag});
    }
    void stopPlayerAction() const override { ++stops; }

    /// Answers the oldest open search.
    void answer(Qvc::PathFindResult status, std::vector<Qvc::Direction> path = {})
    {
        // A failed assertion leaves this function only; the calling test goes on with its next
        // line.
        ASSERT_FALSE(searches.empty());
        // The search is taken off the list before its callback runs, so a callback that asks for
        // another path can add to the list without disturbing the one being answered.
        Search search = std::move(searches.front());
        searches.erase(searches.begin());
        auto result = std::make_shared<PathFindResult>();
        result->status = status;
        result->path = std::move(path);
        // The result repeats the start and goal of its own question, so the answer to a replaced
        // search carries the old goal.
        result->start = search.start;
        result->destination = search.goal;
        search.callback(result);
    }

    CreaturePtr player;
    bool spectating = false;
    // The hooks are const methods, so what they record has to be mutable.
    mutable std::vector<Search> searches;
    mutable std::vector<AutoWalk> sent;
    mutable int stops = 0;
};

// Stands in for the map view and counts the requests to rebuild the visible tiles; the other
// notices are ignored.
class ViewStub : public MapViewSink
{
public:
    void onTileUpdate(const Position&) override {}
    void onMapCenterChange(const Position&) override {}
    void requestVisibleTilesCacheUpdate() override { ++rebuilds; }
    int rebuilds = 0;
};

class LocalPlayerWalkTest : public CreatureTest
{
protected:
    void SetUp() override
    {
        CreatureTest::SetUp();
        player = make<LocalPlayer>();
        player->setSpeed(50); // a straight step takes 187 ms
        hooks.player = player;
        // The hooks and the view must be in place before the player enters the map, since the
        // world reaches both through globals.
        setWorldHooks(&hooks);
        g_map.setMapView(view);
        g_map.addThing(player, kHere);
        // Runs what placing the player has set going before watch() begins, so that the tests
        // start with an empty event list.
        pump();
        watch(player, {"onWalkFinish", "onCancelWalk", "onAutoWalkFail"});
    }

    void TearDown() override
    {
        // The globals point at members of this fixture, so they are cleared before those members
        // go. Both handles to the player are dropped before the base fixture takes the world down.
        g_map.setMapView(nullptr);
        setWorldHooks(nullptr);
        hooks.player = nullptr;
        player = nullptr;
        CreatureTest::TearDown();
    }

    /// The server moves the player one square, as its move message does.
    void serverStep(const Position& to)
    {
        g_map.removeThing(player);
        // Has to come before the player is added again, so that its appearance on the new square
        // counts as a step and not as a plain placement.
        player->allowAppearWalk();
        g_map.addThing(player, to);
        pump();
    }

    static std::vector<Qvc::Direction> straight(Qvc::Direction direction, size_t steps)
    {
        return std::vector<Qvc::Direction>(steps, direction);
    }

    std::shared_ptr<LocalPlayer> player;
    WalkingHooks hooks;
    std::shared_ptr<ViewStub> view = std::make_shared<ViewStub>();
};

// No time passes between preparing a player and asking, so locks and steps are still running. The
// second argument of canWalk() lifts the walk lock and nothing else: a locked player may then
// walk, but one without speed or with a step of its own still open may not.
TEST_F(LocalPlayerWalkTest, CanWalkOnlyWhenNothingWaitsForTheServer)
{
    struct Case
    {
        const char* what;
        std::function<void(LocalPlayer&)> prepare;
        bool canWalk;
        bool ignoringTheLock;
    };
    const Case cases[] = {
        {"idle", [](LocalPlayer&) {}, true, true},
        {"locked", [](LocalPlayer& p) { p.lockWalk(100); }, false, true},
        {"unable to move", [](LocalPlayer& p) { p.setSpeed(0); }, false, false},
        {"one step walked ahead", [](LocalPlayer& p) { p.preWalk(Qvc::North); }, false, false},
        {"a confirmed step still running",
         [](LocalPlayer& p) {
             p.preWalk(Qvc::North);
             // Confirms the step just walked ahead. It no longer waits for the server, but its 187
             // ms have not passed, so the next step is held back.
             p.walk(kHere, kHere.translated(0, -1));
         },
         false, false},
        {"a step of the server", [](LocalPlayer& p) { p.walk(kHere, kHere.translated(1, 0)); }, true, true},
        {"a confirmed step while auto-walking",
         [](LocalPlayer& p) {
             p.autoWalk(kHere.translated(5, 0));
             // autoWalk() locks walking. The lock is taken off so that the plain canWalk() shows
             // the effect of the auto-walk alone.
             p.unlockWalk();
             p.preWalk(Qvc::North);
             p.walk(kHere, kHere.translated(0, -1));
         },
         true, true},
    };
    for (const Case& c : cases) {
        const auto fresh = make<LocalPlayer>();
        fresh->setSpeed(50);
        fresh->setPosition(kHere);
        c.prepare(*fresh);
        EXPECT_EQ(fresh->canWalk(Qvc::East), c.canWalk) << c.what;
        EXPECT_EQ(fresh->canWalk(Qvc::East, true), c.ignoringTheLock) << c.what;
        fresh->stopAutoWalk();
    }
}

TEST_F(LocalPlayerWalkTest, PreWalkedStepHoldsUntilTheServerConfirmsIt)
{
    const Position north = kHere.translated(0, -1);
    player->preWalk(Qvc::North);
    EXPECT_TRUE(player->isPreWalking());
    // With true this gives the square of the newest step ahead, with false the one before it, or
    // the player's own square when there is just one step.
    EXPECT_EQ(player->getPrewalkingPosition(true), north);
    EXPECT_EQ(player->getPrewalkingPosition(false), kHere); // one step ahead has no square before it
    EXPECT_EQ(player->getPosition(), kHere);
    EXPECT_EQ(player->getWalkDirection(), Qvc::North);

    // Its time is long over, but the picture stays on the square ahead.
    advance(400);
    EXPECT_TRUE(player->isWalking());
    EXPECT_THAT(events(), IsEmpty());
    EXPECT_FALSE(player->canWalk(Qvc::North));

    serverStep(north);
    EXPECT_FALSE(player->isPreWalking());
    EXPECT_FALSE(player->isWalking());
    EXPECT_FALSE(player->isServerWalking()); // a confirmation is no step of the server's
    EXPECT_EQ(player->getPosition(), north);
    // The finish event comes with the confirmation, not at the end of the step's own time, as the
    // empty list after 400 ms shows.
    EXPECT_THAT(events(), ElementsAre("onWalkFinish"));
    EXPECT_TRUE(player->canWalk(Qvc::North));
}

TEST_F(LocalPlayerWalkTest, ConfirmingAMiddleStepDropsTheOlderOnes)
{
    player->preWalk(Qvc::North);
    player->preWalk(Qvc::North);
    player->preWalk(Qvc::East);
    EXPECT_EQ(view->rebuilds, 2); // the second and third steps ran ahead of the map's centre
    // Two steps north and one east add up to (1, -2); without the newest step it is (0, -2).
    EXPECT_EQ(player->getPrewalkingPosition(true), kHere.translated(1, -2));
    EXPECT_EQ(player->getPrewalkingPosition(false), kHere.translated(0, -2));

    // Confirms the second of three steps. The first is dropped with it, and only the step east
    // remains, still waiting although its time runs out below.
    player->walk(kHere.translated(0, -1), kHere.translated(0, -2));
    EXPECT_TRUE(player->isPreWalking());
    EXPECT_EQ(player->getPrewalkingPosition(true), kHere.translated(1, -2));
    advance(400);
    EXPECT_TRUE(player->isWalking());

    // A step to a square never walked ahead takes the server's word for it.
    player->walk(kHere, kHere.translated(-1, 0));
    EXPECT_FALSE(player->isPreWalking());
    // An unexpected square clears the steps ahead, and the step counts as the server's own.
    EXPECT_TRUE(player->isServerWalking());
}

TEST_F(LocalPlayerWalkTest, ServerWalkingEndsAFifthOfASecondAfterTheLastStep)
{
    serverStep(kHere.translated(1, 0));
    EXPECT_TRUE(player->isServerWalking());
    advance(187);
    EXPECT_THAT(events(), ElementsAre("onWalkFinish"));
    // The step takes 187 ms and the state lasts 100 ms more, so it would end at 287. This stops at
    // 286.
    advance(99);
    EXPECT_TRUE(player->isServerWalking());

    // The next step cancels the pending end; it ends 100 ms after that step instead.
    serverStep(kHere.translated(2, 0));
    // One millisecond into this wait the first step's end would have fallen due; the state
    // survives because the second step called it off.
    advance(150);
    EXPECT_TRUE(player->isServerWalking());
    // Brings the time since the second step to 286 ms, one short of 187 + 100.
    advance(187 - 150 + 99);
    EXPECT_TRUE(player->isServerWalking());
    advance(1);
    EXPECT_FALSE(player->isServerWalking());

    player->walk(kHere.translated(2, 0), kHere.translated(3, 0));
    // Ends the state at once, without waiting for the step or the 100 ms after it.
    player->finishServerWalking();
    EXPECT_FALSE(player->isServerWalking());
}

TEST_F(LocalPlayerWalkTest, CancelTakesBackTheStepsWalkedAhead)
{
    player->preWalk(Qvc::West);
    // Leaves out rebuilds from before, so the count below belongs to the cancel alone.
    view->rebuilds = 0;
    player->cancelWalk(Qvc::West);
    EXPECT_FALSE(player->isPreWalking());
    EXPECT_FALSE(player->isWalking());
    EXPECT_EQ(player->getPrewalkingPosition(true), kHere);
    EXPECT_EQ(view->rebuilds, 1);
    // The step is finished before the cancel is reported, so scripts hear of the refusal when the
    // player is standing still again. The argument is the direction.
    EXPECT_THAT(events(), ElementsAre("onWalkFinish", "onCancelWalk 3"));
    EXPECT_EQ(hooks.stops, 0); // not auto-walking: the game's action is left alone
    EXPECT_TRUE(player->canWalk(Qvc::West));

    // Death takes back a step walked ahead too, and locks walking for a moment.
    player->preWalk(Qvc::West);
    player->setHealth(0, 100);
    EXPECT_FALSE(player->isPreWalking());
    EXPECT_TRUE(player->isWalkLocked());
}

// A step ahead is drawn from the square the player still stands on, so its offset grows from 0
// towards the target. A server step is drawn from the new square and shrinks towards 0. A quarter
// into a step east that is 8 pixels against -24, which is 8 less a full square of 32.
TEST_F(LocalPlayerWalkTest, StepsWalkedAheadAreDrawnLeavingTheSquare)
{
    struct Case
    {
        Qvc::Direction direction;
        PointF ahead;  // offset a quarter into a step walked ahead
        PointF server; // the same step ordered by the server
    };
    const Case cases[] = {
        {Qvc::North, {0, -8}, {0, 24}},       {Qvc::East, {8, 0}, {-24, 0}},
        {Qvc::South, {0, 8}, {0, -24}},       {Qvc::West, {-8, 0}, {24, 0}},
        {Qvc::NorthEast, {8, -8}, {-24, 24}}, {Qvc::SouthEast, {8, 8}, {-24, -24}},
        {Qvc::SouthWest, {-8, 8}, {24, -24}}, {Qvc::NorthWest, {-8, -8}, {24, 24}},
    };
    for (const Case& c : cases) {
        const auto ahead = make<LocalPlayer>();
        ahead->setPosition(kHere);
        ahead->preWalk(c.direction);
        EXPECT_EQ(ahead->getWalkOffsetAt(0.25f), c.ahead) << c.direction;

        const auto server = make<LocalPlayer>();
        server->walk(kHere, kHere.translatedToDirection(c.direction));
        EXPECT_EQ(server->getWalkOffsetAt(0.25f), c.server) << c.direction;
    }

    // The classic model moves whole pixels forward as well.
    Creature::setSmoothWalk(false);
    player->preWalk(Qvc::East);
    // 40 of 187 ms is about a fifth of the step, or some 6 of 32 pixels, enough for the rounded
    // offset to have left 0.
    advance(40);
    EXPECT_GT(player->getWalkOffsetRounded().x, 0);
    EXPECT_EQ(player->getWalkOffsetRounded().y, 0);
    EXPECT_EQ(player->getWalkOffset(), PointF(float(player->getWalkOffsetRounded().x), 0));
}

TEST_F(LocalPlayerWalkTest, AutoWalkSendsTheFoundPathAndLocksSingleSteps)
{
    const Position goal = kHere.translated(3, 0);
    EXPECT_TRUE(player->autoWalk(goal, true));
    EXPECT_TRUE(player->isAutoWalking());
    EXPECT_TRUE(player->isWalkLocked());
    ASSERT_EQ(hooks.searches.size(), 1u);
    EXPECT_EQ(hooks.searches[0].start, kHere);
    EXPECT_EQ(hooks.searches[0].goal, goal);

    hooks.answer(Qvc::PathFindResultOk, straight(Qvc::East, 3));
    ASSERT_EQ(hooks.sent.size(), 1u);
    EXPECT_EQ(hooks.sent[0].path, straight(Qvc::East, 3));
    EXPECT_EQ(hooks.sent[0].start, kHere);
    EXPECT_EQ(hooks.sent[0].destination, goal);
    EXPECT_TRUE(hooks.sent[0].flag);

    for (int x = 1; x <= 3; ++x) {
        // Checked before each step, so the walk must still be on with two of three steps done.
        // Arriving on the third ends it.
        EXPECT_TRUE(player->isAutoWalking()) << x;
        serverStep(kHere.translated(x, 0));
    }
    EXPECT_FALSE(player->isAutoWalking());
    // Reaching the goal must not ask for another path.
    EXPECT_THAT(hooks.searches, IsEmpty());
    // The lock outlives the walk by a short while and is gone after 200 ms.
    advance(200);
    EXPECT_FALSE(player->isWalkLocked());
}

TEST_F(LocalPlayerWalkTest, AutoWalkRequestsThatSearchNothing)
{
    // A request for the player's own square succeeds with nothing to do, while one made while
    // spectating is refused with false.
    EXPECT_TRUE(player->autoWalk(kHere));
    EXPECT_FALSE(player->isAutoWalking());
    EXPECT_FALSE(player->isWalkLocked());

    hooks.spectating = true;
    EXPECT_FALSE(player->autoWalk(kHere.translated(3, 0)));
    EXPECT_FALSE(player->isAutoWalking());
    EXPECT_THAT(hooks.searches, IsEmpty());
}

TEST_F(LocalPlayerWalkTest, ResultsThatNoLongerMatterChangeNothing)
{
    // A newer request replaced the search.
    player->autoWalk(kHere.translated(3, 0));
    player->autoWalk(kHere.translated(0, 3));
    // Two searches are open and answer() takes the older one, whose goal is no longer the
    // player's.
    hooks.answer(Qvc::PathFindResultOk, straight(Qvc::East, 3));
    EXPECT_THAT(hooks.sent, IsEmpty());
    EXPECT_EQ(player->getAutoWalkDestination(), kHere.translated(0, 3));

    // The walk was stopped.
    player->stopAutoWalk();
    // For a walk still wanted, this answer would raise "onAutoWalkFail"; after the stop it passes
    // unnoticed.
    hooks.answer(Qvc::PathFindResultNoWay);
    EXPECT_THAT(events(), IsEmpty());

    // The player left the map before the answer came.
    player->autoWalk(kHere.translated(3, 0));
    // A default position is no place on the map, so the path found has no start to be walked from.
    player->setPosition(Position());
    hooks.answer(Qvc::PathFindResultOk, straight(Qvc::East, 3));
    EXPECT_THAT(hooks.sent, IsEmpty());
    EXPECT_THAT(events(), IsEmpty());
}

// Retries belong to walks the server refused. When the first search itself finds nothing, the walk
// ends on the spot and the event carries the search's status. An answer of Ok with an empty path
// counts as a failure too.
TEST_F(LocalPlayerWalkTest, SearchesThatFindNoWayFailAtOnce)
{
    struct Case
    {
        Qvc::PathFindResult status;
        std::vector<Qvc::Direction> path;
        const char* event;
    };
    const Case cases[] = {
        {Qvc::PathFindResultNoWay, {}, "onAutoWalkFail 4"},
        {Qvc::PathFindResultTooFar, {}, "onAutoWalkFail 3"},
        {Qvc::PathFindResultOk, {}, "onAutoWalkFail 0"}, // a path that ends before the first unseen square
    };
    for (const Case& c : cases) {
        player->autoWalk(kHere.translated(3, 0), true);
        hooks.answer(c.status, c.path);
        EXPECT_THAT(events(), ElementsAre(c.event));
        EXPECT_FALSE(player->isAutoWalking());
        EXPECT_THAT(hooks.sent, IsEmpty());
        // Longer than the longest retry delay, 500 ms, so a retry waiting in the background would
        // show up.
        advance(1000);
        EXPECT_THAT(hooks.searches, IsEmpty()); // and nothing is tried again
    }
}

// A path of 200 steps is sent as 127 now and 73 after a second search. The destination passed
// along is the final goal both times, not the end of the piece.
TEST_F(LocalPlayerWalkTest, LongPathsAreWalkedInPiecesOf127Steps)
{
    const Position goal = kHere.translated(200, 0);
    player->autoWalk(goal, true);
    hooks.answer(Qvc::PathFindResultOk, straight(Qvc::East, 200));
    ASSERT_EQ(hooks.sent.size(), 1u);
    EXPECT_EQ(hooks.sent[0].path.size(), 127u);
    EXPECT_EQ(hooks.sent[0].destination, goal);

    // Stops one square short of the piece's end, to show that the next search is not started
    // early.
    for (int x = 1; x <= 126; ++x)
        player->setPosition(kHere.translated(x, 0));
    EXPECT_THAT(hooks.searches, IsEmpty());

    // At the end of the piece the next search starts there, without the first request's flag.
    player->setPosition(kHere.translated(127, 0));
    ASSERT_EQ(hooks.searches.size(), 1u);
    EXPECT_EQ(hooks.searches[0].start, kHere.translated(127, 0));
    EXPECT_EQ(hooks.searches[0].goal, goal);
    hooks.answer(Qvc::PathFindResultOk, straight(Qvc::East, 73));
    ASSERT_EQ(hooks.sent.size(), 2u);
    EXPECT_EQ(hooks.sent[1].path.size(), 73u);
    EXPECT_EQ(hooks.sent[1].start, kHere.translated(127, 0));
    EXPECT_FALSE(hooks.sent[1].flag);

    player->setPosition(goal);
    EXPECT_FALSE(player->isAutoWalking());
}

// The failed answers in the loop do not end this walk, because it had a path before the server
// refused it. Four searches are made in all, and the last failure is the one reported.
TEST_F(LocalPlayerWalkTest, RefusedAutoWalkIsSearchedAgainFourTimes)
{
    const Position goal = kHere.translated(3, 0);
    player->autoWalk(goal, true);
    hooks.answer(Qvc::PathFindResultOk, straight(Qvc::East, 3));
    player->cancelWalk(Qvc::East);
    // While auto-walking, a refusal also stops the game's own action, unlike the cancel of a
    // single step.
    EXPECT_EQ(hooks.stops, 1);
    EXPECT_THAT(events(), IsEmpty()); // a retry is coming: no "onCancelWalk"

    // The first retry 200 ms after the refusal, then 300, 400 and 500 ms after each failed search.
    for (const int delay : {200, 300, 400, 500}) {
        // Waiting one millisecond less first shows that the search comes exactly on time and not
        // merely by then.
        advance(delay - 1);
        EXPECT_THAT(hooks.searches, IsEmpty()) << delay;
        advance(1);
        ASSERT_EQ(hooks.searches.size(), 1u) << delay;
        EXPECT_EQ(hooks.searches[0].goal, goal);
        EXPECT_TRUE(player->isAutoWalking());
        hooks.answer(Qvc::PathFindResultNoWay);
    }
    EXPECT_THAT(events(), ElementsAre("onAutoWalkFail 4"));
    EXPECT_FALSE(player->isAutoWalking());
    advance(1000);
    EXPECT_THAT(hooks.searches, IsEmpty());
}

// The count of refusals goes on even when each retry finds a way. The first one happens above, the
// loop adds the second to the fourth, and the fifth is reported instead of retried.
TEST_F(LocalPlayerWalkTest, RetriesEndWhenTheyRunOutOrTheWalkStops)
{
    // A retry that finds the way sends it with the flag of the first request.
    player->autoWalk(kHere.translated(3, 0), true);
    hooks.answer(Qvc::PathFindResultOk, straight(Qvc::East, 3));
    player->cancelWalk(Qvc::East);
    advance(200);
    hooks.answer(Qvc::PathFindResultOk, straight(Qvc::East, 3));
    ASSERT_EQ(hooks.sent.size(), 2u);
    EXPECT_TRUE(hooks.sent[1].flag);

    // Each refusal in a row counts; after four the refusal reaches the scripts.
    for (int refusal = 2; refusal <= 4; ++refusal) {
        player->cancelWalk(Qvc::East);
        // The wait after a refusal stays 200 ms here; it grows only when a search fails. Without
        // an open search, answer() would fail the test.
        advance(200);
        hooks.answer(Qvc::PathFindResultOk, straight(Qvc::East, 3));
    }
    EXPECT_THAT(events(), IsEmpty());
    player->cancelWalk(Qvc::East);
    EXPECT_THAT(events(), ElementsAre("onCancelWalk 1"));
    EXPECT_FALSE(player->isAutoWalking());

    // A step of the server in between starts the count again.
    player->autoWalk(kHere.translated(0, 3));
    hooks.answer(Qvc::PathFindResultOk, straight(Qvc::South, 3));
    player->cancelWalk(Qvc::South);
    // Stopping between a refusal and its retry calls the retry off, so no search appears however
    // long the test waits.
    player->stopAutoWalk();
    advance(1000);
    EXPECT_THAT(hooks.searches, IsEmpty());
}

TEST_F(LocalPlayerWalkTest, SightCoversTheAwareAreaOfTheFloor)
{
    const AwareRange kept = g_map.getAwareRange();
    // Four different numbers, so that mixing up two sides of the range would show in the results.
    g_map.setAwareRange({6, 9, 7, 8});
    const int x = 7; // a square short of the range to the left and to the top
    const int y = 5;
    // Sight reaches 7 columns and 5 rows both ways and includes the corners. One square more, 8
    // columns or 6 rows, is out, and so is the player's own square one floor up.
    const std::pair<Position, bool> cases[] = {
        {kHere, true},
        {kHere.translated(x, y), true},
        {kHere.translated(-x, -y), true},
        {kHere.translated(x + 1, 0), false},
        {kHere.translated(0, -y - 1), false},
        {kHere.translated(0, 0, -1), false},
    };
    for (const auto& [pos, seen] : cases)
        EXPECT_EQ(player->hasSight(pos), seen) << pos.x << "," << pos.y << "," << pos.z;
    // The map is shared with other tests, so the former range is put back. The checks above use
    // EXPECT and not ASSERT, so a failure does not skip this.
    g_map.setAwareRange(kept);
}

} // namespace

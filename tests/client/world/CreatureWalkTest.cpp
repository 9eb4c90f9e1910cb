/*
 * Checks how a step runs: its duration, the drawn offset, the walk animation, and the tile the
 * creature is drawn with. walk() starts a step from one square to the next, and advance() then
 * moves the clock, with offsets, pixels and phases read along the way. Offsets are relative to the
 * destination, so a step east starts at -32 and ends at 0. Many tests use speed 0, where a
 * straight step takes 375 ms, which the numbers in them rest on.
 */
#include "CreatureFixture.h"

#include "client/world/Item.h"
#include "client/world/LocalPlayer.h"
#include "client/world/Tile.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;

namespace {

const Position kFrom{100, 100, 7};
const Position kTo{101, 100, 7};

} // namespace

// The expected times fit 375 * (100 - speed) / 100 with the fraction dropped and never less than 1
// ms: speed 50 gives 187, speed 100 would give 0 and becomes 1. Diagonals multiply that whole
// number, so 187 * 2.1 = 392.7 gives 392.
TEST_F(CreatureTest, StepDurationFollowsSpeedAndDiagonals)
{
    struct Case
    {
        int speed;
        Position to;
        bool ignoreDiagonal;
        int expected;
    };
    const Case cases[] = {
        {0, kTo, false, 375},         {50, kTo, false, 187},          {100, kTo, false, 1}, {200, kTo, false, 1},
        {-100, kTo, false, 750},      {0, {101, 99, 7}, false, 787}, // 2.1 times a straight step
        {0, {101, 99, 7}, true, 375}, {50, {99, 101, 7}, false, 392},
    };
    for (const Case& c : cases) {
        // A new creature for each case, since a step already in progress could influence the next
        // one.
        const auto creature = make();
        creature->setSpeed(static_cast<int16_t>(c.speed));
        creature->walk(kFrom, c.to);
        EXPECT_EQ(creature->getStepDuration(c.ignoreDiagonal), c.expected) << c.speed << " " << c.to.y;
    }
}

// A walk to the square it starts from is no step and leaves the direction alone. A change of floor
// does count as one, even though x and y stay the same.
TEST_F(CreatureTest, WalkFacesTheStepAndIgnoresTheSameSquare)
{
    const auto creature = make();
    creature->walk(kFrom, kFrom);
    EXPECT_FALSE(creature->isWalking());
    EXPECT_EQ(creature->getDirection(), Qvc::South);

    creature->walk(kFrom, {100, 100, 6}); // a change of floor only
    EXPECT_TRUE(creature->isWalking());
    EXPECT_EQ(creature->getDirection(), Qvc::East);
    creature->walk(kFrom, {99, 99, 7});
    EXPECT_EQ(creature->getWalkDirection(), Qvc::NorthWest);
}

TEST_F(CreatureTest, SmoothOffsetShrinksOverTheStepAndEndsOnTime)
{
    const auto creature = make();
    creature->setSpeed(0);
    creature->setPosition(kTo);
    creature->walk(kFrom, kTo);
    EXPECT_EQ(creature->getWalkOffset(), PointF(-32, 0));

    float last = -32;
    // Every millisecond before the end is checked: still walking, never moving back, never leaving
    // the row. At 187 ms the offset is -32 + 32 * 187 / 375, about -16.04. The assertions stop at
    // the first failure instead of repeating it for the rest of the step.
    for (int t = 1; t < 375; ++t) {
        advance(1);
        ASSERT_TRUE(creature->isWalking()) << t;
        ASSERT_GE(creature->getWalkOffset().x, last) << t;
        ASSERT_EQ(creature->getWalkOffset().y, 0) << t;
        last = creature->getWalkOffset().x;
        if (t == 187) {
            EXPECT_NEAR(creature->getWalkOffset().x, -16, 0.1f);
        }
    }
    advance(1);
    EXPECT_FALSE(creature->isWalking());
    EXPECT_EQ(creature->getWalkOffset(), PointF(0, 0));
    EXPECT_EQ(creature->getWalkedPixels(), 0);
}

// With smooth walking off, the offset is made of whole pixels: after 100 ms, 100 / 12.03 is 8.3,
// so 8 pixels are done and 24 remain.
TEST_F(CreatureTest, ClassicModelMovesWholePixelsThatNeverGoBack)
{
    Creature::setSmoothWalk(false);
    const auto creature = make();
    creature->setSpeed(0);
    creature->setPosition(kTo);
    creature->walk(kFrom, kTo);
    EXPECT_EQ(creature->getWalkOffsetRounded(), Point(-32, 0));

    // 385 ms per 32 pixels: 12.03 ms a pixel.
    advance(100);
    EXPECT_EQ(creature->getWalkedPixels(), 8);
    EXPECT_EQ(creature->getWalkOffsetRounded(), Point(-24, 0));

    int pixels = creature->getWalkedPixels();
    creature->setSpeed(-100); // slower: the timer is rescaled, the pixels stay
    // The limit of 700 ms keeps a step that never ends from hanging the test; the check after the
    // loop then fails instead.
    for (int t = 0; t < 700 && creature->isWalking(); ++t) {
        advance(1);
        // Finishing the step sets the walked pixels back to 0, so comparing them after the last
        // advance would look like a move backwards.
        if (!creature->isWalking())
            break;
        ASSERT_GE(creature->getWalkedPixels(), pixels) << t;
        pixels = creature->getWalkedPixels();
    }
    EXPECT_FALSE(creature->isWalking());
    EXPECT_EQ(creature->getWalkOffsetRounded(), Point(0, 0));
}

// Frames rarely end exactly with a step. The time past the end is credited to a step begun in the
// same frame, so that a long walk does not lose a little at every square.
TEST_F(CreatureTest, StepStartedInTheFrameThePreviousEndedCarriesTheOvershoot)
{
    const auto creature = make();
    creature->setSpeed(0);
    creature->walk(kFrom, kTo);
    const int64_t start = m_time.clock().micros();
    // 375 is not a multiple of 4, so the loop runs past the end: 94 rounds make 376 ms, an
    // overshoot of 1 ms.
    while (creature->isWalking())
        advance(4, 4);
    const int64_t overshoot = m_time.clock().micros() - (start + 375'000);
    ASSERT_GT(overshoot, 0);

    creature->walk(kTo, {102, 100, 7});
    EXPECT_FLOAT_EQ(creature->getWalkTicksElapsed(), float(overshoot) / 1000.0f);

    // A step that starts a frame later starts afresh.
    while (creature->isWalking())
        advance(4, 4);
    advance(4, 4);
    creature->walk({102, 100, 7}, {103, 100, 7});
    EXPECT_FLOAT_EQ(creature->getWalkTicksElapsed(), 0.0f);
}

// When a new step does not begin where the creature is drawn, the gap is added to the offset and
// faded out, so the picture does not jump.
TEST_F(CreatureTest, JumpCorrectionKeepsThePartAlongTheStepAtMost32Pixels)
{
    auto halfWay = [this] {
        const auto creature = make();
        creature->setSpeed(0);
        creature->setPosition({100, 101, 7});
        creature->walk({99, 101, 7}, {100, 101, 7});
        advance(187);
        EXPECT_NEAR(creature->getWalkOffset().x, -16, 0.1f);
        return creature;
    };

    // Drawn two squares behind and one row off: the sideways part goes, the rest is capped at 32.
    const auto near = halfWay();
    // Half-way, the creature is drawn at x 99.5, while the new step starts at x 101. That is 48
    // pixels behind, cut to 32, and together with the step's own -32 gives -64.
    near->setPosition({102, 100, 7});
    near->walk({101, 100, 7}, {102, 100, 7});
    EXPECT_EQ(near->getWalkOffset(), PointF(-64, 0));
    advance(110);
    EXPECT_NEAR(near->getWalkOffset().x, -32 + 32 * 110 / 375.0f, 0.01f); // faded out within 100 ms

    // Three squares off: no correction at all.
    const auto far = halfWay();
    // The gap is now 2.5 squares, or 80 pixels. It is dropped altogether instead of being cut to
    // 32, so the offset is that of a plain step.
    far->setPosition({103, 101, 7});
    far->walk({102, 101, 7}, {103, 101, 7});
    EXPECT_EQ(far->getWalkOffset(), PointF(-32, 0));
}

// The minimum affects drawing only: getStepDurationValue keeps the real 198 ms. After 100 of 500
// ms a fifth of the way is drawn. Diagonals stretch both values by 2.1, to 415 and 1050.
TEST_F(CreatureTest, MinimumVisualStepDurationStretchesTheDrawnStep)
{
    Creature::setMinVisualStepDuration(500);
    const auto creature = make();
    creature->setSpeed(47);
    creature->walk(kFrom, kTo);
    EXPECT_EQ(creature->getStepDurationValue(), 198);
    EXPECT_EQ(creature->getVisualStepDuration(), 500);
    advance(100);
    EXPECT_NEAR(creature->getWalkOffset().x, -32 + 32 * 0.2f, 0.5f);

    creature->walk(kTo, {102, 99, 7});
    EXPECT_EQ(creature->getStepDurationValue(), 415);
    EXPECT_EQ(creature->getVisualStepDuration(), 1050);

    Creature::setMinVisualStepDuration(-3);
    EXPECT_EQ(Creature::getMinVisualStepDuration(), 0);
}

// Walking begins at phase 1, as phase 0 is for standing. Changes fall at 141 and 282 ms; the next
// would come at 423 ms, after the step has ended. The last phase is then held for 50 ms, which
// keeps the legs moving between consecutive steps.
TEST_F(CreatureTest, WalkAnimationCyclesThenReturnsToStanding)
{
    const auto single = make(kOnePhase);
    const auto four = make(kFourPhases);
    single->setSpeed(0);
    four->setSpeed(0);
    single->walk(kFrom, kTo);
    four->walk(kFrom, kTo);

    std::vector<int> phases{four->getWalkAnimationPhase()};
    while (four->isWalking()) {
        advance(1);
        ASSERT_EQ(single->getWalkAnimationPhase(), 0);
        if (four->getWalkAnimationPhase() != phases.back())
            phases.push_back(four->getWalkAnimationPhase());
    }
    // 375 ms over 3 further phases: a new phase every 141 ms.
    EXPECT_THAT(phases, ElementsAre(1, 2, 3));
    advance(49);
    EXPECT_EQ(four->getWalkAnimationPhase(), 3);
    advance(1);
    EXPECT_EQ(four->getWalkAnimationPhase(), 0);

    // A mount the file does not hold has no phases to count through.
    Outfit mounted = four->getOutfit();
    mounted.setMount(50);
    four->setOutfit(mounted);
    four->walk(kTo, kFrom);
    // At 400 ms the step ended 25 ms ago, within the 50 ms hold, so the 0 below comes from the
    // missing mount and not from the return to standing.
    advance(400);
    EXPECT_EQ(four->getWalkAnimationPhase(), 0);
}

// Changing speed during a step rescales the time left. About half is done after 187 of 375 ms, so
// some 94 of the new 187 ms remain: still walking after 90, finished after 95.
TEST_F(CreatureTest, SpeedChangeKeepsTheFractionOfTheStep)
{
    const auto creature = make();
    creature->setSpeed(0);
    creature->walk(kFrom, kTo);
    advance(187);
    const float progress = creature->getStepProgress();
    watch(creature, {"onSpeedChange"});

    creature->setSpeed(50);
    EXPECT_EQ(creature->getStepDurationValue(), 187);
    EXPECT_NEAR(creature->getStepProgress(), progress, 0.001f);
    EXPECT_THAT(events(), ElementsAre("onSpeedChange 50 0"));

    advance(90);
    EXPECT_TRUE(creature->isWalking());
    advance(5);
    EXPECT_FALSE(creature->isWalking());
}

TEST_F(CreatureTest, WalkingTileFollowsTheDrawnPlaceAndElevationIsInterpolated)
{
    g_map.addThing(Item::create(kElevatedItem), kTo);
    const auto creature = make();
    creature->setSpeed(0);
    // The creature is given a position but is not added to the map, so it appears in a tile's list
    // of walking creatures through the step alone.
    creature->setPosition(kTo);
    creature->walk(kFrom, kTo);

    // Arriving from the west: drawn over the square it left until it is half-way.
    ASSERT_TRUE(creature->getWalkingTile());
    EXPECT_EQ(creature->getWalkingTile()->getPosition(), kFrom);
    EXPECT_EQ(creature->getDrawElevation(), 0);
    advance(200);
    ASSERT_TRUE(creature->getWalkingTile());
    // The tile is held here because getWalkingTile gives nothing once the step is over, and its
    // list must still be checked then.
    const TilePtr tile = creature->getWalkingTile();
    EXPECT_EQ(tile->getPosition(), kTo);
    EXPECT_THAT(tile->getWalkingCreatures(), ElementsAre(creature));
    EXPECT_EQ(creature->getDrawElevation(), 4);
    const PointF offset = creature->getWalkOffset();
    // The scale applies to the elevation as well: 4 pixels become 8, taken from both x and y.
    EXPECT_EQ(creature->getDrawOffset(2.0f), Point(int(std::lround(2 * offset.x)) - 8, -8));
    EXPECT_EQ(g_map.getTile(kFrom)->getWalkingCreatures().size(), 0u);

    advance(200);
    EXPECT_FALSE(creature->getWalkingTile());
    EXPECT_TRUE(tile->getWalkingCreatures().empty());
}

TEST_F(CreatureTest, WalksOffTheMapEndWithoutLeavingEventsBehind)
{
    for (const Position& to : {Position(105, 100, 7), Position(101, 100, 7)}) {
        auto creature = make();
        creature->setSpeed(0);
        creature->walk(kFrom, to); // not on the map, and possibly not adjacent
        EXPECT_FALSE(creature->getWalkingTile());
        advance(400);
        EXPECT_FALSE(creature->isWalking());
        // Covers the 50 ms delay before the creature returns to standing, whose event may hold a
        // reference too. After that the test must be the sole owner.
        advance(50);
        EXPECT_EQ(creature.use_count(), 1) << "a pending event still holds the creature";
    }
}

TEST_F(CreatureTest, LocalPlayerStepEndsOnItsOwnUpdate)
{
    const auto player = make<LocalPlayer>();
    player->setSpeed(0);
    player->walk(kFrom, kTo);
    advance(376);
    EXPECT_FALSE(player->isWalking());
}

/*
 * Exercises what stays on the map only for a moment: animated texts, missiles and effects. Texts
 * and looping effects are handed to g_map, and advance() then moves the clock, so an expected
 * value depends on the sum of the steps taken since the object was made or added. The effect tests
 * load a small type file of their own, because they need one effect type without animation and one
 * whose length is known.
 */
#include "MapFixture.h"

#include "client/world/AnimatedText.h"
#include "client/world/Effect.h"
#include "client/world/Missile.h"

#include <cmath>

namespace {

class ShortLivedThingsTest : public MapTest
{};

TEST(AnimatedTextNumbers, OnlyWholeNumbersParse)
{
    // Leading blanks and a plus sign are accepted, a trailing blank is not. The last number is
    // near 10^20, beyond int64_t, and must give no value instead of a clamped one.
    const std::pair<std::string, std::optional<int64_t>> cases[] = {
        {"500", 500},
        {"  -50", -50},
        {"+7", 7},
        {"12 ", std::nullopt},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"1.5", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(AnimatedText::parseWholeNumber(text), value) << text;
}

TEST(AnimatedTextNumbers, LargeNumbersAreShortened)
{
    // The exact powers stay on the lower side of a step: 1000 is written out and 1000000 still
    // counts in thousands, while 1100 and 1200000 take the suffix.
    const std::pair<int64_t, std::string> cases[] = {
        {-20, "-20"}, {1000, "1000"}, {1100, "1.1k"}, {1000000, "1000.0k"}, {1200000, "1.2m"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(AnimatedText::formatNumber(value), text) << value;
}

TEST_F(ShortLivedThingsTest, TextsMergeOnlyWhenAlikeAndRecent)
{
    auto text = [](const std::string& value, uint8_t colour = 5) {
        auto t = std::make_shared<AnimatedText>();
        t->setColorIndex(colour);
        t->setText(value);
        return t;
    };
    const Position square(100, 100, 7);
    g_map.addThing(text("999"), square);
    g_map.addThing(text("1"), square);
    ASSERT_EQ(g_map.getAnimatedTexts().size(), 1u);
    // Merging rewrites the text already on the map, so this one pointer shows the later result
    // too: 999 + 1 = 1000, then 1000 - 1030 = -30.
    const auto first = std::static_pointer_cast<AnimatedText>(g_map.getAnimatedTexts()[0]);
    EXPECT_EQ(first->getText(), "1000");

    g_map.addThing(text("-1030"), square);
    EXPECT_EQ(first->getText(), "-30");
    g_map.addThing(text("5", 6), square); // another colour stacks, 12 pixels lower
    ASSERT_EQ(g_map.getAnimatedTexts().size(), 2u);
    EXPECT_EQ(std::static_pointer_cast<AnimatedText>(g_map.getAnimatedTexts()[1])->getOffset(), Point(0, 12));

    advance(150);
    g_map.addThing(text("5"), square); // too late to merge; the last text is old enough to overlap
    ASSERT_EQ(g_map.getAnimatedTexts().size(), 3u);
    EXPECT_EQ(std::static_pointer_cast<AnimatedText>(g_map.getAnimatedTexts()[2])->getOffset(), Point(0, 12));
}

TEST_F(ShortLivedThingsTest, MissilesFlyForTheSquareRootOfTheirDistance)
{
    struct Case
    {
        Position to;
        bool item;
        float duration;
        Point delta;
        Qvc::Direction direction;
    };
    const Position from(100, 100, 7);
    // A flight lasts 150 ms times the square root of the distance in squares. For (4, 4) the
    // distance is 5.657, its root 2.378, the time 356.8 ms, and an item takes half of that. Zero
    // distance still gives 150 ms. A distance of 1000 is timed as 300, 150 * 17.32 = 2598.1,
    // though the delta keeps the full 1000 * 32 pixels.
    const Case cases[] = {
        {{101, 100, 7}, false, 150.0f, {32, 0}, Qvc::East},
        {{100, 99, 7}, false, 150.0f, {0, -32}, Qvc::North},
        {{104, 104, 7}, false, 356.8f, {128, 128}, Qvc::SouthEast},
        {{104, 104, 7}, true, 178.4f, {128, 128}, Qvc::SouthEast},
        {{100, 100, 7}, false, 150.0f, {0, 0}, Qvc::East},
        {{1100, 100, 7}, false, 2598.1f, {32000, 0}, Qvc::East},
    };
    for (const Case& c : cases) {
        auto missile = std::make_shared<Missile>();
        if (c.item)
            missile->setItemId(ids::Ground);
        missile->setPath(from, c.to);
        EXPECT_NEAR(missile->getDuration(), c.duration, 0.1f) << c.to.x;
        EXPECT_EQ(missile->getDelta(), c.delta);
        EXPECT_EQ(missile->getDirection(), c.direction);
    }

    // Half-way through its 300 ms, a four-square flight at scale 2 is 128 pixels along.
    auto missile = std::make_shared<Missile>();
    missile->setPath(from, Position(104, 100, 7));
    advance(150);
    EXPECT_EQ(missile->getFlightOffset(2.0f), Point(128, 0));
    // With travel switched off the offset is zero at once, even in the middle of the flight.
    missile->setTravel(false);
    EXPECT_EQ(missile->getFlightOffset(2.0f), Point(0, 0));
}

TEST_F(ShortLivedThingsTest, EffectIdsOutsideTheTypesAreNone)
{
    auto effect = std::make_shared<Effect>();
    for (const uint32_t id : {0u, 3u, 65536u}) {
        effect->setId(id);
        EXPECT_EQ(effect->getId(), 0u) << id;
    }
    // The id is cut to 16 bits before it is compared with the types: 65538 becomes 2 and is
    // accepted, as 65536 above becomes 0.
    effect->setId(65536 + 2);
    EXPECT_EQ(effect->getId(), 2u);
}

class EffectLoopTest : public ShortLivedThingsTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, so that the types loaded below are the ones in place when a
        // test starts. Effect type 1 is still, type 2 has two phases of 100 ms.
        ShortLivedThingsTest::SetUp();
        DatWriter dat;
        dat.item().group({});
        dat.effect().group({});
        dat.effect().group({.phases = 2, .durations = {{100, 100}, {100, 100}}});
        put("Loop.dat", dat.bytes());
        ASSERT_TRUE(g_things.loadDat("/Loop"));
    }

    /// Effect type 2, whose animation lasts 200 ms.
    static EffectPtr animated()
    {
        auto effect = std::make_shared<Effect>();
        effect->setId(2);
        return effect;
    }
};

TEST_F(EffectLoopTest, LoopingAgainReplacesTheEarlierCycle)
{
    auto still = std::make_shared<Effect>();
    still->setId(1);
    still->loop(); // no animation, no cycle
    EXPECT_EQ(still.use_count(), 1);

    EffectPtr effect = animated();
    effect->loop();
    advance(100);
    effect->loop(); // the first cycle was due at 200 ms
    // The clock is now at 250 ms. Had the cycle due at 200 ms survived the second loop(), the
    // timer would show no more than 50 here.
    advance(150);
    EXPECT_EQ(effect->getTimer().ticksElapsed(), 250);
    advance(100); // the second cycle, due at 300 ms, restarted the animation
    EXPECT_LT(effect->getTimer().ticksElapsed(), 100);
}

TEST_F(EffectLoopTest, ALoopEndsWhenTheEffectLeavesItsSquareOrIsLetGo)
{
    const Position pos(100, 100, 7);
    g_map.setCentralPosition(pos);

    // Removed by its own duration while a script still holds it: no restart after 500 ms.
    EffectPtr effect = animated();
    effect->setCustomDuration(500);
    g_map.addThing(effect, pos, -1);
    effect->loop();
    // Steps of 100 ms let the restarts at 200 and 400 ms and the removal at 500 ms come in their
    // turn, and go on past 600 ms, where the next restart would fall. 700 - 400 leaves 300 on the
    // timer.
    for (int i = 0; i < 7; ++i)
        advance(100);
    ASSERT_TRUE(g_map.getTile(pos));
    EXPECT_TRUE(g_map.getTile(pos)->getEffects().empty());
    EXPECT_EQ(effect->getTimer().ticksElapsed(), 300) << "restarted at 400 ms, and not at 600";

    // Dropped with the map's tiles, which tell their things nothing: the cycle does not keep it.
    EffectPtr dropped = animated();
    dropped->setCustomDuration(500);
    g_map.addThing(dropped, pos, -1);
    dropped->loop();
    const std::weak_ptr<Effect> watched = dropped;
    // The test's own reference must go before the map is cleaned; after that only the pending
    // cycle could still hold the effect.
    dropped.reset();
    g_map.clean();
    for (int i = 0; i < 7; ++i)
        advance(100);
    EXPECT_TRUE(watched.expired());
}

} // namespace

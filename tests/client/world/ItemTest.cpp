/*
 * Checks items: which sprite patterns they pick, how ids and counts are interpreted, container
 * slots, and drawing through an attached painter. The pattern tests share patternsOf, which starts
 * each output at -1, so a rule that writes nothing can be told from one that writes 0. Which rule
 * applies depends on the item's type: stack count, fluid colour, the hooks of its tile, or its
 * position.
 */
#include "MapFixture.h"

#include <gmock/gmock.h>

namespace {

using ItemTest = MapTest;

struct Patterns
{
    int x = -1;
    int y = -1;
    int z = -1;
    bool operator==(const Patterns&) const = default;
};

// The test library uses this operator to print both sides when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Patterns& p)
{
    return out << '(' << p.x << ", " << p.y << ", " << p.z << ')';
}

Patterns patternsOf(const Item& item)
{
    Patterns p;
    item.calculatePatterns(p.x, p.y, p.z);
    return p;
}

// Counts 1 to 4 use the first row, x being the count minus 1. The second row starts at 5 and moves
// on at 10, 25 and 50. A count of 0 looks like 1, and -1 looks like the largest pile.
TEST_F(ItemTest, StackablePatternsFollowTheCount)
{
    const struct
    {
        int count;
        int x;
        int y;
    } cases[] = {{0, 0, 0},  {1, 0, 0},  {4, 3, 0},  {5, 0, 1},  {7, 0, 1},   {9, 0, 1}, {10, 1, 1},
                 {24, 1, 1}, {25, 2, 1}, {49, 2, 1}, {50, 3, 1}, {100, 3, 1}, {-1, 3, 1}};
    ItemPtr coins = item(ids::Coins);
    for (const auto& c : cases) {
        coins->setCount(c.count);
        EXPECT_EQ(patternsOf(*coins), (Patterns{c.x, c.y, -1})) << c.count;
    }
}

// The colour picks the cell in rows of four: colour 7 is x = 7 % 4 = 3, y = 7 / 4 = 1. Sub types
// 18 and -3 fall back to the first cell, yet getSubType still returns them as they were set.
TEST_F(ItemTest, FluidPatternsFollowTheColourOfTheSubType)
{
    const struct
    {
        uint16_t id;
        int subType;
        int x;
        int y;
    } cases[] = {
        {ids::Flask, 2, 3, 1},                                                  // colour 7
        {ids::Flask, 5, 2, 0},                                                  // colour 2
        {ids::Flask, 8, 1, 1},                                                  // colour 5
        {ids::Flask, 17, 3, 0},                                                 // colour 3
        {ids::Flask, 18, 0, 0}, {ids::Flask, -3, 0, 0}, {ids::Splash, 2, 3, 1}, // y = 1 mod 2
        {ids::Splash, 9, 2, 1},                                                 // colour 6
    };
    for (const auto& c : cases) {
        ItemPtr fluid = item(c.id);
        fluid->setCount(c.subType);
        EXPECT_EQ(patternsOf(*fluid), (Patterns{c.x, c.y, -1})) << c.id << " " << c.subType;
        EXPECT_EQ(fluid->getSubType(), c.subType);
    }
}

// The lamp is never added to the tile; its position is enough to find the hooks. With both hooks
// present the south one decides, changing x from 2 to 1.
TEST_F(ItemTest, HangablePatternsFollowTheHooksOfTheirTile)
{
    const Position pos(50, 50, 7);
    ItemPtr lamp = item(ids::Lamp);
    lamp->setPosition(pos);
    EXPECT_EQ(patternsOf(*lamp), Patterns()) << "no tile: nothing written";

    g_map.addThing(item(ids::HookEast), pos);
    lamp->setPosition(pos);
    EXPECT_EQ(patternsOf(*lamp), (Patterns{2, -1, -1}));

    g_map.addThing(item(ids::HookSouth), pos);
    EXPECT_EQ(patternsOf(*lamp), (Patterns{1, -1, -1}));

    ItemPtr rope = item(ids::Rope);
    rope->setPosition(pos);
    EXPECT_EQ(patternsOf(*rope), (Patterns{0, -1, -1}));

    ItemPtr elsewhere = item(ids::Lamp);
    g_map.addThing(item(ids::Ground), Position(51, 50, 7));
    elsewhere->setPosition(Position(51, 50, 7));
    EXPECT_EQ(patternsOf(*elsewhere), Patterns()) << "no hook: nothing written";
}

// Here z is written as well, which the stack, fluid and hook rules leave alone. Item 0 writes
// nothing.
TEST_F(ItemTest, OtherPatternsFollowThePosition)
{
    ItemPtr patterned = item(ids::Patterned);
    patterned->setPosition(Position(101, 202, 7));
    EXPECT_EQ(patternsOf(*patterned), (Patterns{1, 1, 0}));

    ItemPtr none = item(0);
    EXPECT_EQ(patternsOf(*none), Patterns());
}

// Ids are cut to 16 bits before they arrive, so 70000 becomes 4464 and -5 becomes 65531. Both lie
// past the item types and end as 0.
TEST_F(ItemTest, IdsOutsideTheItemTypesBecomeZero)
{
    for (const int id : {0, ids::Big + 1, 70000, -5}) {
        ItemPtr bad = item(uint16_t(id));
        EXPECT_EQ(bad->getId(), 0u) << id;
        EXPECT_FALSE(bad->isValid());
    }
    ItemPtr good = item(ids::Torch);
    EXPECT_TRUE(good->isValid());
    EXPECT_NE(good->getAnimator(), nullptr);
    // A new id must also drop the animator of the old type, or the item would go on animating.
    good->setId(ids::Common);
    EXPECT_EQ(good->getAnimator(), nullptr);
}

// The raw number is kept whatever the type is. getCount and getSubType interpret it, so an item
// that doesn't stack reports a count of 1 although 9 was stored.
TEST_F(ItemTest, CountAndSubTypeDependOnTheType)
{
    ItemPtr plain = item(ids::Common);
    plain->setCount(9);
    EXPECT_EQ(plain->getCount(), 1);
    EXPECT_EQ(plain->getSubType(), 0);
    EXPECT_EQ(plain->getCountOrSubType(), 9);

    ItemPtr coins = item(ids::Coins);
    coins->setCount(37);
    EXPECT_EQ(coins->getCount(), 37);
}

TEST_F(ItemTest, AnimationPhaseUsesTheItemsOwnAnimator)
{
    ItemPtr torch = item(ids::Torch);
    EXPECT_EQ(torch->getAnimationPhase(false), 3);
    // The starting phase is not fixed, so the test compares with it: 100 ms later the phase is one
    // further, wrapping after the fourth.
    const int start = torch->getAnimationPhase(true);
    advance(100);
    EXPECT_EQ(torch->getAnimationPhase(true), (start + 1) % 4);
    EXPECT_EQ(item(ids::Common)->getAnimationPhase(true), 0);
}

TEST_F(ItemTest, TooltipNeedsAllThreeValues)
{
    ItemPtr tipped = item(ids::Common);
    tipped->setTooltip(5, "a", "b");
    EXPECT_EQ(tipped->getTooltipClientId(), 5);
    EXPECT_EQ(tipped->getTooltipText(), "b");
    tipped->setTooltip(5, "a", "");
    EXPECT_EQ(tipped->getTooltipClientId(), 0);
    EXPECT_EQ(tipped->getTooltipName(), "");
    // All values are filled in again first, so the next call has something to clear.
    tipped->setTooltip(5, "a", "b");
    tipped->setTooltip(0, "a", "b");
    EXPECT_EQ(tipped->getTooltipClientId(), 0);
}

TEST_F(ItemTest, ContainerIndexesOutsideTheListAreRefused)
{
    ItemPtr bag = item(ids::Common);
    bag->addContainerItem(item(ids::Coins));
    bag->addContainerItem(item(ids::Flask));
    // Index 1 replaces the flask rather than inserting before it, so the list still has two
    // entries.
    EXPECT_TRUE(bag->addContainerItemIndexed(item(ids::Torch), 1));
    EXPECT_EQ(bag->getContainerItem(1)->getId(), ids::Torch);
    // Removing leaves an empty slot instead of closing the gap, so the indexes of the other items
    // stay valid and callers must expect null.
    EXPECT_TRUE(bag->removeContainerItem(0));
    EXPECT_EQ(bag->getContainerItem(0), nullptr);
    EXPECT_EQ(bag->getContainerItems().size(), 2u);

    // Only the difference is compared, as the log may already hold errors. Each of the four
    // refused calls must add one; index 2 equals the size and is already outside.
    const size_t errorsBefore = logged(Fw::LogError).size();
    EXPECT_EQ(bag->getContainerItem(2), nullptr);
    EXPECT_EQ(bag->getContainerItem(-1), nullptr);
    EXPECT_FALSE(bag->addContainerItemIndexed(item(ids::Coins), 2));
    EXPECT_FALSE(bag->removeContainerItem(-1));
    EXPECT_EQ(bag->getContainerItems().size(), 2u);
    EXPECT_EQ(logged(Fw::LogError).size() - errorsBefore, 4u);
}

TEST_F(ItemTest, DrawsThroughTheAttachedPainter)
{
    ItemPtr flask = item(ids::Flask);
    flask->draw(Point(0, 0), 1.0f, true); // nothing attached: skipped

    PainterRecorder painter;
    world::setPainter(&painter);
    flask->setCount(2);
    flask->setColor(Color::red);
    flask->setMarked("green");
    flask->draw(Point(64, 32), 2.0f, false);
    item(0)->draw(Point(0, 0), 1.0f, true);
    // The z pattern the caller gave stays: the fluid rule writes only x and y.
    EXPECT_EQ(flask->getExactSize(0, 9, 9, 9, 5), 3190);
    // The painter is a local object, so it is detached before it goes out of scope.
    world::setPainter(nullptr);

    // One drawing is recorded, because item 0 draws nothing. Sub type 2 gives the pattern 3, 1, as
    // in the fluid test.
    ASSERT_EQ(painter.things.size(), 1u);
    const auto& [type, draw] = painter.things.front();
    EXPECT_EQ(type, ids::Flask);
    EXPECT_EQ(draw.dest, Point(64, 32));
    EXPECT_EQ(draw.xPattern, 3);
    EXPECT_EQ(draw.yPattern, 1);
    EXPECT_EQ(draw.color, Color::red);
    ASSERT_EQ(painter.outlines.size(), 1u);
    EXPECT_EQ(painter.outlines[0].rect, Rect(64, 32, 64, 64));
    EXPECT_EQ(painter.outlines[0].width, 4);
}

} // namespace

/*
 * Covers what Thing does for items and creatures alike: stack priority, position changes, the
 * meaning of positions off the map, the marking colour and the answers given without a type. An x
 * of 65535 stands for a place off the map, where y and z take on other meanings. PositionWatcher
 * and the fixture's hooks record calls, so the tests can also see that something was not called.
 */
#include "MapFixture.h"

#include <gmock/gmock.h>

namespace {

using ThingTest = MapTest;

// Records each notification with the new position first and the old one second.
class PositionWatcher : public Item
{
public:
    void onPositionChange(const Position& newPos, const Position& oldPos) override
    {
        changes.push_back({newPos, oldPos});
    }
    std::vector<std::pair<Position, Position>> changes;
};

TEST_F(ThingTest, StackPriorityFollowsTheFirstPlacementFlag)
{
    const struct
    {
        uint16_t id;
        int priority;
    } cases[] = {
        {ids::Ground, 0}, {ids::GroundTop, 0}, {ids::Border, 1}, {ids::Bottom, 2},
        {ids::Top, 3},    {ids::Common, 5},    {ids::Splash, 5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(item(c.id)->getStackPriority(), c.priority) << c.id;
    // A creature's 4 lies between the top items at 3 and the common ones at 5.
    EXPECT_EQ(std::make_shared<TestCreature>()->getStackPriority(), 4);
}

TEST_F(ThingTest, SetPositionReportsOnlyRealChanges)
{
    auto thing = std::make_shared<PositionWatcher>();
    thing->setPosition(Position(10, 10, 7));
    thing->setPosition(Position(10, 10, 7));
    thing->setPosition(Position(10, 10, 6));
    // Three calls, two changes: the second call repeats the position and is not reported. The
    // first change has the default Position as its old value.
    ASSERT_EQ(thing->changes.size(), 2u);
    EXPECT_EQ(thing->changes[0].second, Position());
    EXPECT_EQ(thing->changes[1].first, Position(10, 10, 6));
    EXPECT_EQ(thing->changes[1].second, Position(10, 10, 7));
}

TEST_F(ThingTest, StackPosOffTheMapComesFromTheSlotForItemsOnly)
{
    ItemPtr slotted = item(ids::Common);
    slotted->setPosition(Position(65535, 3, 0));
    EXPECT_EQ(slotted->getStackPos(), 0);
    // Off the map an item's stack position is its z, here 7.
    slotted->setPosition(Position(65535, 64 + 2, 7));
    EXPECT_EQ(slotted->getStackPos(), 7);

    auto creature = std::make_shared<TestCreature>(1);
    creature->setPosition(Position(65535, 3, 0));
    // The same place gives a creature -1 and a logged error.
    EXPECT_EQ(creature->getStackPos(), -1);
    EXPECT_THAT(logged(Fw::LogError), ::testing::Contains("got a thing with invalid stackpos"));

    ItemPtr ground = item(ids::Ground);
    ItemPtr common = item(ids::Common);
    g_map.addThing(ground, Position(100, 100, 7));
    g_map.addThing(common, Position(100, 100, 7));
    EXPECT_EQ(common->getStackPos(), 1);
    EXPECT_EQ(common->getTile(), g_map.getTile(Position(100, 100, 7)));
}

TEST_F(ThingTest, ParentContainerIsAskedOnlyForContainerSlots)
{
    ItemPtr inside = item(ids::Common);
    inside->setPosition(Position(65535, 64 + 5, 2));
    EXPECT_EQ(inside->getParentContainer(), nullptr);
    inside->setPosition(Position(65535, 3, 0));
    EXPECT_EQ(inside->getParentContainer(), nullptr);
    inside->setPosition(Position(100, 64 + 5, 7));
    EXPECT_EQ(inside->getParentContainer(), nullptr);
    // The three results are null alike, so only the recorded question tells them apart. The
    // container id is y - 64, here 5; y = 3 is below that range, and x = 100 lies on the map.
    EXPECT_EQ(m_hooks.askedContainers, std::vector<int>{5});
}

TEST_F(ThingTest, MarkedColourPulsesOncePerSecond)
{
    ItemPtr marked = item(ids::Common);
    EXPECT_EQ(marked->getMarkedColor(), Color::white);

    marked->setMarked("#ff0000");
    const struct
    {
        int64_t ms;
        float alpha;
    } cases[] = {{1000, 0.6f}, {1500, 0.1f}, {2250, 0.35f}, {2999, 0.599f}};
    // Alpha is 0.1 plus the distance from the middle of the second, in seconds. At 2250 ms that is
    // 0.1 + 0.25 = 0.35, at 1500 ms the low point of 0.1. The colour itself does not change.
    for (const auto& c : cases) {
        setMillis(c.ms);
        const Color color = marked->getMarkedColor();
        EXPECT_NEAR(color.a(), c.alpha, 1e-5) << c.ms;
        EXPECT_FLOAT_EQ(color.r(), 1.0f);
        EXPECT_FLOAT_EQ(color.g(), 0.0f);
    }

    // Clearing keeps the colour for the next time; a new text replaces it.
    marked->setMarked("");
    EXPECT_FALSE(marked->isMarked());
    EXPECT_EQ(marked->getMarkedColor(), Color::white);
    marked->setMarked("blue");
    EXPECT_FLOAT_EQ(marked->getMarkedColor().b(), 1.0f);
    EXPECT_FLOAT_EQ(marked->getMarkedColor().r(), 0.0f);
}

TEST_F(ThingTest, AThingWithoutTypeAnswersFromTheNullType)
{
    auto thing = std::make_shared<Thing>();
    EXPECT_EQ(thing->getThingType(), g_things.getNullThingType());
    EXPECT_FALSE(thing->isGround());
    EXPECT_EQ(thing->getAnimationPhases(), 0);
    EXPECT_EQ(thing->getAnimator(), nullptr);
    // With no placement flag set, the priority falls through to 5, as for a common item.
    EXPECT_EQ(thing->getStackPriority(), 5);
}

} // namespace

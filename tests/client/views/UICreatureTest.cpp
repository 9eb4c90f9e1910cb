/*
 * Checks how the creature widget shares its state with the creature it holds, and where that
 * creature lands in pixels. The widget keeps its own direction, animation switch and walking
 * speed; setOutfit makes a creature if there is none and hands it those values, after which the
 * setters reach both. The first two tests use a bare widget with no parent, the third draws one
 * under the root.
 */
#include "GameWidgetFixture.h"

#include "client/views/UICreature.h"
#include "client/world/Creature.h"
#include "client/world/Outfit.h"

namespace {

using UICreatureTest = GameWidgetTest;

Outfit personOutfit()
{
    Outfit outfit;
    outfit.setId(widgetids::Person);
    return outfit;
}

TEST_F(UICreatureTest, AnOutfitMakesACreatureThatTakesTheWidgetsDirectionAnimationAndSpeed)
{
    const auto widget = std::make_shared<UICreature>();
    EXPECT_FALSE(widget->getCreature());
    EXPECT_EQ(widget->getDirection(), Qvc::South);
    EXPECT_FALSE(widget->isAnimating());
    EXPECT_FALSE(widget->isFixedCreatureSize());
    EXPECT_EQ(widget->getWalkSpeed(), 100);
    // Without a creature these are the widget's alone.
    widget->setDirection(Qvc::West);
    widget->setAnimate(true);
    widget->setWalkSpeed(0);
    // The speed is held to at least 1, and it is this stored 1, not the 0 passed in, that the new
    // creature receives below.
    EXPECT_EQ(widget->getWalkSpeed(), 1);

    widget->setOutfit(personOutfit());
    const CreaturePtr creature = widget->getCreature();
    ASSERT_TRUE(creature);
    EXPECT_EQ(creature->getOutfit().getId(), widgetids::Person);
    EXPECT_EQ(creature->getDirection(), Qvc::West);
    EXPECT_TRUE(creature->isAnimateInPlace());
    EXPECT_EQ(creature->getAnimationSpeedPercent(), 1);

    // With a creature the setters reach it; a second outfit keeps the creature.
    widget->setDirection(Qvc::North);
    widget->setAnimate(false);
    widget->setWalkSpeed(250);
    EXPECT_EQ(creature->getDirection(), Qvc::North);
    EXPECT_FALSE(creature->isAnimateInPlace());
    EXPECT_EQ(creature->getAnimationSpeedPercent(), 250);
    widget->setOutfit(Outfit());
    EXPECT_EQ(widget->getCreature(), creature);

    // A creature set from outside is only stored.
    const auto other = std::make_shared<Creature>();
    widget->setCreature(other);
    EXPECT_EQ(widget->getCreature(), other);
    // The widget faces North by now, so South shows that setCreature pushes none of the widget's
    // settings onto the creature.
    EXPECT_EQ(other->getDirection(), Qvc::South);
    widget->setCreature(nullptr);
    EXPECT_FALSE(widget->getCreature());
}

TEST_F(UICreatureTest, OutfitStyleKeysChangeOneFieldOfTheCurrentOutfit)
{
    const auto widget = std::make_shared<UICreature>();
    widget->applyStyle(styleNode("Creature\n  direction: 1\n  walk-speed: 150\n  fixed-creature-size: true\n"
                                 "  outfit-id: 1\n  outfit-head: 3\n  outfit-body: 4\n  outfit-legs: 5\n"
                                 "  outfit-feet: 6\n"));
    EXPECT_TRUE(widget->isFixedCreatureSize());
    ASSERT_TRUE(widget->getCreature());
    const Outfit& outfit = widget->getCreature()->getOutfit();
    EXPECT_EQ(outfit.getId(), widgetids::Person);
    EXPECT_EQ(outfit.getHead(), 3);
    EXPECT_EQ(outfit.getFeet(), 6);
    EXPECT_EQ(outfit.getFeetColor(), getOutfitColor(6));
    EXPECT_EQ(widget->getCreature()->getDirection(), Qvc::East);
    EXPECT_EQ(widget->getCreature()->getAnimationSpeedPercent(), 150);

    // One key alone must edit the outfit in place: the head keeps the 3 of the first style instead
    // of falling back to a default.
    widget->applyStyle(styleNode("Creature\n  outfit-body: 9\n"));
    EXPECT_EQ(widget->getCreature()->getOutfit().getBody(), 9);
    EXPECT_EQ(widget->getCreature()->getOutfit().getHead(), 3);
}

TEST_F(UICreatureTest, TheOutfitFillsThePaddingRectOrSitsInAFixedSizeCell)
{
    // 64 x 64 with 4 pixels of padding: the padding rect is (104, 104)-(167, 167).
    const auto widget = this->widget<UICreature>(root, Rect(100, 100, 72, 72));
    widget->setPadding(4);
    widget->setOutfit(personOutfit());
    render();
    // By its exact size, 32: twice over the whole padding rect (its outermost pixels blend with the edge).
    for (const Point& p : {Point(105, 105), Point(166, 166), Point(135, 135)})
        EXPECT_TRUE(shows(p.x, p.y, kMagenta)) << p.x << "," << p.y;
    EXPECT_TRUE(shows(102, 102, kTransparentBlack));

    // The colour tells the direction apart: the person is magenta facing South, the widget's
    // default, and green facing West.
    widget->setDirection(Qvc::West);
    render();
    EXPECT_TRUE(shows(135, 135, kGreen));

    // A fixed size shows at least 48 pixels: the 32-pixel cell at 16 to 47 of 48, scaled by 64 / 48.
    widget->setFixedCreatureSize(true);
    render();
    // The cell starts at 104 + 16 * 64 / 48, about 125, so 110 is now empty although the creature
    // covered it before, while 130 and 165 lie inside.
    EXPECT_TRUE(shows(110, 110, kTransparentBlack));
    EXPECT_TRUE(shows(130, 130, kGreen));
    EXPECT_TRUE(shows(165, 165, kGreen));

    // The point (150, 150) lay inside the creature in both layouts, so an empty pixel there means
    // nothing is drawn without one.
    widget->setCreature(nullptr);
    render();
    EXPECT_TRUE(shows(150, 150, kTransparentBlack));
}

} // namespace

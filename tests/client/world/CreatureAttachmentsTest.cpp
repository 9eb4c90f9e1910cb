/*
 * Exercises what a creature carries besides its outfit: coloured squares, attached effects, title
 * and text, widget lists and a blinking shield picture. Each test makes its own creature and reads
 * the results back through getters; nothing is rendered. Hiding and blinking depend on time, so
 * those tests move the manual clock with advance, which also polls the dispatcher. Checks placed
 * one millisecond before and at a deadline pin down when a change happens.
 */
#include "CreatureFixture.h"

#include "client/world/Effect.h"
#include "client/world/StaticText.h"

#include "framework/ui/UIWidget.h"

#include <gtest/gtest.h>

TEST_F(CreatureTest, TimedSquaresTakeTheColourCubeAndHideASecondAfterEachCall)
{
    const auto creature = make();
    const struct
    {
        // The index is read as three base-6 digits for red, green and blue, each worth 51: 215 = 5
        // * 36 + 5 * 6 + 5 gives 255 in each channel, and 36 gives red 51 alone. 216 is past the
        // last combination and gives black.
        uint8_t index;
        Color color;
    } cases[] = {{215, Color(255, 255, 255)},
                 {0, Color(0, 0, 0)},
                 {216, Color(0, 0, 0)},
                 {36, Color(51, 0, 0)},
                 {1, Color(0, 0, 51)}};
    for (const auto& c : cases) {
        creature->addTimedSquare(c.index);
        EXPECT_EQ(creature->getTimedSquareColor(), c.color) << int(c.index);
    }
    EXPECT_TRUE(creature->isTimedSquareVisible());
    // The clock stood still during the five calls above, so their hides all fall due together at
    // 1000 ms.
    advance(1000);
    EXPECT_FALSE(creature->isTimedSquareVisible());

    // The first call's hide also takes away a square shown 600 ms later.
    creature->addTimedSquare(1);
    advance(600);
    creature->addTimedSquare(2);
    // This reaches 600 + 399 = 999 ms after the first call. The next millisecond triggers its
    // hide, when the second square is only 400 ms old.
    advance(399);
    EXPECT_TRUE(creature->isTimedSquareVisible());
    advance(1);
    EXPECT_FALSE(creature->isTimedSquareVisible());
    // Now 1600 ms after the first call, the second call's own hide is due; it must leave the
    // square hidden.
    advance(600);
    EXPECT_FALSE(creature->isTimedSquareVisible());
}

TEST_F(CreatureTest, StaticAndSpecialSquaresStayUntilHidden)
{
    const auto creature = make();
    EXPECT_FALSE(creature->isStaticSquareVisible());
    EXPECT_FALSE(creature->isSpecialSquareVisible());
    creature->showStaticSquare(Color(51, 102, 153));
    // Setting the colour is enough to show the special square; no separate show call is made.
    creature->setSpecialSquareColor(Color(10, 20, 30));
    advance(5000);
    EXPECT_TRUE(creature->isStaticSquareVisible());
    EXPECT_EQ(creature->getStaticSquareColor(), Color(51, 102, 153));
    EXPECT_TRUE(creature->isSpecialSquareVisible());
    EXPECT_EQ(creature->getSpecialSquareColor(), Color(10, 20, 30));
    creature->hideStaticSquare();
    creature->hideSpecialSquare();
    EXPECT_FALSE(creature->isStaticSquareVisible());
    EXPECT_FALSE(creature->isSpecialSquareVisible());
}

TEST_F(CreatureTest, AttachedEffectsTakeTheEightSlotsInTurn)
{
    const auto creature = make();
    for (uint16_t id = 1; id <= 9; ++id)
        creature->addEffect(id);
    const auto& slots = creature->getAttachedEffects();
    // The ninth replaces the first; the others keep their slots.
    EXPECT_EQ(slots[1]->getId(), 9u);
    // Slots follow a running count taken modulo 8: the eighth call lands in slot 0 and the ninth
    // in slot 1. The tenth call below lands in slot 2 whatever its id, whereas 999 modulo 8 would
    // be 7.
    EXPECT_EQ(slots[0]->getId(), 8u);
    for (uint16_t id = 2; id <= 7; ++id)
        EXPECT_EQ(slots[id]->getId(), id);
    // An id the thing types do not hold plays nothing but still takes its slot.
    creature->addEffect(999);
    EXPECT_EQ(slots[2]->getId(), 0u);
    EXPECT_EQ(slots[2]->getTimer().ticksElapsed(), 0);
}

TEST_F(CreatureTest, TitleAndTextBelowKeepTheirStyling)
{
    const auto creature = make();
    EXPECT_EQ(creature->getText(), "");
    EXPECT_FALSE(creature->getTextLabel());
    creature->setText("hunting", Color(255, 0, 0));
    ASSERT_TRUE(creature->getTextLabel());
    EXPECT_EQ(creature->getTextLabel()->getText(), "hunting");
    EXPECT_EQ(creature->getTextLabel()->getColor(), Color(255, 0, 0));
    // Holding the pointer lets the test tell a label that was emptied and turned white from a new
    // one put in its place.
    const StaticTextPtr label = creature->getTextLabel();
    creature->clearText();
    EXPECT_EQ(creature->getText(), "");
    EXPECT_EQ(creature->getTextLabel(), label) << "the label is kept for the next text";
    EXPECT_EQ(label->getColor(), Color::white);

    EXPECT_EQ(creature->getTitleFont(), Creature::kDefaultTitleFont);
    creature->setTitleStyling("terminus-14px");
    EXPECT_EQ(creature->getTitleFont(), "terminus-14px");
    creature->setTitleStyling("");
    EXPECT_EQ(creature->getTitleFont(), Creature::kDefaultTitleFont);

    // The colour is set before there is a title and must survive setTitle; clearTitle then resets
    // both the text and the colour.
    creature->setTitleColorIndex(94);
    creature->setTitle("Lord");
    EXPECT_EQ(creature->getTitleColor(), getOutfitColor(94));
    creature->clearTitle();
    EXPECT_EQ(creature->getTitle(), "");
    EXPECT_EQ(creature->getTitleColor(), Color::white);

    creature->setTitleShader("Glow");
    EXPECT_EQ(creature->getTitleShader(), nullptr) << "no game, no shaders";
}

TEST_F(CreatureTest, WidgetListsKeepOneEntryEachAndDestroyWhatTheyTakeOut)
{
    const auto creature = make();
    const auto first = std::make_shared<UIWidget>();
    const auto second = std::make_shared<UIWidget>();
    const auto below = std::make_shared<UIWidget>();
    EXPECT_TRUE(creature->getTopWidgets().empty());

    creature->addTopWidget(first);
    creature->addTopWidget(second);
    // A repeated widget keeps its first position and a null is dropped, so the top list ends as
    // first, second.
    creature->addTopWidget(first);
    creature->addTopWidget(nullptr);
    creature->addBottomWidget(below);
    // Uniqueness holds within one list only: second now sits in both the top and the directional
    // list.
    creature->addDirectionalWidget(second);
    EXPECT_EQ(creature->getTopWidgets(), (std::vector<UIWidgetPtr>{first, second}));
    EXPECT_EQ(creature->getBottomWidgets(), std::vector<UIWidgetPtr>{below});
    EXPECT_EQ(creature->getDirectionalWidgets(), std::vector<UIWidgetPtr>{second});

    // Removing a widget the list does not hold destroys nothing.
    creature->removeBottomWidget(first);
    creature->removeBottomWidget(nullptr);
    EXPECT_FALSE(first->isDestroyed());
    EXPECT_EQ(creature->getBottomWidgets().size(), 1u);

    creature->removeTopWidget(first);
    EXPECT_TRUE(first->isDestroyed());
    EXPECT_EQ(creature->getTopWidgets(), std::vector<UIWidgetPtr>{second});

    creature->clearBottomWidgets();
    EXPECT_TRUE(below->isDestroyed());
    EXPECT_TRUE(creature->getBottomWidgets().empty());
    EXPECT_EQ(creature->getDirectionalWidgets().size(), 1u) << "each list clears alone";

    // The widget second is still in two lists, so this clear meets it twice and must empty both
    // lists all the same.
    creature->clearWidgets();
    EXPECT_TRUE(second->isDestroyed());
    EXPECT_TRUE(creature->getTopWidgets().empty());
    EXPECT_TRUE(creature->getDirectionalWidgets().empty());
}

TEST_F(CreatureTest, AShieldPictureBlinksEveryHalfSecondWhileTheShieldIsSet)
{
    const auto creature = make();
    // No texture source is attached here: the pictures stay empty and the blinking still runs.
    creature->setShieldTexture("/images/shield", true);
    EXPECT_FALSE(creature->getStatusPicture(Creature::ShieldImage).texture);
    EXPECT_TRUE(creature->getStatusPicture(Creature::ShieldImage).quad.isEmpty());
    EXPECT_TRUE(creature->isShieldPictureShown());

    // Without a shield mark the picture toggles once and stays so.
    advance(499);
    // The first toggle is due at 500 ms, so nothing may change at 499. The 2000 ms further on
    // cover four more periods without another toggle.
    EXPECT_TRUE(creature->isShieldPictureShown());
    advance(1);
    EXPECT_FALSE(creature->isShieldPictureShown());
    advance(2000);
    EXPECT_FALSE(creature->isShieldPictureShown());

    // With a shield mark it keeps toggling until blinking is turned off, then shows for good.
    creature->setShield(3);
    // Going off and on again starts a new run from a shown picture, so the checks at 500, 1000,
    // 1500 and 2000 ms read hidden, shown, hidden, shown.
    creature->setShieldTexture("/images/shield", false);
    creature->setShieldTexture("/images/shield", true);
    std::vector<bool> shown;
    for (int step = 0; step < 4; ++step) {
        advance(500);
        shown.push_back(creature->isShieldPictureShown());
    }
    EXPECT_EQ(shown, (std::vector<bool>{false, true, false, true}));
    creature->setShieldTexture("/images/shield", false);
    // The last step left the picture shown, so a toggle still pending from the old run would hide
    // it here.
    advance(500);
    EXPECT_TRUE(creature->isShieldPictureShown());
    advance(2000);
    EXPECT_TRUE(creature->isShieldPictureShown());
}

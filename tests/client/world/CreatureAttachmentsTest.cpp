#include "CreatureFixture.h"

#include "client/world/Effect.h"
#include "client/world/StaticText.h"
#include "client/world/WorldHooks.h"

#include <gtest/gtest.h>

namespace {

/// Hooks of a game whose title-shader list holds "Glow".
class ShaderHooks : public WorldHooks
{
public:
    CreaturePtr getLocalPlayer() const override { return nullptr; }
    Position getLocalPlayerReferencePosition() const override { return {}; }
    ContainerPtr getContainer(int) const override { return nullptr; }
    bool isTileThingLuaCallbackEnabled() const override { return false; }
    std::string findTitleShader(const std::string& name) const override
    {
        return name == "glow" || name == "GLOW" || name == "Glow" ? "Glow" : "";
    }
};

} // namespace

TEST_F(CreatureTest, TimedSquaresTakeTheColourCubeAndHideASecondAfterEachCall)
{
    const auto creature = make();
    const struct
    {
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
    advance(1000);
    EXPECT_FALSE(creature->isTimedSquareVisible());

    // The first call's hide also takes away a square shown 600 ms later.
    creature->addTimedSquare(1);
    advance(600);
    creature->addTimedSquare(2);
    advance(399);
    EXPECT_TRUE(creature->isTimedSquareVisible());
    advance(1);
    EXPECT_FALSE(creature->isTimedSquareVisible());
    advance(600);
    EXPECT_FALSE(creature->isTimedSquareVisible());
}

TEST_F(CreatureTest, StaticAndSpecialSquaresStayUntilHidden)
{
    const auto creature = make();
    EXPECT_FALSE(creature->isStaticSquareVisible());
    EXPECT_FALSE(creature->isSpecialSquareVisible());
    creature->showStaticSquare(Color(51, 102, 153));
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

    creature->setTitleColorIndex(94);
    creature->setTitle("Lord");
    EXPECT_EQ(creature->getTitleColor(), getOutfitColor(94));
    creature->clearTitle();
    EXPECT_EQ(creature->getTitle(), "");
    EXPECT_EQ(creature->getTitleColor(), Color::white);

    // Only a shader the game lists is kept, under the game's own name.
    creature->setTitleShader("Glow");
    EXPECT_EQ(creature->getTitleShader(), "") << "no game, no shaders";
    ShaderHooks hooks;
    setWorldHooks(&hooks);
    creature->setTitleShader("GLOW");
    EXPECT_EQ(creature->getTitleShader(), "Glow");
    creature->setTitleShader("Sparkle");
    EXPECT_EQ(creature->getTitleShader(), "");
    creature->setTitleShader("glow");
    creature->setTitleShader("");
    EXPECT_EQ(creature->getTitleShader(), "");
    setWorldHooks(nullptr);
}

#include "GameWidgetFixture.h"

#include "client/views/UISprite.h"

namespace {

using UISpriteTest = GameWidgetTest;

TEST_F(UISpriteTest, ASpriteIsStretchedOverThePaddingRectInItsColour)
{
    const auto widget = this->widget<UISprite>(root, Rect(100, 100, 74, 74));
    widget->setPadding(5);
    widget->setSpriteId(1); // red, with a blue bottom-right quarter
    EXPECT_TRUE(widget->hasSprite());
    EXPECT_EQ(widget->getSpriteId(), 1);
    render();
    // Twice its size over (105, 105)-(168, 168).
    EXPECT_TRUE(shows(106, 106, kRed));
    EXPECT_TRUE(shows(135, 135, kRed));
    EXPECT_TRUE(shows(138, 138, kBlue));
    EXPECT_TRUE(shows(168, 168, kBlue));
    EXPECT_TRUE(shows(103, 103, kTransparentBlack));
    EXPECT_TRUE(shows(170, 170, kTransparentBlack));

    widget->setSpriteColor(Color(0, 255, 0)); // tints: red times green is black, blue stays out
    render();
    EXPECT_TRUE(shows(106, 106, kTransparentBlack));

    widget->applyStyle(styleNode("Sprite\n  sprite-color: white\n  sprite-visible: false\n"));
    render();
    EXPECT_TRUE(shows(106, 106, kTransparentBlack));
    widget->applyStyle(styleNode("Sprite\n  sprite-visible: true\n  sprite-id: 2\n"));
    render();
    EXPECT_TRUE(shows(150, 150, kGreen));

    // An id the file does not hold keeps the id but no picture; 0 drops both.
    widget->setSpriteId(999);
    EXPECT_EQ(widget->getSpriteId(), 999);
    EXPECT_FALSE(widget->hasSprite());
    // The id keeps 16 bits, and the picture is that of the id kept.
    widget->setSpriteId(65536 + 2);
    EXPECT_EQ(widget->getSpriteId(), 2);
    render();
    EXPECT_TRUE(shows(150, 150, kGreen));
    widget->setSpriteId(2);
    widget->clearSprite();
    EXPECT_EQ(widget->getSpriteId(), 0);
    EXPECT_FALSE(widget->hasSprite());
}

TEST_F(UISpriteTest, WithoutASpriteFileTheIdStaysAsItWas)
{
    const auto widget = std::make_shared<UISprite>();
    widget->setSpriteId(2);
    g_sprites.unload();
    widget->setSpriteId(1);
    EXPECT_EQ(widget->getSpriteId(), 2);
    EXPECT_TRUE(widget->hasSprite());
    widget->clearSprite();
    EXPECT_EQ(widget->getSpriteId(), 2);
}

} // namespace

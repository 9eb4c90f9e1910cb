/*
 * Checks which texts the item widget puts over an item, which item it holds or draws, and how both
 * look in pixels. The text rules are static functions that take the item and the current time as
 * arguments, so they are tested without a widget or a clock. The widget tests then cover the held
 * item, the appearance item that is drawn instead of it, the style keys, and the final scaling
 * with the count on top.
 */
#include "GameWidgetFixture.h"

#include "client/views/UIItem.h"
#include "client/world/Item.h"

#include "framework/ui/UIStyleKeys.h"

namespace {

using Texts = std::vector<UIItem::ItemText>;

// Each component is a byte divided by 255: the grey is 231 / 255 = 0.9058824, which the drawing
// test reads back as 231.
const Color kGrey(0.9058824f, 0.9058824f, 0.9058824f, 1.0f);
const Color kCyanText(0.0f, 1.0f, 1.0f, 1.0f);
const Color kViolet(0.8392157f, 0.5882353f, 1.0f, 1.0f);
const Color kLastMinute(0.9607843f, 0.3686275f, 0.3686275f, 1.0f);
const Color kMinutes(0.0f, 0.9215686f, 0.0f, 1.0f);

class UIItemTest : public GameWidgetTest
{
protected:
    static ItemPtr item(int id, int count = 1)
    {
        ItemPtr made = Item::create(id);
        made->setCount(count);
        return made;
    }
};

TEST_F(UIItemTest, CountTextsShowThousandsFromTenThousand)
{
    // 9999 is the last count written in full. From there on the thousands are cut off, not
    // rounded: 1234567 / 1000 gives 1234, and there is no larger unit than k.
    const std::pair<int, const char*> cases[] = {{0, "0"},       {1, "1"},       {9999, "9999"},
                                                 {10000, "10k"}, {25000, "25k"}, {1234567, "1234k"}};
    for (const auto& [count, text] : cases)
        EXPECT_EQ(UIItem::countText(count), text) << count;
}

TEST_F(UIItemTest, TheTextsOverAnItemFollowItsCountSlotsAndTimer)
{
    // A fixed moment stands in for the clock, and the expiry times are set relative to it, so the
    // expected texts do not depend on when the test runs.
    constexpr int64_t now = 1'700'000'000;
    // Changes the item it is given and returns the same one, so it can be used inside the table. A
    // zero leaves that extra out: none of the cases shows a text for a zero overlay number, slot
    // count, expiry time or duration.
    const auto withExtras = [](ItemPtr made, int overlay, int slots, int64_t expire, uint32_t duration) {
        made->setOverlayNumber(uint16_t(overlay));
        made->setEnchantSlots(uint8_t(slots));
        made->setExpireTime(expire);
        made->setDuration(duration);
        return made;
    };
    // Up to 60 seconds a timer shows seconds, above that whole minutes: 61 gives 1m, and 125 gives
    // 125 / 60 = 2m. A negative remainder shows as 0s. The duration counts when no expiry time is
    // set, which is how a paused timer is told from a running one.
    const struct
    {
        const char* name;
        ItemPtr item;
        bool force;
        Texts texts;
    } cases[] = {
        {"a stack of one", item(widgetids::GreenCoins, 1), false, {}},
        {"a stack of 25000", item(widgetids::GreenCoins, 25000), false, {{"25k", kGrey}}},
        {"a single item", item(widgetids::RedStone), false, {}},
        {"a single item, forced", item(widgetids::RedStone), true, {{"1", kGrey}}},
        {"a secondary count", withExtras(item(widgetids::RedStone), 3, 0, 0, 0), false, {{"3", kCyanText}}},
        {"a stack's own count before its secondary one",
         withExtras(item(widgetids::GreenCoins, 7), 3, 0, 0, 0),
         false,
         {{"7", kGrey}}},
        {"enchantment slots", withExtras(item(widgetids::RedStone), 0, 2, 0, 0), false, {{"2", kViolet}}},
        {"61 seconds to run", withExtras(item(widgetids::RedStone), 0, 0, now + 61, 0), false, {{"1m", kMinutes}}},
        {"60 seconds to run", withExtras(item(widgetids::RedStone), 0, 0, now + 60, 0), false, {{"60s", kLastMinute}}},
        {"a timer past its end",
         withExtras(item(widgetids::RedStone), 0, 0, now - 30, 0),
         false,
         {{"0s", kLastMinute}}},
        {"a paused timer", withExtras(item(widgetids::RedStone), 0, 0, 0, 125), false, {{"2m", kMinutes}}},
        {"all of them, in order",
         withExtras(item(widgetids::GreenCoins, 12), 0, 1, now + 5, 0),
         false,
         {{"12", kGrey}, {"1", kViolet}, {"5s", kLastMinute}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UIItem::itemTexts(*c.item, c.force, now), c.texts) << c.name;
}

TEST_F(UIItemTest, AnIdMakesAnItemOrChangesTheOneHeld)
{
    const auto widget = std::make_shared<UIItem>();
    EXPECT_TRUE(widget->isDraggable());
    EXPECT_EQ(widget->getItemId(), 0);
    widget->setItemCount(5); // nothing to count
    EXPECT_EQ(widget->getItemCount(), 0);
    EXPECT_EQ(widget->getItemSubType(), 0);

    widget->setItemId(widgetids::GreenCoins);
    const ItemPtr made = widget->getItem();
    ASSERT_TRUE(made);
    // The second id changes the held item in place, so whoever shares the pointer, like the local
    // variable here, sees the new id too.
    widget->setItemId(widgetids::RedStone);
    EXPECT_EQ(widget->getItem(), made);
    EXPECT_EQ(made->getId(), widgetids::RedStone);
    // Only the widget lets go of the item; the local pointer keeps it alive so that it can be set
    // again below.
    widget->clearItem();
    EXPECT_FALSE(widget->getItem());

    // The appearance item is drawn in the item's place and leaves the item alone.
    widget->setItem(made);
    widget->setAppearanceId(widgetids::GreenCoins);
    EXPECT_EQ(widget->getAppearanceId(), widgetids::GreenCoins);
    EXPECT_EQ(widget->getDrawnItem()->getId(), widgetids::GreenCoins);
    EXPECT_EQ(widget->getItemId(), widgetids::RedStone);
    // Id 0 takes the appearance item away, and drawing falls back to the held item.
    widget->setAppearanceId(0);
    EXPECT_EQ(widget->getDrawnItem(), made);
}

TEST_F(UIItemTest, StyleKeysSetTheItemAndItsSwitches)
{
    const auto widget = std::make_shared<UIItem>();
    // A count set while no item is held is dropped, so item-id stands before item-count here.
    widget->applyStyle(styleNode("Item\n  item-id: 101\n  item-count: 30\n  item-visible: false\n"
                                 "  item-count-visible: false\n  virtual: true\n  show-id: true\n"
                                 "  appearance-item: 100\n"));
    EXPECT_EQ(widget->getItemId(), widgetids::GreenCoins);
    EXPECT_EQ(widget->getItemCount(), 30);
    EXPECT_FALSE(widget->isItemVisible());
    EXPECT_FALSE(widget->isItemCountVisible());
    EXPECT_TRUE(widget->isVirtual());
    EXPECT_TRUE(widget->isShowingId());
    EXPECT_EQ(widget->getAppearanceId(), widgetids::RedStone);

    // The key's second name must reach the same setting; the id differs from the one held so that
    // a key without effect would show.
    widget->applyStyle(styleNode("Item\n  " + styleAliasOf("item-id") + ": 100\n"));
    EXPECT_EQ(widget->getItemId(), widgetids::RedStone);
}

TEST_F(UIItemTest, TheItemIsScaledIntoThePaddingRectWithItsCountAtTheBottomRight)
{
    importTestFont();
    // 72 x 72 with 4 pixels of padding: the 32-pixel item is drawn twice its size over (104, 104)-(167, 167).
    const auto widget = this->widget<UIItem>(root, Rect(100, 100, 72, 72));
    widget->setPadding(4);
    widget->setItem(item(widgetids::GreenCoins, 25000));
    render();
    EXPECT_TRUE(shows(105, 105, kGreen));
    EXPECT_TRUE(shows(130, 120, kGreen));
    EXPECT_TRUE(shows(102, 102, kTransparentBlack)); // the padding
    // "25k" ends 3 pixels left of the widget's right edge, on its bottom row: 18 x 8 pixels.
    EXPECT_TRUE(shows(168, 168, {231, 231, 231, 255}));
    // With 18 pixels ending at 168 the text starts at 168 - 17 = 151, so the pixel at 150 further
    // down still shows the item.
    EXPECT_TRUE(shows(151, 164, {231, 231, 231, 255}));
    EXPECT_TRUE(shows(170, 168, kTransparentBlack));
    EXPECT_TRUE(shows(150, 166, kGreen));

    // A single red stone, its blue quarter at the bottom right; no count without force.
    widget->setItem(item(widgetids::RedStone));
    render();
    EXPECT_TRUE(shows(110, 110, kRed));
    EXPECT_TRUE(shows(166, 166, kBlue));
    // This pixel belonged to the count before, so it shows that the old text is gone and no new
    // one was drawn.
    EXPECT_TRUE(shows(168, 168, kTransparentBlack));

    widget->setItemVisible(false);
    render();
    EXPECT_TRUE(shows(110, 110, kTransparentBlack));
}

} // namespace

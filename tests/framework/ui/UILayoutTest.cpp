/*
 * Checks when UILayout runs a placement: at once, later through a queued task, or not at all while
 * updates are disabled or the parent is destroyed. A counting subclass replaces the placement
 * itself, so the tests compare its counter before and after settle().
 */
#include "UITestFixture.h"

#include "framework/ui/UILayout.h"

namespace {

/// Counts its placements and can ask for an update from inside one.
class CountingLayout : public UILayout
{
public:
    using UILayout::UILayout;
    int updates = 0;
    bool updatingSeen = false;
    bool reenter = false;

protected:
    bool internalUpdate() override
    {
        ++updates;
        updatingSeen = isUpdating();
        // Both calls arrive while isUpdating() is true, so they must be put off instead of
        // recursing into this method.
        if (reenter) {
            update();
            update();
        }
        return false;
    }
};

class UILayoutTest : public UITest
{
protected:
    void SetUp() override
    {
        UITest::SetUp();
        parent = child(g_ui.getRootWidget(), "parent");
        layout = std::make_shared<CountingLayout>(parent);
        parent->setLayout(layout);
    }
    std::shared_ptr<RecordingWidget> parent;
    std::shared_ptr<CountingLayout> layout;
};

TEST_F(UILayoutTest, UpdatePlacesAndTellsTheParent)
{
    layout->update();
    EXPECT_EQ(layout->updates, 1);
    EXPECT_TRUE(layout->updatingSeen);
    EXPECT_FALSE(layout->isUpdating());
    EXPECT_EQ(takeEvents(), std::vector<std::string>{"parent: layout"});

    // The fixture still holds the parent's pointer, so this covers a parent that is destroyed but
    // not yet freed.
    parent->destroy();
    layout->update();
    layout->updateLater();
    settle();
    EXPECT_EQ(layout->updates, 1);
}

TEST_F(UILayoutTest, DisabledUpdatesNestAndNeverGoBelowZero)
{
    // One enable too many. If the count fell to -1, the two disables and one enable below would
    // bring it to 0 and update() would place.
    layout->enableUpdates();
    EXPECT_FALSE(layout->isUpdateDisabled());
    layout->disableUpdates();
    layout->disableUpdates();
    layout->enableUpdates();
    layout->update();
    layout->updateLater();
    settle();
    EXPECT_EQ(layout->updates, 0);
    layout->enableUpdates();
    settle();
    EXPECT_EQ(layout->updates, 0);
    layout->update();
    EXPECT_EQ(layout->updates, 1);
}

TEST_F(UILayoutTest, RequestsDuringAnUpdateAndRepeatedLaterUpdatesQueueOneTask)
{
    layout->reenter = true;
    layout->update();
    EXPECT_EQ(layout->updates, 1);
    // Cleared before the queued task runs, or that placement would ask for yet another.
    layout->reenter = false;
    settle();
    EXPECT_EQ(layout->updates, 2);

    layout->updateLater();
    layout->updateLater();
    settle();
    EXPECT_EQ(layout->updates, 3);
    // The earlier task has run, so a new request must queue again.
    layout->updateLater();
    settle();
    EXPECT_EQ(layout->updates, 4);
}

} // namespace

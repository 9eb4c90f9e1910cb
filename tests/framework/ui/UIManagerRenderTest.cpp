/*
 * Checks how the UI manager renders a frame: which map widgets are called, and how a scaled tree
 * is drawn into an offscreen picture and stretched onto the screen. Recording widgets show which
 * draw calls were made, pixel reads show the result, and GL spies count framebuffer calls. The
 * tests depend on the order of scale(), resize() and render(), because each change decides whether
 * the picture is reused, redrawn or freed.
 */
#include "UIDrawFixture.h"

#include "framework/graphics/FrameBuffer.h"
#include "framework/graphics/Painter.h"
#include "framework/graphics/gl/GlFunctions.h"

#include "support/GlSpy.h"

namespace {

/// Stands for a map widget: registers itself with the manager and writes down its map-pane calls.
class MapPaneWidget : public UIWidget
{
public:
    // The call list is kept by reference, so it must outlive the widget; the test declares it
    // before the widgets.
    MapPaneWidget(std::vector<std::string>& calls, std::string name) : m_calls(calls), m_name(std::move(name))
    {
        g_ui.addMapWidget(this);
    }
    ~MapPaneWidget() override { g_ui.removeMapWidget(this); }

    void drawMapPane(Fw::DrawPane drawPane) override
    {
        m_calls.push_back(m_name + " map pane " + std::to_string(drawPane));
    }
    void drawMapPaneScaled() override { m_calls.push_back(m_name + " scaled"); }

private:
    std::vector<std::string>& m_calls;
    std::string m_name;
};

/// Counts the foreground draws of the tree.
class CountingWidget : public UIWidget
{
public:
    void drawSelf(Fw::DrawPane drawPane) override
    {
        // The pane is a bit mask, so a frame of both panes counts once and a background-only draw
        // does not count.
        if (drawPane & Fw::ForegroundPane)
            ++draws;
        UIWidget::drawSelf(drawPane);
    }
    int draws = 0;
};

using UIManagerRenderTest = UIDrawTest;

TEST_F(UIManagerRenderTest, MapWidgetsUnderTheRootAndShownDrawTheMapPaneInTheirOrder)
{
    std::vector<std::string> calls;
    const auto second = std::make_shared<MapPaneWidget>(calls, "second");
    auto first = std::make_shared<MapPaneWidget>(calls, "first");
    g_ui.removeMapWidget(second.get());
    g_ui.addMapWidget(second.get()); // now registered after "first"
    // Registered but never given a parent, so it must stay out of every call list below.
    const auto orphan = std::make_shared<MapPaneWidget>(calls, "orphan");
    const auto hiddenParent = widget(root, Rect(0, 0, 10, 10));
    hiddenParent->setVisible(false);
    const auto underHidden = std::make_shared<MapPaneWidget>(calls, "under hidden");
    hiddenParent->addChild(underHidden);
    root->addChild(first);
    widget(root, Rect(0, 0, 10, 10))->addChild(second);

    render(Fw::BackgroundPane);
    EXPECT_EQ(calls, (std::vector<std::string>{"first map pane 2", "second map pane 2"}));

    calls.clear();
    g_ui.scale(2.0f);
    render(Fw::BothPanes);
    // The scaled calls come after all the map-pane calls, not interleaved per widget. The
    // foreground-only frame below has none, even at scale 2.
    EXPECT_EQ(calls,
              (std::vector<std::string>{"first map pane 3", "second map pane 3", "first scaled", "second scaled"}));
    calls.clear();
    render(Fw::ForegroundPane);
    EXPECT_EQ(calls, (std::vector<std::string>{"first map pane 1", "second map pane 1"}));

    // A map widget that dies leaves the list.
    calls.clear();
    // The tree holds a reference too, so the widget has to leave it before reset() can drop the
    // last one and run the destructor that unregisters it.
    first->destroy();
    const std::weak_ptr<MapPaneWidget> gone = first;
    first.reset();
    EXPECT_TRUE(gone.expired());
    render(Fw::BackgroundPane);
    EXPECT_EQ(calls, (std::vector<std::string>{"second map pane 2", "second scaled"}));
}

TEST_F(UIManagerRenderTest, AScaledTreeIsDrawnOnceIntoANearestSampledPictureAndStretched)
{
    const auto w = widget<CountingWidget>(root, Rect(10, 10, 20, 10));
    w->setBackgroundColor(Color::red);
    widget(w, Rect(10, 10, 1, 1))->setBackgroundColor(Color::green);
    g_ui.scale(2.0f);
    EXPECT_EQ(root->getSize(), Size(kWidth / 2, kHeight / 2));

    render();
    EXPECT_EQ(w->draws, 1);
    // Twice the size: (20, 20) - (59, 39), with the one-pixel child sharp over 2 x 2 pixels.
    EXPECT_TRUE(near(pixel(20, 20), kGreen));
    EXPECT_TRUE(near(pixel(21, 21), kGreen));
    EXPECT_TRUE(near(pixel(22, 20), kRed));
    EXPECT_TRUE(near(pixel(59, 39), kRed));
    EXPECT_TRUE(near(pixel(60, 39), kBlack));
    EXPECT_TRUE(near(pixel(59, 40), kBlack));
    EXPECT_TRUE(near(pixel(19, 25), kBlack));

    // Map-pane frames stretch the picture again without drawing the tree.
    render(Fw::BackgroundPane);
    // The counter must stay at 1 here, since only the stored picture is used.
    render(Fw::BackgroundPane);
    EXPECT_EQ(w->draws, 1);
    EXPECT_TRUE(near(pixel(30, 30), kRed));
    // A resize makes the picture stale: the next frame draws the tree whatever its panes.
    g_ui.resize(Size(kWidth, kHeight - 2));
    render(Fw::BackgroundPane);
    EXPECT_EQ(w->draws, 2);
    // The root is the window divided by the scale: 598 / 2 = 299.
    EXPECT_EQ(root->getSize(), Size(kWidth / 2, kHeight / 2 - 1));

    // Back to 1: drawn straight on the screen, the picture freed.
    GlSpy<&GlFunctions::glDeleteFramebuffers> deletes;
    // The spy is in place before the scale changes, and the count is read before render(), so the
    // picture must be freed by scale() itself.
    g_ui.scale(1.0f);
    EXPECT_EQ(deletes.count(), 1u);
    render();
    EXPECT_EQ(w->draws, 3);
    // Positions are now unscaled: the child covers one pixel at (10, 10), and the widget ends at x
    // = 29, so (30, 15) is outside.
    EXPECT_TRUE(near(pixel(10, 10), kGreen));
    EXPECT_TRUE(near(pixel(11, 10), kRed));
    EXPECT_TRUE(near(pixel(30, 15), kBlack));
}

TEST_F(UIManagerRenderTest, AWindowTooSmallForAScaledPictureDrawsNoUiAndStaysOnTheScreen)
{
    widget(root, Rect(0, 0, 1, 1))->setBackgroundColor(Color::red);
    g_ui.scale(4.0f);
    // 3 / 4 is 0 in whole pixels, so there is no size to make a picture from.
    g_ui.resize(Size(3, 3)); // a root of 0 x 0
    // Cleared by hand, so the black pixel checked below does not depend on what was on the surface
    // before.
    g_painter->clear(Color::black);
    GlSpy<&GlFunctions::glBindFramebuffer> binds;
    render();
    EXPECT_EQ(binds.count(), 0u);
    EXPECT_EQ(FrameBuffer::boundFrameBuffer(), 0u);
    EXPECT_TRUE(near(pixel(0, 0), kBlack));
    // The streamed front() is evaluated only when the check fails, so it is not called for an
    // empty log.
    EXPECT_EQ(logSince().size(), 0u) << logSince().front();

    g_ui.resize(Size(kWidth, kHeight));
    render();
    // At scale 4 the 1 x 1 widget covers pixels 0 to 3 both ways, so this is its last corner.
    EXPECT_TRUE(near(pixel(3, 3), kRed));
}

} // namespace

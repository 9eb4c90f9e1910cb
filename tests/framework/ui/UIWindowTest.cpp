// The widget tree in the client's real window: the application on a display of the test's own, its
// frames read back from the X server, input sent through the server with XTest.

#include "UIWindowFixture.h"

#include "support/ClockOverride.h"

namespace {

/// The styles of the test window: a nine-slice frame (red corners, green edges, grey centre) with a
/// yellow border, padding 8 and clipping; an icon; marked-up text in green and red; a blue panel
/// that runs past the window's right padding edge.
constexpr const char* kWindowStyles = R"(
TestWindow < UIWidget
  size: 160 100
  image-source: /ui/frame
  image-border: 4
  border-width: 2
  border-color: #ffff00
  padding: 8
  clipping: true

Button < UIWidget
  size: 60 30
  background-color: #404040
  $hover:
    background-color: #00ff00
  $pressed:
    background-color: #ff0000
)";

constexpr const char* kWindow = R"(
TestWindow
  id: window
  pos: 20 20
  UIWidget
    id: icon
    pos: 30 30
    size: 16 16
    icon: /ui/icon
  UIWidget
    id: label
    pos: 60 30
    size: 80 8
    text-align: topLeft
    color: #00ff00
    text-markup: true
    text: A{#ff0000:B}
  UIWidget
    id: panel
    pos: 150 60
    size: 40 20
    background-color: #0000ff
)";

/// The window of these tests, with its styles.
class UIWindowTest : public UIWindowFixture
{
protected:
    void SetUp() override
    {
        UIWindowFixture::SetUp();
        ASSERT_TRUE(g_ui.importStyleFromString(kWindowStyles));
    }
};

struct Probe
{
    Point at;
    Pixel expected;
    const char* what;
};

const Probe kWindowProbes[] = {
    {{22, 22}, kRed, "frame corner"},
    {{100, 22}, kGreen, "frame top edge"},
    {{177, 60}, kGreen, "frame right edge"},
    {{100, 20}, kYellow, "border over the frame"},
    {{179, 119}, kYellow, "border corner"},
    {{100, 100}, kGrey, "frame centre"},
    {{35, 35}, kMagenta, "icon"},
    {{62, 33}, kGreen, "text"},
    {{68, 33}, kRed, "marked-up text"},
    {{74, 33}, kGrey, "after the text"},
    {{160, 70}, kBlue, "panel"},
    {{171, 70}, kBlue, "panel at the padding edge"},
    {{172, 70}, kGrey, "panel clipped at the padding edge"},
    {{185, 70}, kBlack, "outside the window"},
};

TEST_F(UIWindowTest, AQvuiWindowShowsItsPicturesTextAndBorderAndTwiceAsLargeAtScaleTwo)
{
    ASSERT_TRUE(g_ui.loadUIFromString(kWindow, g_ui.getRootWidget()));
    ASSERT_TRUE(frameUntilPixel(100, 100, kGrey));
    for (const Probe& p : kWindowProbes) {
        const Pixel actual = windowPixel(p.at.x, p.at.y);
        EXPECT_TRUE(near(actual, p.expected)) << p.what << " at " << p.at << ": " << describe(actual);
    }

    g_ui.scale(2.0f);
    EXPECT_EQ(g_ui.getRootWidget()->getSize(), Size(window().getWidth() / 2, window().getHeight() / 2));
    ASSERT_TRUE(frameUntilPixel(200, 200, kGrey));
    for (const Probe& p : kWindowProbes)
        for (const Point doubled : {p.at * 2, p.at * 2 + Point(1, 1)}) {
            const Pixel actual = windowPixel(doubled.x, doubled.y);
            EXPECT_TRUE(near(actual, p.expected)) << p.what << " at " << doubled << ": " << describe(actual);
        }
    EXPECT_TRUE(logSince().empty()) << logSince().front();
}

// Compares the window with a reviewed picture. Mesa's software rasteriser is exact on these axis-aligned
// quads sampled at texel centres; the tolerance of 2 per channel only absorbs rounding of blending.
// VELMORA_UPDATE_GOLDEN=1 rewrites the picture instead; review it before committing.
TEST_F(UIWindowTest, TheWindowMatchesItsReviewedPicture)
{
    constexpr int kTolerance = 2;
    const Rect area(0, 0, 200, 140);
    ASSERT_TRUE(g_ui.loadUIFromString(kWindow, g_ui.getRootWidget()));
    ASSERT_TRUE(frameUntilPixel(100, 100, kGrey));
    const std::vector<Pixel> pixels = windowPixels(area);
    ASSERT_EQ(pixels.size(), size_t(area.width() * area.height()));

    const std::string golden = std::string(VELMORA_UI_FIXTURES) + "/window.png";
    if (std::getenv("VELMORA_UPDATE_GOLDEN")) {
        writeFile(golden,
                  png(area.width(), area.height(), [&](int x, int y) { return pixels[size_t(y * area.width() + x)]; }));
        GTEST_SKIP() << "wrote " << golden;
    }

    ASSERT_TRUE(g_resources.addSearchPath(VELMORA_UI_FIXTURES));
    const ImagePtr expected = Image::loadPNG("/window.png");
    ASSERT_TRUE(expected);
    ASSERT_EQ(expected->getSize(), area.size());
    int differing = 0;
    Point first(-1, -1);
    for (int y = 0; y < area.height(); ++y)
        for (int x = 0; x < area.width(); ++x) {
            const uint8_t* e = expected->getPixelData() + (y * area.width() + x) * 4;
            if (!near(pixels[size_t(y * area.width() + x)], {e[0], e[1], e[2]}, kTolerance)) {
                if (differing++ == 0)
                    first = Point(x, y);
            }
        }
    EXPECT_EQ(differing, 0) << "first at " << first;
}

// With foreground caching the widgets are drawn into a picture when their pane is due or a repaint
// was asked for, and the picture is shown in the frames between.
TEST_F(UIWindowTest, TheCachedForegroundIsShownUntilTheNextRepaint)
{
    // The frame clock stands still, so the foreground pane (once a second) is never due again by itself.
    const int64_t now = g_clock.micros();
    const ClockOverride clock([now] { return now; });
    g_app.setBackgroundPaneMaxFps(0);
    g_app.setForegroundPaneMaxFps(1);
    g_app.setForegroundCachingEnabled(true);
    ASSERT_TRUE(g_ui.loadUIFromString("UIWidget\n  id: box\n  pos: 10 10\n  size: 20 20\n  background-color: #ff0000\n",
                                      g_ui.getRootWidget()));
    ASSERT_TRUE(frameUntilPixel(15, 15, kRed)) << describe(windowPixel(15, 15)) << describe(windowPixel(5, 5));

    g_ui.getRootWidget()->getChildById("box")->setBackgroundColor(Color::blue);
    for (int i = 0; i < 3; ++i)
        g_app.runFrame();
    EXPECT_TRUE(near(windowPixel(15, 15), kRed)) << "the cached picture";
    g_app.repaint();
    EXPECT_TRUE(frameUntilPixel(15, 15, kBlue));
}

TEST_F(UIWindowTest, AClickIsAPressAndReleaseOverTheButton)
{
    ASSERT_TRUE(g_ui.loadUIFromString("Button\n  id: button\n  pos: 100 100\n", g_ui.getRootWidget()));
    runLua("clicks = 0\n"
           "g_ui.getRootWidget():getChildById('button').onClick = function() clicks = clicks + 1 end");

    moveMouse(110, 110);
    ASSERT_TRUE(frameUntilMouseAt(110, 110));
    button(true);
    ASSERT_TRUE(frameUntil([] { return g_ui.getPressedWidget() != nullptr; }));
    EXPECT_EQ(luaNumber("clicks"), 0) << "not on the press";
    button(false);
    ASSERT_TRUE(frameUntil([] { return g_ui.getPressedWidget() == nullptr; }));
    EXPECT_EQ(luaNumber("clicks"), 1);

    // Pressed, moved away and released: no click.
    button(true);
    ASSERT_TRUE(frameUntil([] { return g_ui.getPressedWidget() != nullptr; }));
    moveMouse(300, 300);
    ASSERT_TRUE(frameUntilMouseAt(300, 300));
    button(false);
    ASSERT_TRUE(frameUntil([] { return g_ui.getPressedWidget() == nullptr; }));
    EXPECT_EQ(luaNumber("clicks"), 1);
}

TEST_F(UIWindowTest, HoverAndPressedStylesChangeWhatIsDrawn)
{
    ASSERT_TRUE(g_ui.loadUIFromString("Button\n  id: button\n  pos: 100 100\n", g_ui.getRootWidget()));
    moveMouse(300, 300);
    ASSERT_TRUE(frameUntilPixel(120, 110, {64, 64, 64}));

    moveMouse(120, 110);
    EXPECT_TRUE(frameUntilPixel(120, 110, kGreen)) << "hovered";
    button(true);
    EXPECT_TRUE(frameUntilPixel(120, 110, kRed)) << "pressed";
    button(false);
    EXPECT_TRUE(frameUntilPixel(120, 110, kGreen)) << "released, still hovered";
    moveMouse(300, 300);
    EXPECT_TRUE(frameUntilPixel(120, 110, {64, 64, 64})) << "left";
}

TEST_F(UIWindowTest, ADraggedWidgetIsDroppedIntoASlot)
{
    ASSERT_TRUE(g_ui.loadUIFromString(R"(
UIWidget
  id: area
  pos: 0 0
  size: 400 300
  UIWidget
    id: item
    pos: 50 50
    size: 20 20
    background-color: #ff0000
    draggable: true
  UIWidget
    id: slot
    pos: 200 100
    size: 30 30
    background-color: #0000ff
)",
                                      g_ui.getRootWidget()));
    runLua(R"(
local area = g_ui.getRootWidget():getChildById('area')
local item, slot = area:getChildById('item'), area:getChildById('slot')
events = {}
item.onDragEnter = function(self, pos) table.insert(events, 'enter') return true end
item.onDragLeave = function(self, dropped, pos)
  table.insert(events, 'leave ' .. (dropped and dropped:getId() or 'nothing'))
  return dropped ~= nil
end
slot.onDrop = function(self, dragged, pos)
  table.insert(events, 'drop ' .. dragged:getId())
  self:addChild(dragged)
  dragged:move(self:getX() + 5, self:getY() + 5)
  return true
end
)");

    moveMouse(60, 60);
    ASSERT_TRUE(frameUntilMouseAt(60, 60));
    button(true);
    ASSERT_TRUE(frameUntil([] { return g_ui.getPressedWidget() != nullptr; }));
    for (const Point step : {Point(70, 62), Point(120, 80), Point(180, 100), Point(215, 115)}) {
        moveMouse(step.x, step.y);
        ASSERT_TRUE(frameUntilMouseAt(step.x, step.y));
    }
    EXPECT_TRUE(g_ui.getDraggingWidget());
    button(false);
    ASSERT_TRUE(frameUntil([] { return g_ui.getDraggingWidget() == nullptr && !g_ui.getPressedWidget(); }));

    g_lua.getGlobal("events");
    EXPECT_EQ(g_lua.popValue<std::vector<std::string>>(),
              (std::vector<std::string>{"enter", "drop item", "leave slot"}));
    // The item now sits in the slot, and its old place is empty.
    EXPECT_TRUE(frameUntilPixel(210, 110, kRed));
    EXPECT_TRUE(near(windowPixel(202, 102), kBlue));
    EXPECT_TRUE(near(windowPixel(60, 60), kBlack));
}

} // namespace

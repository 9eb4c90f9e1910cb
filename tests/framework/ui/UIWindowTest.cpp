// The widget tree in the client's real window: the application on a display of the test's own, its
// frames read back from the X server, input sent through the server with XTest.

#include "framework/app/GraphicalApplication.h"
#include "framework/core/Clock.h"
#include "framework/core/Logger.h"
#include "framework/graphics/FontManager.h"
#include "framework/image/Image.h"
#include "framework/lua/LuaInterface.h"
#include "framework/lua/LuaValueCasts.h"
#include "framework/luaapi/FrameworkLuaApi.h"
#include "framework/resources/ResourceManager.h"
#include "framework/ui/UIManager.h"
#include "framework/ui/UIWidget.h"
#include "framework/window/x11/X11Window.h"

#include "support/Files.h"
#include "support/FontWriter.h"
#include "support/PngWriter.h"
#include "support/PumpUntil.h"
#include "support/TempDir.h"
#include "support/XvfbEnvironment.h"

// GoogleTest before Xlib, whose macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <array>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using Pixel = std::array<int, 3>;
constexpr Pixel kBlack = {0, 0, 0};
constexpr Pixel kRed = {255, 0, 0};
constexpr Pixel kGreen = {0, 255, 0};
constexpr Pixel kBlue = {0, 0, 255};
constexpr Pixel kYellow = {255, 255, 0};
constexpr Pixel kMagenta = {255, 0, 255};
constexpr Pixel kGrey = {64, 64, 64};

// Each test runs in a process of its own (one CTest test per case), with a display of its own.
const auto* const kXvfb = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

/// PNG bytes of an opaque picture whose colours `paint` gives.
std::string png(int width, int height, const std::function<Pixel(int x, int y)>& paint)
{
    return PngWriter::rgbaFile(width, height, [&](int x, int y) {
        const Pixel p = paint(x, y);
        return std::array<uint8_t, 4>{uint8_t(p[0]), uint8_t(p[1]), uint8_t(p[2]), 255};
    });
}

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

class UIWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::vector<std::string> args{"velmora"};
        g_app.setLuaApiRegistrar(&registerFrameworkLuaApi);
        g_app.init(args);
        ASSERT_TRUE(g_resources.addSearchPath(m_temp.path().string()));
        writeFile(m_temp.path() / "ui" / "frame.png", png(16, 16, [](int x, int y) {
                      const bool inX = x >= 4 && x < 12, inY = y >= 4 && y < 12;
                      return !inX && !inY ? kRed : (!inX || !inY ? kGreen : kGrey);
                  }));
        writeFile(m_temp.path() / "ui" / "icon.png", png(16, 16, [](int, int) { return kMagenta; }));
        const std::vector<uint8_t> sheet = FontWriter::glyphSheetPng();
        writeFile(m_temp.path() / "ui" / "sheet.png", std::string(sheet.begin(), sheet.end()));
        writeFile(m_temp.path() / "ui" / "test.qvfont", FontWriter::description("test", "sheet"));
        ASSERT_TRUE(g_fonts.importFont("/ui/test"));
        g_fonts.setDefaultFont("test");
        ASSERT_TRUE(g_ui.importStyleFromString(kWindowStyles));

        m_display = XOpenDisplay(nullptr);
        ASSERT_NE(m_display, nullptr);
        g_window.show();
        ASSERT_TRUE(frameUntil([] { return g_window.isVisible(); }));
        m_logMark = g_logger.history().size();
    }

    void TearDown() override
    {
        if (m_display)
            XCloseDisplay(m_display);
        g_app.deinit();
        g_app.terminate();
    }

    static void runLua(const std::string& code)
    {
        g_lua.loadBuffer(code, "@test");
        g_lua.safeCall(0, 0);
    }

    static int luaNumber(const std::string& global)
    {
        g_lua.getGlobal(global);
        return g_lua.popValue<int>();
    }

    /// Runs frames of the main loop until the condition holds; false after five seconds.
    bool frameUntil(const std::function<bool()>& condition)
    {
        return pumpUntil(
            [this] {
                XSync(m_display, False);
                g_app.runFrame();
            },
            condition);
    }

    X11Window& window() const { return dynamic_cast<X11Window&>(g_window); }

    /// Pixels of the window as the X server shows them, RGB rows top first.
    std::vector<Pixel> windowPixels(const Rect& rect) const
    {
        XSync(m_display, False);
        XImage* image = XGetImage(m_display, window().nativeWindow(), rect.left(), rect.top(), unsigned(rect.width()),
                                  unsigned(rect.height()), AllPlanes, ZPixmap);
        std::vector<Pixel> pixels;
        if (!image)
            return pixels;
        for (int y = 0; y < rect.height(); ++y)
            for (int x = 0; x < rect.width(); ++x) {
                const unsigned long value = XGetPixel(image, x, y);
                pixels.push_back({int((value & image->red_mask) >> 16), int((value & image->green_mask) >> 8),
                                  int(value & image->blue_mask)});
            }
        XDestroyImage(image);
        return pixels;
    }

    Pixel windowPixel(int x, int y) const
    {
        const std::vector<Pixel> pixels = windowPixels(Rect(x, y, 1, 1));
        return pixels.empty() ? Pixel{-1, -1, -1} : pixels.front();
    }

    /// Frames until the window shows `expected` at (x, y).
    bool frameUntilPixel(int x, int y, const Pixel& expected)
    {
        return frameUntil([&] { return near(windowPixel(x, y), expected); });
    }

    static bool near(const Pixel& a, const Pixel& b, int tolerance = 2)
    {
        for (size_t i = 0; i < 3; ++i)
            if (std::abs(a[i] - b[i]) > tolerance)
                return false;
        return true;
    }

    static std::string describe(const Pixel& p)
    {
        return "(" + std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " + std::to_string(p[2]) + ")";
    }

    /// XTest input, at window coordinates.
    void moveMouse(int x, int y)
    {
        const Point origin = g_window.getPosition();
        XTestFakeMotionEvent(m_display, -1, origin.x + x, origin.y + y, CurrentTime);
        XSync(m_display, False);
    }
    void button(bool press)
    {
        XTestFakeButtonEvent(m_display, 1, press ? True : False, CurrentTime);
        XSync(m_display, False);
    }
    /// Frames until the UI has seen the pointer at (x, y) in UI coordinates.
    bool frameUntilMouseAt(int x, int y)
    {
        return frameUntil([&] { return g_ui.getMousePosition() == Point(x, y); });
    }

    std::vector<std::string> logSince() const
    {
        std::vector<std::string> lines;
        const auto history = g_logger.history();
        for (size_t i = m_logMark; i < history.size(); ++i)
            lines.push_back(history[i].line);
        return lines;
    }

    TempDir m_temp;
    Display* m_display = nullptr;
    size_t m_logMark = 0;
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
    g_clock = Clock([now] { return now; });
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

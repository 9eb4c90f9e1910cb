#pragma once

// The application in its real window on a display of the test's own: frames read back from the X server,
// input sent through the server with XTest.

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

using Pixel = std::array<int, 3>;
inline constexpr Pixel kBlack = {0, 0, 0};
inline constexpr Pixel kRed = {255, 0, 0};
inline constexpr Pixel kGreen = {0, 255, 0};
inline constexpr Pixel kBlue = {0, 0, 255};
inline constexpr Pixel kYellow = {255, 255, 0};
inline constexpr Pixel kMagenta = {255, 0, 255};
inline constexpr Pixel kGrey = {64, 64, 64};

// Each test runs in a process of its own (one CTest test per case), with a display of its own.
inline const auto* const kXvfb = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

/// PNG bytes of an opaque picture whose colours `paint` gives.
inline std::string png(int width, int height, const std::function<Pixel(int x, int y)>& paint)
{
    return PngWriter::rgbaFile(width, height, [&](int x, int y) {
        const Pixel p = paint(x, y);
        return std::array<uint8_t, 4>{uint8_t(p[0]), uint8_t(p[1]), uint8_t(p[2]), 255};
    });
}

/// The application started with the framework's Lua API, the test font "test" (8 x 8 cells, glyphs 6 wide,
/// 'i' 2) as the default font, the pictures /ui/frame and /ui/icon, and its window shown.
class UIWindowFixture : public ::testing::Test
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
    /// X button numbers: 1 left, 2 middle, 3 right.
    void button(bool press, unsigned which = 1)
    {
        XTestFakeButtonEvent(m_display, which, press ? True : False, CurrentTime);
        XSync(m_display, False);
    }
    void key(KeySym keysym, bool press)
    {
        XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, keysym), press ? True : False, CurrentTime);
        XSync(m_display, False);
    }
    /// A key pressed and released while the modifier keys are held.
    void chord(const std::vector<KeySym>& modifiers, KeySym keysym)
    {
        for (const KeySym modifier : modifiers)
            key(modifier, true);
        key(keysym, true);
        key(keysym, false);
        for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
            key(*it, false);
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

// GoogleTest first: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include "framework/core/Logger.h"
#include "framework/platform/Platform.h"
#include "framework/resources/ResourceManager.h"
#include "framework/window/Mouse.h"
#include "framework/window/x11/X11Window.h"

#include "support/Files.h"
#include "support/PngWriter.h"
#include "support/PumpUntil.h"
#include "support/TempDir.h"
#include "support/XvfbServer.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <algorithm>

namespace {

using Rgba = std::array<uint8_t, 4>;

/// A square picture of one colour with a few pixels set, as PNG bytes.
std::string cursorPng(int size, Rgba fill, const std::vector<std::pair<int, Rgba>>& pixels = {})
{
    std::vector<PngWriter::Bytes> rows(static_cast<size_t>(size));
    for (auto& row : rows)
        for (int x = 0; x < size; ++x)
            row.insert(row.end(), fill.begin(), fill.end());
    for (const auto& [x, rgba] : pixels)
        std::copy(rgba.begin(), rgba.end(), rows[0].begin() + x * 4);
    PngWriter png;
    png.ihdr(uint32_t(size), uint32_t(size), 8, 6).idat(rows).iend();
    return std::string(png.bytes().begin(), png.bytes().end());
}

/// What the X server shows under the pointer.
struct ShownCursor
{
    int hotX = -1;
    int hotY = -1;
    std::vector<unsigned long> argb;
    unsigned long serial = 0;
    bool operator==(const ShownCursor& other) const
    {
        return hotX == other.hotX && hotY == other.hotY && argb == other.argb;
    }
};

/// A shown X11 window with the pointer inside it, on a server of the test's own, and cursor pictures in
/// a resource search path: "text" (first row: white, grey at half alpha, transparent black, red; hot spot
/// 15 15), "arrow" (first pixel black; hot spot 1 2) and a 16 x 16 "small".
class MouseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_resources.init(g_platform.getProgramFile(), "velmora");
        ASSERT_TRUE(g_resources.addSearchPath(m_temp.path().string()));
        const std::filesystem::path dir = m_temp.path() / "cursors";
        writeFile(
            dir / "text.png",
            cursorPng(
                32, {0, 0, 0, 0},
                {{0, {255, 255, 255, 255}}, {1, {128, 128, 128, 128}}, {2, {0, 0, 0, 0}}, {3, {255, 0, 0, 255}}}));
        writeFile(dir / "arrow.png", cursorPng(32, {0, 0, 0, 0}, {{0, {0, 0, 0, 255}}}));
        writeFile(dir / "small.png", cursorPng(16, {255, 255, 255, 255}));
        writeFile(dir / "cursors.qvml", "Cursors\n"
                                        "  text\n    image: text\n    hot-spot: 15 15\n"
                                        "  arrow\n    image: arrow.png\n    hot-spot: 1 2\n"
                                        "  small\n    image: small\n    hot-spot: 0 0\n");

        m_window.init();
        m_window.show();
        m_display = XOpenDisplay(m_xvfb.display().c_str());
        ASSERT_NE(m_display, nullptr);
        ASSERT_TRUE(until([this] { return m_window.isVisible(); }));
        XWarpPointer(m_display, 0, m_window.nativeWindow(), 0, 0, 0, 0, 20, 20);
        XSync(m_display, False);
        m_mouse.setWindow(&m_window);
        m_arrow = shown();
        m_logMark = g_logger.history().size();
    }

    void TearDown() override
    {
        m_window.terminate();
        if (m_display)
            XCloseDisplay(m_display);
        g_resources.terminate();
    }

    bool until(const std::function<bool()>& condition)
    {
        return pumpUntil(
            [this] {
                XSync(m_display, False);
                m_window.poll();
            },
            condition);
    }

    ShownCursor shown() const
    {
        ShownCursor cursor;
        XFixesCursorImage* image = XFixesGetCursorImage(m_display);
        if (!image)
            return cursor;
        cursor.hotX = image->xhot;
        cursor.hotY = image->yhot;
        cursor.serial = image->cursor_serial;
        cursor.argb.assign(image->pixels, image->pixels + size_t(image->width) * image->height);
        XFree(image);
        return cursor;
    }

    /// Waits until the server shows a cursor with this hot spot.
    bool showsHotSpot(int x, int y)
    {
        return until([&] {
            const ShownCursor cursor = shown();
            return cursor.hotX == x && cursor.hotY == y;
        });
    }

    bool logged(const std::string& text) const
    {
        const auto history = g_logger.history();
        return std::any_of(history.begin() + std::ptrdiff_t(std::min(m_logMark, history.size())), history.end(),
                           [&](const Logger::LogMessage& entry) { return entry.line.find(text) != std::string::npos; });
    }

    XvfbServer m_xvfb;
    TempDir m_temp;
    X11Window m_window;
    Display* m_display = nullptr;
    Mouse m_mouse;
    ShownCursor m_arrow;
    size_t m_logMark = 0;
};

} // namespace

TEST_F(MouseTest, CursorsBecomeTwoColourXCursors)
{
    m_mouse.loadCursors("/cursors/cursors");
    EXPECT_EQ(m_mouse.getCursorId("text"), 0);
    EXPECT_EQ(m_mouse.getCursorId("arrow"), 1);
    EXPECT_EQ(m_mouse.getCursorId("small"), -1);
    EXPECT_TRUE(logged("the cursor image must have 32x32 dimension"));
    EXPECT_TRUE(logged("unable to load cursor small"));

    ASSERT_TRUE(m_mouse.pushCursor("text"));
    ASSERT_TRUE(showsHotSpot(15, 15));
    const ShownCursor text = shown();
    ASSERT_EQ(text.argb.size(), 32u * 32u);
    // Only opaque white stays white and only transparent black lets the screen through; half-transparent
    // grey and red become black.
    EXPECT_EQ(text.argb[0] & 0xffffffff, 0xffffffffu);
    EXPECT_EQ(text.argb[1] & 0xffffffff, 0xff000000u);
    EXPECT_EQ(text.argb[2] & 0xffffffff, 0x00000000u);
    EXPECT_EQ(text.argb[3] & 0xffffffff, 0xff000000u);
    EXPECT_EQ(text.argb[100] & 0xffffffff, 0x00000000u);
}

TEST_F(MouseTest, TheStackShowsItsTopAndFallsBackToTheArrow)
{
    m_mouse.loadCursors("/cursors/cursors.qvml");
    const int text = m_mouse.getCursorId("text"), arrow = m_mouse.getCursorId("arrow");

    EXPECT_FALSE(m_mouse.pushCursor("nope"));
    EXPECT_FALSE(m_mouse.isCursorChanged());

    // Push A, B, A; popping A removes the later A and shows B.
    ASSERT_TRUE(m_mouse.pushCursor("arrow"));
    ASSERT_TRUE(m_mouse.pushCursor("text"));
    ASSERT_TRUE(m_mouse.pushCursor("arrow"));
    EXPECT_TRUE(showsHotSpot(1, 2));
    m_mouse.popCursor("arrow");
    EXPECT_EQ(m_mouse.getCursorStack(), (std::deque<int>{arrow, text}));
    EXPECT_TRUE(showsHotSpot(15, 15));

    // A registered name that is not on the stack changes nothing.
    m_mouse.addCursor("other", "/cursors/arrow", {3, 3});
    m_mouse.popCursor("other");
    EXPECT_EQ(m_mouse.getCursorStack(), (std::deque<int>{arrow, text}));

    // An empty name removes the top.
    m_mouse.popCursor("");
    EXPECT_EQ(m_mouse.getCursorStack(), (std::deque<int>{arrow}));
    EXPECT_TRUE(showsHotSpot(1, 2));
    EXPECT_TRUE(m_mouse.isCursorChanged());

    // An unknown name removes the top too; the empty stack brings the arrow back.
    m_mouse.popCursor("unknown");
    EXPECT_FALSE(m_mouse.isCursorChanged());
    EXPECT_TRUE(until([&] { return shown() == m_arrow; }));
    m_mouse.popCursor("text");
    EXPECT_TRUE(m_mouse.getCursorStack().empty());

    m_mouse.terminate();
    EXPECT_FALSE(m_mouse.pushCursor("text")) << "the names are gone";
}

TEST_F(MouseTest, BrokenFilesAndPicturesAreLogged)
{
    m_mouse.addCursor("missing", "/cursors/none", {0, 0});
    EXPECT_TRUE(logged("unable to load cursor image file /cursors/none"));
    EXPECT_TRUE(logged("unable to load cursor missing"));
    // A hot spot outside the picture is held to its edge rather than refused by the server.
    m_mouse.addCursor("far", "/cursors/arrow", {500, -4});
    ASSERT_TRUE(m_mouse.pushCursor("far"));
    EXPECT_TRUE(showsHotSpot(31, 0));

    m_mouse.loadCursors("/cursors/absent");
    EXPECT_TRUE(logged("unable to load cursors file: "));
    writeFile(m_temp.path() / "cursors" / "half.qvml",
              "Cursors\n  first\n    image: text\n    hot-spot: 0 0\n  second\n    image: text\n");
    m_mouse.loadCursors("/cursors/half");
    EXPECT_TRUE(logged("child node with tag 'hot-spot' not found"));
    EXPECT_GE(m_mouse.getCursorId("first"), 0) << "cursors before the failure stay";
    writeFile(m_temp.path() / "cursors" / "wrong.qvml", "Pointers\n");
    m_mouse.loadCursors("/cursors/wrong");
    EXPECT_TRUE(logged("child node with tag 'Cursors' not found"));
}

TEST_F(MouseTest, PressedButtonsAreTheWindowsAndOutOfRangeIsFalse)
{
    for (const int button : {-1, 0, 1, 3, 9, 1000})
        EXPECT_EQ(m_mouse.isPressed(button), m_window.isMouseButtonPressed(Fw::MouseButton(button))) << button;
    EXPECT_FALSE(m_mouse.isPressed(1000));
}

// The window with its GL context: every window test program runs these with its own backend.
#include "framework/window/X11WindowFixture.h"

#include "framework/core/Logger.h"
#include "framework/graphics/gl/GlFunctions.h"
#include "framework/window/WindowFlavour.h"

#include <X11/Xutil.h>

namespace {

/// The pixel the X server shows at (x, y) of the window, as 0xRRGGBB.
unsigned long shownPixel(Display* display, unsigned long window, int x, int y)
{
    XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return ~0ul;
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xffffff;
    XDestroyImage(image);
    return pixel;
}

TEST_F(X11WindowTest, OpensHiddenAndCentredThenShowsAndPresentsAClearColour)
{
    EXPECT_FALSE(m_window.isVisible());
    EXPECT_EQ(m_window.getSize(), Size(600, 480));
    EXPECT_EQ(m_window.getPosition(), Point((XvfbServer::kWidth - 600) / 2, (XvfbServer::kHeight - 480) / 2));
    EXPECT_EQ(m_window.getDisplaySize(), Size(XvfbServer::kWidth, XvfbServer::kHeight));
    EXPECT_EQ(m_window.getPlatformType(), expectedPlatformType());
    EXPECT_TRUE(contextIsCurrent());

    XWindowAttributes attributes{};
    XGetWindowAttributes(m_display, m_window.nativeWindow(), &attributes);
    EXPECT_EQ(attributes.map_state, IsUnmapped);

    std::vector<Size> resizes;
    m_window.setOnResize([&](const Size& size) { resizes.push_back(size); });
    showAndWait();
    // Showing always hands the size over, even unchanged.
    EXPECT_EQ(resizes, std::vector<Size>{Size(600, 480)});

    g_gl.glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    g_gl.glClear(GL_COLOR_BUFFER_BIT);
    unsigned char pixel[4] = {};
    g_gl.glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(std::vector<int>(pixel, pixel + 4), (std::vector<int>{255, 0, 0, 255}));
    m_window.swapBuffers();
    EXPECT_EQ(g_gl.glGetError(), GLenum(GL_NO_ERROR));
    // The frame reaches the screen.
    g_gl.glFinish();
    m_window.sync();
    EXPECT_EQ(shownPixel(m_display, m_window.nativeWindow(), 10, 10), 0xff0000ul);

    m_window.hide();
    EXPECT_TRUE(pumpUntil([this] { return !m_window.isVisible(); }));
    EXPECT_TRUE(g_logger.historySince(m_logMark).empty());
}

// Drivers that take a surface's size when a context is bound need it bound again after a resize: every
// size change of the shown window makes the context current again; a hidden window's size changes do not.
TEST_F(X11WindowTest, SizeChangesOfTheShownWindowMakeItsContextCurrentAgain)
{
    showAndWait();
    releaseCurrentContext();
    ASSERT_FALSE(contextIsCurrent());
    m_window.resize(Size(700, 500));
    ASSERT_TRUE(pumpUntil([this] { return m_window.getSize() == Size(700, 500); }));
    EXPECT_TRUE(contextIsCurrent());

    m_window.hide();
    ASSERT_TRUE(pumpUntil([this] { return !m_window.isVisible(); }));
    releaseCurrentContext();
    m_window.resize(Size(640, 480));
    settle();
    EXPECT_FALSE(contextIsCurrent());

    m_window.show();
    ASSERT_TRUE(pumpUntil([this] { return m_window.isVisible(); }));
    EXPECT_TRUE(contextIsCurrent());
    EXPECT_EQ(m_window.getSize(), Size(640, 480));
}

TEST_F(X11WindowTest, VerticalSyncOnOrOffLogsNothingAndFramesStillReachTheScreen)
{
    showAndWait();
    m_window.setVerticalSync(true);
    m_window.setVerticalSync(false);
    g_gl.glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    g_gl.glClear(GL_COLOR_BUFFER_BIT);
    m_window.swapBuffers();
    g_gl.glFinish();
    m_window.sync();
    EXPECT_EQ(shownPixel(m_display, m_window.nativeWindow(), 20, 20), 0x0000fful);
    EXPECT_TRUE(g_logger.historySince(m_logMark).empty());
}

TEST_F(X11WindowTest, TerminatingRightAfterOpeningLogsNothingAndASecondTerminateDoesNothing)
{
    m_window.terminate();
    EXPECT_FALSE(contextIsCurrent());
    EXPECT_EQ(m_window.nativeWindow(), 0ul);
    m_window.terminate();
    EXPECT_TRUE(g_logger.historySince(m_logMark).empty());
}

} // namespace

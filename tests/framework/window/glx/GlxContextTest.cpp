// GoogleTest first: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include "framework/graphics/gl/GlFunctions.h"
#include "framework/window/glx/GlxContext.h"
#include "framework/window/x11/X11Errors.h"
#include "framework/window/x11/X11Window.h"

#include "support/XvfbServer.h"

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <cctype>
#include <string>

namespace {

// Asks the current context for its configuration's id, then finds the configuration with that id
// to read the attribute. Without exactly one match it returns -1, a value the test below expects
// of no attribute, so a failed lookup fails the check.
int currentConfigAttribute(Display* display, int name)
{
    int id = 0;
    glXQueryContext(display, glXGetCurrentContext(), GLX_FBCONFIG_ID, &id);
    // With an id in the list GLX ignores other criteria, so none are given; None ends the list.
    const int wanted[] = {GLX_FBCONFIG_ID, id, None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), wanted, &count);
    int value = -1;
    if (configs && count == 1)
        glXGetFBConfigAttrib(display, configs[0], name, &value);
    // The array is the caller's to free, even when the count is not 1.
    if (configs)
        XFree(configs);
    return value;
}

TEST(GlxContextTest, TheWindowDrawsWithDesktopOpenGlOnADoubleBufferedRgba8888ConfigurationWithNothingElse)
{
    XvfbServer xvfb;
    X11Window window;
    window.init();
    // Null unless init() left a context current on this thread; the helper needs both.
    Display* display = glXGetCurrentDisplay();
    ASSERT_NE(display, nullptr);

    const struct
    {
        int name;
        int value;
    } expected[] = {
        {GLX_DOUBLEBUFFER, True},
        {GLX_RED_SIZE, 8},
        {GLX_GREEN_SIZE, 8},
        {GLX_BLUE_SIZE, 8},
        {GLX_ALPHA_SIZE, 8},
        {GLX_DEPTH_SIZE, 0},
        {GLX_STENCIL_SIZE, 0},
        {GLX_ACCUM_RED_SIZE, 0},
        {GLX_ACCUM_GREEN_SIZE, 0},
        {GLX_ACCUM_BLUE_SIZE, 0},
        {GLX_ACCUM_ALPHA_SIZE, 0},
        {GLX_AUX_BUFFERS, 0},
        {GLX_RENDER_TYPE, GLX_RGBA_BIT},
    };
    // Compared for equality, not as minimums: a 24-bit depth buffer fails the check for 0.
    for (const auto& [name, value] : expected)
        EXPECT_EQ(currentConfigAttribute(display, name), value) << "attribute 0x" << std::hex << name;

    // Desktop OpenGL names its version first; OpenGL ES starts with "OpenGL ES".
    const auto* version = reinterpret_cast<const char*>(g_gl.glGetString(GL_VERSION));
    ASSERT_NE(version, nullptr);
    // "4.5" passes by its '4', "OpenGL ES 3.2" fails by its 'O'. The cast keeps a negative char
    // out of isdigit.
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(version[0]))) << version;
    window.terminate();
}

TEST(GlxContextTest, ADisplayWithoutGlxEndsTheProgramWithAFatalMessage)
{
    XvfbServer xvfb({"-extension", "GLX"});
    // The block runs in a child process, so the exit leaves the test program running; the message
    // is matched against the child's stderr.
    EXPECT_EXIT(
        {
            X11Window window;
            window.init();
        },
        ::testing::ExitedWithCode(255), "FATAL ERROR: Could not find a suitable pixel format");
}

// The server refuses a GLX window over a window of another visual; its error is the context's failure,
// not Xlib's default handler ending the process.
TEST(GlxContextTest, AnXErrorWhileMakingTheContextIsAFatalMessage)
{
    XvfbServer xvfb;
    // The child opens its own connection, sharing none with the parent; nullptr takes the server's
    // name from DISPLAY.
    EXPECT_EXIT(
        {
            Display* display = XOpenDisplay(nullptr);
            x11::installErrorHandlers();
            GlxContext glx;
            glx.chooseVisual(display, {});
            const Window inputOnly = XCreateWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, InputOnly,
                                                   CopyFromParent, 0, nullptr);
            glx.create(inputOnly);
        },
        ::testing::ExitedWithCode(255), "FATAL ERROR: Could not set the pixel format");
}

} // namespace

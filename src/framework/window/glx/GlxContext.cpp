/*
 * Builds a desktop OpenGL context over an X window in steps that depend on each other.
 * chooseVisual picks a framebuffer configuration and returns the visual the window must be created
 * with; create then makes the GLX window and the context from that same configuration and loads
 * the GL functions; terminate undoes it. The steps share one Native record, whose null or zero
 * fields mark what does not exist. GLX reports many failures as asynchronous X errors, so the
 * steps that create, bind and destroy run inside x11::trapErrors.
 */
#include "framework/window/glx/GlxContext.h"

#include "framework/core/Logger.h"
#include "framework/window/x11/X11Errors.h"

#include <GL/glx.h>

namespace {

// The query's own return code is dropped; value starts at 0 so that the result is defined even
// when the query writes nothing.
int configAttribute(Display* display, GLXFBConfig config, int name)
{
    int value = 0;
    glXGetFBConfigAttrib(display, config, name, &value);
    return value;
}

/// GLX takes the sizes it is asked for as minimums; the window wants exactly 8 bits a channel and no
/// depth, stencil, accumulation or auxiliary buffers where the display has such a configuration.
bool isExactConfig(Display* display, GLXFBConfig config)
{
    // A configuration with 10 bits of red meets the requested minimum of 8 and can be in the list,
    // but is turned down here.
    for (const int name : {GLX_RED_SIZE, GLX_GREEN_SIZE, GLX_BLUE_SIZE, GLX_ALPHA_SIZE}) {
        if (configAttribute(display, config, name) != 8)
            return false;
    }
    // Likewise a 24-bit depth buffer meets the requested minimum of 0, so zero has to be checked
    // by hand.
    for (const int name : {GLX_DEPTH_SIZE, GLX_STENCIL_SIZE, GLX_ACCUM_RED_SIZE, GLX_ACCUM_GREEN_SIZE,
                           GLX_ACCUM_BLUE_SIZE, GLX_ACCUM_ALPHA_SIZE, GLX_AUX_BUFFERS}) {
        if (configAttribute(display, config, name) != 0)
            return false;
    }
    return true;
}

GlProcAddress glxProcAddress(const char* name)
{
    return glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name));
}

} // namespace

// Filled in the order display, configuration, window, context, and released from the context
// backwards. The display is borrowed from the caller and is not closed here.
struct GlxContext::Native
{
    Display* display = nullptr;
    GLXFBConfig config = nullptr;
    /// The GLX drawable over the X window: what binds the configuration to it.
    GLXWindow window = 0;
    GLXContext context = nullptr;
};

GlxContext::GlxContext() : m_native(std::make_unique<Native>()) {}

// Defined here because Native is complete only in this file. It releases no GLX objects: terminate
// has to run first, while the display is still open.
GlxContext::~GlxContext() = default;

// Runs before the X window exists, because a GLX window can only be made over an X window whose
// visual matches the configuration. The command line is not read.
unsigned long GlxContext::chooseVisual(void* nativeDisplay, const std::vector<std::string>& commandLine)
{
    Native& glx = *m_native;
    glx.display = static_cast<Display*>(nativeDisplay);
    Display* display = glx.display;

    // Without the extension every GLX call fails, in the library or on the server; configurations and
    // GLX windows came with GLX 1.3.
    int errorBase = 0, eventBase = 0, major = 0, minor = 0;
    // The version is asked for only once the extension is known to be there. Version 1.2 is
    // refused; 1.3, 1.4 and a major version of 2 pass.
    if (!glXQueryExtension(display, &errorBase, &eventBase) || !glXQueryVersion(display, &major, &minor) || major < 1 ||
        (major == 1 && minor < 3)) {
        g_logger.fatal("Could not find a suitable pixel format");
        return 0;
    }

    // Pairs of attribute and value, closed by None. Level 0 is the main plane rather than an
    // overlay, and the true-colour visual type keeps out palette visuals.
    const int attributes[] = {GLX_X_RENDERABLE,
                              True,
                              GLX_DRAWABLE_TYPE,
                              GLX_WINDOW_BIT,
                              GLX_RENDER_TYPE,
                              GLX_RGBA_BIT,
                              GLX_X_VISUAL_TYPE,
                              GLX_TRUE_COLOR,
                              GLX_LEVEL,
                              0,
                              GLX_DOUBLEBUFFER,
                              True,
                              GLX_RED_SIZE,
                              8,
                              GLX_GREEN_SIZE,
                              8,
                              GLX_BLUE_SIZE,
                              8,
                              GLX_ALPHA_SIZE,
                              8,
                              GLX_DEPTH_SIZE,
                              0,
                              GLX_STENCIL_SIZE,
                              0,
                              GLX_ACCUM_RED_SIZE,
                              0,
                              GLX_ACCUM_GREEN_SIZE,
                              0,
                              GLX_ACCUM_BLUE_SIZE,
                              0,
                              GLX_ACCUM_ALPHA_SIZE,
                              0,
                              GLX_AUX_BUFFERS,
                              0,
                              None};
    int count = 0;
    GLXFBConfig* configs = nullptr;
    x11::trapErrors(display, [&] { configs = glXChooseFBConfig(display, DefaultScreen(display), attributes, &count); });
    if (configs && count > 0) {
        // The list comes best first; the first exact one wins, else the best.
        glx.config = configs[0];
        for (int i = 0; i < count; ++i) {
            if (isExactConfig(display, configs[i])) {
                glx.config = configs[i];
                break;
            }
        }
    }
    // This frees only the array. The configuration handle copied out of it stays valid for as long
    // as the display is open.
    if (configs)
        XFree(configs);
    if (!glx.config) {
        g_logger.fatal("Could not find a suitable pixel format");
        return 0;
    }
    return static_cast<unsigned long>(configAttribute(display, glx.config, GLX_VISUAL_ID));
}

// Needs the display and configuration stored by chooseVisual, and a window created with the visual
// it returned.
void GlxContext::create(unsigned long nativeWindow)
{
    Native& glx = *m_native;
    Display* display = glx.display;
    int error =
        x11::trapErrors(display, [&] { glx.window = glXCreateWindow(display, glx.config, nativeWindow, nullptr); });
    // GLX ids are handed out on the client's side, so the window id can be nonzero although the
    // server refused the request. The trapped error is what tells; the id is then cleared so that
    // swapBuffers and terminate skip it.
    if (error || !glx.window) {
        glx.window = 0;
        g_logger.fatal("Could not set the pixel format");
        return;
    }
    // The null argument means that no objects are shared with another context. True asks for
    // direct rendering, which GLX may still answer with an indirect context.
    error = x11::trapErrors(
        display, [&] { glx.context = glXCreateNewContext(display, glx.config, GLX_RGBA_TYPE, nullptr, True); });
    if (error || !glx.context) {
        glx.context = nullptr;
        g_logger.fatal("Unable to create GL context");
        return;
    }
    // The context is bound before loading, so that a GL query made while loading has a current
    // context to answer it.
    makeCurrent();
    loadGlFunctions(glxProcAddress);
}

// Does nothing before a context exists. The GLX window serves as both the draw and the read
// drawable.
void GlxContext::makeCurrent()
{
    Native& glx = *m_native;
    if (!glx.context)
        return;
    Bool made = False;
    const int error = x11::trapErrors(
        glx.display, [&] { made = glXMakeContextCurrent(glx.display, glx.window, glx.window, glx.context); });
    // Either sign counts as failure: False from the call itself, or an X error that only arrives
    // with the closing sync of trapErrors.
    if (error || !made)
        g_logger.fatal("Unable to make current WGL context");
}

// Runs outside trapErrors, whose two XSync calls would each wait for the server on every frame.
void GlxContext::swapBuffers()
{
    if (m_native->window)
        glXSwapBuffers(m_native->display, m_native->window);
}

void GlxContext::setVerticalSync(bool enable)
{
    Native& glx = *m_native;
    if (!glx.window)
        return;
    // The extension string is checked first because glXGetProcAddressARB may return a non-null
    // address even for a function the display does not support.
    if (!hasGlExtension(glXQueryExtensionsString(glx.display, DefaultScreen(glx.display)), "GLX_EXT_swap_control"))
        return;
    using SwapInterval = void (*)(Display*, GLXDrawable, int);
    const auto swapInterval = reinterpret_cast<SwapInterval>(glxProcAddress("glXSwapIntervalEXT"));
    if (!swapInterval)
        return;
    // A refused interval leaves the driver's own; nobody needs to hear of it.
    x11::trapErrors(glx.display, [&] { swapInterval(glx.display, glx.window, enable ? 1 : 0); });
}

// Goes from the context back to the window, and returns at once when there is no display, so a
// second call is harmless.
void GlxContext::terminate()
{
    Native& glx = *m_native;
    Display* display = glx.display;
    if (!display)
        return;
    // Destroying a context that is still current only marks it for deletion until it is released,
    // so it is unbound first.
    if (glx.context) {
        Bool released = False;
        if (x11::trapErrors(display, [&] { released = glXMakeContextCurrent(display, None, None, nullptr); }) ||
            !released)
            g_logger.error("Release of dc and rc failed.");
        if (x11::trapErrors(display, [&] { glXDestroyContext(display, glx.context); }))
            g_logger.error("Release rendering context failed.");
        glx.context = nullptr;
    }
    if (glx.window) {
        if (x11::trapErrors(display, [&] { glXDestroyWindow(display, glx.window); }))
            g_logger.error("Release device context failed.");
        glx.window = 0;
    }
    // Forgets the display and configuration too; chooseVisual must run again before another
    // create.
    glx = Native();
}

/*
 * Brings up OpenGL ES 2 on an X11 display through EGL, with the kind of driver picked from the
 * command line. That choice acts twice: first through an environment variable that Mesa reads,
 * then as a check of the display that was initialised. The calls must run in the order
 * prepareProcess, chooseVisual, create; the window is made before create with the returned visual,
 * and create uses the display and configuration kept in Native. Afterwards terminate puts the
 * handles back to their empty values.
 */
#include "framework/window/egl/EglContext.h"

#include "framework/core/Logger.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace {

/// Mesa reads this when a display is initialised: set, it takes the software rasteriser.
constexpr const char* kForceSoftwareVariable = "LIBGL_ALWAYS_SOFTWARE";

/// Whether the initialised display runs on a software rasteriser; false when EGL cannot tell.
bool isSoftwareDisplay(EGLDisplay display)
{
    // Client extensions are asked for without a display; a null answer counts as an empty list.
    if (!hasGlExtension(eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS), "EGL_EXT_device_query"))
        return false;
    const auto queryDisplay =
        reinterpret_cast<PFNEGLQUERYDISPLAYATTRIBEXTPROC>(eglGetProcAddress("eglQueryDisplayAttribEXT"));
    const auto queryDevice =
        reinterpret_cast<PFNEGLQUERYDEVICESTRINGEXTPROC>(eglGetProcAddress("eglQueryDeviceStringEXT"));
    EGLAttrib device = 0;
    if (!queryDisplay || !queryDevice || !queryDisplay(display, EGL_DEVICE_EXT, &device) || !device)
        return false;
    // The software mark is in the extension list of the device, not of the display, so the device
    // had to be fetched first.
    return hasGlExtension(queryDevice(reinterpret_cast<EGLDeviceEXT>(device), EGL_EXTENSIONS),
                          "EGL_MESA_device_software");
}

} // namespace

// An empty display or surface means "not made yet" to the methods that test for it, so a released
// handle must not linger here.
struct EglContext::Native
{
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLConfig config = nullptr;
    EGLSurface surface = EGL_NO_SURFACE;
    EGLContext context = EGL_NO_CONTEXT;
    bool software = false;
};

EglContext::EglContext() : m_native(std::make_unique<Native>()) {}

// Defined where Native is complete, as deleting it requires. This frees the struct alone; the EGL
// objects behind its handles are released by terminate.
EglContext::~EglContext() = default;

// Returns the acceptable drivers. Hardware options are tested first, so "-warp" together with
// "-dx9" still gives Hardware alone. The order within the list carries no preference: openDisplay
// just looks for membership.
std::vector<EglContext::Driver> EglContext::driversFor(const std::vector<std::string>& commandLine)
{
    const auto given = [&commandLine](std::string_view option) {
        for (const std::string& arg : commandLine) {
            if (arg == option)
                return true;
        }
        return false;
    };
    // The option words name the drivers of another platform; their order of precedence stays.
    if (given("-dx11") || given("-dx9"))
        return {Driver::Hardware};
    if (given("-warp"))
        return {Driver::Software};
    return {Driver::Hardware, Driver::Software};
}

// Needs the same command line as chooseVisual; otherwise the environment would steer Mesa to one
// driver while openDisplay checks for another.
void EglContext::prepareProcess(const std::vector<std::string>& commandLine)
{
    prepareEnvironment(driversFor(commandLine));
}

unsigned long EglContext::chooseVisual(void* nativeDisplay, const std::vector<std::string>& commandLine)
{
    return openDisplay(nativeDisplay, driversFor(commandLine));
}

void EglContext::create(unsigned long nativeWindow)
{
    // The context must be current before the table is filled, and making it current needs both the
    // surface and the context.
    createSurface(nativeWindow);
    createContext();
    makeCurrent();
    loadGlFunctions(eglGetProcAddress);
}

// With both drivers allowed, the variable keeps whatever value the process inherited. A single
// driver overrides it in either direction.
void EglContext::prepareEnvironment(const std::vector<Driver>& drivers)
{
    if (drivers == std::vector<Driver>{Driver::Software})
        setenv(kForceSoftwareVariable, "1", 1);
    else if (drivers == std::vector<Driver>{Driver::Hardware})
        unsetenv(kForceSoftwareVariable);
}

unsigned long EglContext::openDisplay(void* nativeDisplay, const std::vector<Driver>& drivers)
{
    Native& egl = *m_native;
    // Which driver Mesa takes was settled by the environment (`prepareProcess`); Mesa also falls back to
    // its software rasteriser on its own where no hardware driver works. A display whose driver was not
    // asked for gives way to the default display, as a failed driver does.
    EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_X11_KHR, nativeDisplay, nullptr);
    if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr)) {
        // The driver can be told just after initialisation, so an unwanted display has to be
        // opened before it can be turned down.
        const bool software = isSoftwareDisplay(display);
        const Driver driver = software ? Driver::Software : Driver::Hardware;
        if (std::find(drivers.begin(), drivers.end(), driver) != drivers.end()) {
            egl.display = display;
            egl.software = software;
        } else {
            // Leaving egl.display empty is what sends control to the default display below.
            eglTerminate(display);
        }
    }
    // This second attempt takes whichever driver it gets: the kind is recorded for platformName
    // but not compared with the list.
    if (egl.display == EGL_NO_DISPLAY) {
        display = eglGetDisplay(static_cast<EGLNativeDisplayType>(nativeDisplay));
        if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr))
            g_logger.fatal("OpenGL ES 2 through EGL is not supported, try to use the OpenGL version or install the "
                           "latest Mesa drivers. Also, make sure that libEGL.so.1 and libGLESv2.so.2 are installed.");
        egl.display = display;
        egl.software = isSoftwareDisplay(display);
    }

    EGLint configCount = 0;
    // With a null array EGL reports just the number of configurations, so nothing is written
    // through the size given here.
    if (!eglGetConfigs(egl.display, nullptr, 65535, &configCount) || configCount <= 0)
        g_logger.fatal("No valid GL configurations");

    const EGLint attributes[] = {EGL_SURFACE_TYPE,
                                 EGL_WINDOW_BIT,
                                 EGL_RENDERABLE_TYPE,
                                 EGL_OPENGL_ES2_BIT,
                                 EGL_RED_SIZE,
                                 8,
                                 EGL_GREEN_SIZE,
                                 8,
                                 EGL_BLUE_SIZE,
                                 8,
                                 EGL_ALPHA_SIZE,
                                 8,
                                 EGL_NONE};
    EGLint chosen = 0;
    // EGL can succeed with zero matches, so the count is tested as well. Room for one result means
    // the first in EGL's own sort order is taken.
    if (!eglChooseConfig(egl.display, attributes, &egl.config, 1, &chosen) || chosen != 1)
        g_logger.fatal("Failed to choose EGL config");

    // Stays 0, which callers read as "any visual", if the query fails.
    EGLint visualId = 0;
    eglGetConfigAttrib(egl.display, egl.config, EGL_NATIVE_VISUAL_ID, &visualId);
    return static_cast<unsigned long>(visualId);
}

// The window must have been made with the visual from openDisplay, because EGL refuses a window
// that does not fit the configuration.
void EglContext::createSurface(unsigned long nativeWindow)
{
    Native& egl = *m_native;
    egl.surface =
        eglCreateWindowSurface(egl.display, egl.config, static_cast<EGLNativeWindowType>(nativeWindow), nullptr);
    if (egl.surface == EGL_NO_SURFACE)
        g_logger.fatal("Unable to create EGL surface: {}", eglGetError());
}

void EglContext::createContext()
{
    Native& egl = *m_native;
    const EGLint attributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    // The API bound to the thread decides which kind of context eglCreateContext makes, so this
    // comes first. Version 2 has to be requested, as EGL defaults to 1.
    eglBindAPI(EGL_OPENGL_ES_API);
    egl.context = eglCreateContext(egl.display, egl.config, EGL_NO_CONTEXT, attributes);
    if (egl.context == EGL_NO_CONTEXT)
        g_logger.fatal("Unable to create EGL context: {}", eglGetError());
}

void EglContext::makeCurrent()
{
    Native& egl = *m_native;
    if (!eglMakeCurrent(egl.display, egl.surface, egl.surface, egl.context))
        g_logger.fatal("Unable to make current EGL context (error: {}, report it)", eglGetError());
}

void EglContext::swapBuffers()
{
    // Does nothing before create and after terminate.
    if (m_native->surface != EGL_NO_SURFACE)
        eglSwapBuffers(m_native->display, m_native->surface);
}

// The interval applies to the surface current on this thread, so call it after create. On gives 1,
// a wait for one vertical blank per swap; off gives 0. Failure is logged as an error and is not
// fatal.
void EglContext::setVerticalSync(bool enable)
{
    if (m_native->display == EGL_NO_DISPLAY || eglSwapInterval(m_native->display, enable ? 1 : 0) != EGL_TRUE)
        g_logger.error("Error while setting vsync");
}

void EglContext::terminate()
{
    Native& egl = *m_native;
    if (egl.display == EGL_NO_DISPLAY)
        return;
    // EGL puts off destroying a context or surface that is still current, so both are unbound
    // first.
    eglMakeCurrent(egl.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (egl.context != EGL_NO_CONTEXT)
        eglDestroyContext(egl.display, egl.context);
    if (egl.surface != EGL_NO_SURFACE)
        eglDestroySurface(egl.display, egl.surface);
    eglTerminate(egl.display);
    eglReleaseThread();
    // Empties the display that the check at the top tests, which makes a second call harmless. The
    // software flag is cleared too, so platformName then returns "X11-EGL".
    egl = Native();
}

std::string EglContext::platformName() const
{
    return m_native->software ? "X11-EGL-software" : "X11-EGL";
}

bool EglContext::isSoftware() const
{
    return m_native->software;
}

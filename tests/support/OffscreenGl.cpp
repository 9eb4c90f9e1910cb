#include "support/OffscreenGl.h"

#include "framework/graphics/gl/GlFunctions.h"
#include "framework/graphics/gl/GlLoader.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>

struct OffscreenGl::Impl
{
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface surface = EGL_NO_SURFACE;
};

namespace {

[[noreturn]] void fail(const std::string& step)
{
    throw std::runtime_error("offscreen GL: " + step + " failed (EGL error 0x" + std::to_string(eglGetError()) + ")");
}

EGLDisplay openDisplay()
{
    // The surfaceless platform needs no X server; a pbuffer on it gives a default frame buffer to read.
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay)
        fail("eglGetPlatformDisplayEXT");
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY)
        fail("eglGetPlatformDisplayEXT(surfaceless)");
    return display;
}

} // namespace

OffscreenGl::OffscreenGl(int width, int height) : m_impl(std::make_unique<Impl>()), m_width(width), m_height(height)
{
    // Pixel probes compare exact values: always the same rasteriser, whatever GPU the machine has.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    // Mesa 22.3's llvmpipe draws wrong colours through its linear rasteriser when a primitive reaches
    // past the viewport and the fragment shader reads two uniforms (the painter's colour and opacity).
    setenv("LP_PERF", "no_rast_linear", 0);
    // Tests run side by side on a shared machine; a few rasteriser threads each are plenty.
    setenv("LP_NUM_THREADS", "2", 0);

    m_impl->display = openDisplay();
    if (!eglInitialize(m_impl->display, nullptr, nullptr))
        fail("eglInitialize");
    if (!eglBindAPI(EGL_OPENGL_ES_API))
        fail("eglBindAPI");

    const EGLint configAttribs[] = {EGL_SURFACE_TYPE,
                                    EGL_PBUFFER_BIT,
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
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(m_impl->display, configAttribs, &config, 1, &count) || count < 1)
        fail("eglChooseConfig");

    const EGLint surfaceAttribs[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    m_impl->surface = eglCreatePbufferSurface(m_impl->display, config, surfaceAttribs);
    if (m_impl->surface == EGL_NO_SURFACE)
        fail("eglCreatePbufferSurface");

    const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    m_impl->context = eglCreateContext(m_impl->display, config, EGL_NO_CONTEXT, contextAttribs);
    if (m_impl->context == EGL_NO_CONTEXT)
        fail("eglCreateContext");
    if (!eglMakeCurrent(m_impl->display, m_impl->surface, m_impl->surface, m_impl->context))
        fail("eglMakeCurrent");

    const auto missing = loadGlFunctions(eglGetProcAddress);
    if (!missing.empty())
        throw std::runtime_error("offscreen GL: no entry point " + missing.front());
    g_gl.glViewport(0, 0, width, height);
}

OffscreenGl::~OffscreenGl()
{
    eglMakeCurrent(m_impl->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(m_impl->display, m_impl->context);
    eglDestroySurface(m_impl->display, m_impl->surface);
    // Terminating the display ends Mesa's rasteriser threads: none may be alive when the leak checker
    // stops the process at exit, whose tracer has crashed beside them.
    eglTerminate(m_impl->display);
    eglReleaseThread();
    g_gl = GlFunctions{};
}

OffscreenGl::Pixel OffscreenGl::pixel(int x, int y) const
{
    Pixel pixel{};
    g_gl.glReadPixels(x, m_height - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    return pixel;
}

std::vector<uint8_t> OffscreenGl::pixels() const
{
    const size_t row = static_cast<size_t>(m_width) * 4;
    std::vector<uint8_t> bottomUp(row * m_height);
    g_gl.glReadPixels(0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    std::vector<uint8_t> topDown(bottomUp.size());
    for (int y = 0; y < m_height; ++y)
        std::copy_n(bottomUp.begin() + static_cast<ptrdiff_t>(row * (m_height - 1 - y)), row,
                    topDown.begin() + static_cast<ptrdiff_t>(row * y));
    return topDown;
}

void OffscreenGl::finish() const
{
    g_gl.glFinish();
}

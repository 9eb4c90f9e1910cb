#pragma once

#include "framework/window/GlContext.h"

#include <memory>
#include <string>
#include <vector>

/// The desktop OpenGL context of the window, made through GLX: a double-buffered RGBA 8/8/8/8
/// configuration without depth, stencil or accumulation buffers, on a GLX window over the X window.
/// The command line's driver options belong to the OpenGL ES build and mean nothing here.
class GlxContext : public GlContext
{
public:
    GlxContext();
    ~GlxContext() override;
    GlxContext(const GlxContext&) = delete;
    GlxContext& operator=(const GlxContext&) = delete;

    /// Fatal "Could not find a suitable pixel format" when the display has no GLX 1.3 or no such
    /// configuration.
    unsigned long chooseVisual(void* nativeDisplay, const std::vector<std::string>& commandLine) override;
    /// Fatal "Could not set the pixel format" when the GLX window cannot be made over the X window,
    /// "Unable to create GL context" when the context cannot, and the make-current failure after that.
    void create(unsigned long nativeWindow) override;
    void makeCurrent() override;
    void swapBuffers() override;
    /// Only where the display offers GLX_EXT_swap_control; silent either way.
    void setVerticalSync(bool enable) override;
    /// Failures are logged and the next step still runs.
    void terminate() override;
    std::string platformName() const override { return "X11-GLX"; }

private:
    struct Native;
    std::unique_ptr<Native> m_native;
};

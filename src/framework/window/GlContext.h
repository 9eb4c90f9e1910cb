#pragma once

#include "framework/graphics/gl/GlLoader.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

/// The GL context of the window: how it is made on the window system's display, made current, presented
/// and released. The window holds one and calls it from its own operations; which backend stands behind
/// it (OpenGL ES through EGL, or desktop OpenGL through GLX) is decided by the executable's sources.
/// Every failure of making or making current is a Fatal message. Main thread only.
class GlContext
{
public:
    virtual ~GlContext() = default;

    /// Runs while the process still has one thread: puts into the environment what the GL libraries
    /// read there, for the options of the process's command line.
    virtual void prepareProcess(const std::vector<std::string>& commandLine) {}
    /// Opens GL on the display (an Xlib `Display*`, kept open by the window until after `terminate`) and
    /// picks the frame-buffer configuration; returns the X visual id the window must be made with (0: any).
    virtual unsigned long chooseVisual(void* nativeDisplay, const std::vector<std::string>& commandLine) = 0;
    /// Makes the context for the window (an X window id of that visual), current on this thread, and
    /// fills the client's GL entry-point table from it.
    virtual void create(unsigned long nativeWindow) = 0;
    virtual void makeCurrent() = 0;
    virtual void swapBuffers() = 0;
    /// The driver's own setting stays where the backend cannot change it.
    virtual void setVerticalSync(bool enable) = 0;
    /// Releases the context and what it made, in the reverse order; a second call does nothing.
    virtual void terminate() = 0;
    /// What the window reports as its platform type ("X11-EGL", "X11-GLX" ...).
    virtual std::string platformName() const = 0;

protected:
    /// Fills the client's GL entry-point table from the current context's loader; logs the names it lacks.
    static void loadGlFunctions(GlProcLoader loader);
};

/// Whether a space-separated extension list of EGL, GLX or GL (null: none) holds `name` as a whole word.
bool hasGlExtension(const char* extensions, std::string_view name);

/// The context of this build's window backend; defined once per backend, among the sources that an
/// executable linking the backend compiles itself.
std::unique_ptr<GlContext> makeWindowGlContext();

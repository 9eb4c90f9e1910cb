#pragma once

#include "framework/window/GlContext.h"

#include <memory>
#include <string>
#include <vector>

/// The OpenGL ES 2 context of the window, made through EGL on the window system's display. Which
/// driver stands behind it follows the command line: "-dx11" and "-dx9" ask for the hardware driver,
/// "-warp" for the software rasteriser, and without one the hardware driver is tried before the
/// software one. Every failure is a Fatal message.
class EglContext : public GlContext
{
public:
    enum class Driver
    {
        Hardware,
        Software,
    };

    EglContext();
    ~EglContext() override;
    EglContext(const EglContext&) = delete;
    EglContext& operator=(const EglContext&) = delete;

    /// The drivers to try, in order, for the options of a command line (the first matching option wins).
    static std::vector<Driver> driversFor(const std::vector<std::string>& commandLine);

    /// Tells Mesa which driver the process asks for, through the environment it reads when a display is
    /// initialised: only the software rasteriser forces it, only the hardware driver lifts a force the
    /// user's environment set, and both leave the choice to Mesa, which tries the hardware first. Call it
    /// before the process starts any thread (changing the environment is unsafe while another thread
    /// may read it); nothing else here touches the environment.
    static void prepareEnvironment(const std::vector<Driver>& drivers);

    void prepareProcess(const std::vector<std::string>& commandLine) override;
    unsigned long chooseVisual(void* nativeDisplay, const std::vector<std::string>& commandLine) override;
    void create(unsigned long nativeWindow) override;
    void makeCurrent() override;
    void swapBuffers() override;
    /// Logs an error when EGL refuses the interval.
    void setVerticalSync(bool enable) override;
    void terminate() override;
    /// "X11-EGL", or "X11-EGL-software" on the software rasteriser.
    std::string platformName() const override;

    /// Opens EGL on the X display (an Xlib `Display*`) and keeps it when its driver is one of `drivers`,
    /// else falls back to the display's default driver; then chooses the RGBA8888 ES 2 configuration.
    /// Returns the X visual id the window must have for that configuration (0: any).
    unsigned long openDisplay(void* nativeDisplay, const std::vector<Driver>& drivers);
    bool isSoftware() const;

private:
    void createSurface(unsigned long nativeWindow);
    void createContext();

    struct Native;
    std::unique_ptr<Native> m_native;
};

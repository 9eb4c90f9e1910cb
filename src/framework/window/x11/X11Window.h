#pragma once

#include "framework/window/PlatformWindow.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class GlContext;

/// The window on Xlib, with the GL context of the build's backend. Window-manager states (maximised,
/// fullscreen) go through the manager's standard hints when one runs, and are emulated otherwise.
class X11Window : public PlatformWindow
{
public:
    /// Decodes an image file into 8-bit pixels: fills the size, the bytes per pixel and the pixels,
    /// false when the file is no image. The image codec installs it.
    using ImageLoader =
        std::function<bool(const std::string& file, Size& size, int& channels, std::vector<uint8_t>& pixels)>;

    /// Key-repeat timing reads `clock`, the frame clock unless a test drives its own.
    explicit X11Window(const Clock& clock = g_clock);
    ~X11Window() override;

    void prepareProcess() override;
    void init() override;
    void terminate() override;
    void move(const Point& pos) override;
    void resize(const Size& size) override;
    void show() override;
    void hide() override;
    void maximize() override;
    void poll() override;
    void swapBuffers() override;
    void showMouse() override;
    void hideMouse() override;
    void displayFatalError(const std::string& message) override;
    void flash() override;
    int internalLoadMouseCursor(const Image& image, const Point& hotSpot) override;
    void setMouseCursor(int cursorId) override;
    void restoreMouseCursor() override;
    void setTitle(const std::string& title) override;
    void setMinimumSize(const Size& minimumSize) override;
    void setFullscreen(bool fullscreen) override;
    void setVerticalSync(bool enable) override;
    void setIcon(const std::string& file) override;
    void setClipboardText(const std::string& text) override;
    Size getDisplaySize() override;
    std::string getClipboardText(ClipboardType type) override;
    std::string getPlatformType() override;

    /// Sets the icon from RGBA pixels; logs and keeps the old icon for anything but 4 channels.
    void setIconImage(const Size& size, int channels, const std::vector<uint8_t>& pixels);
    void setImageLoader(ImageLoader loader) { m_imageLoader = std::move(loader); }

    /// The X window id (0 before `init`), for tools that talk to the window from outside.
    unsigned long nativeWindow() const;
    /// Waits until the X server has handled every request the window sent so far; the events those
    /// requests caused are then queued for the next `poll`.
    void sync();

    /// The Xlib state; its definition is private to the window's sources.
    struct Native;

private:
    void internalCreateWindow(unsigned long visualId);
    void internalCreateGLContext();
    void handleEvent(void* event);
    void handleKey(void* event, bool press);
    void handleButton(void* event, bool press);
    void takeSize(int width, int height, bool force);
    void updateMinimumSizeHints();
    void applyMaximized();
    void leaveEmulatedMaximize();
    void applyFullscreen();
    bool windowManagerSupports(const char* atomName) const;
    void updateCursor();

    // Selections (X11Clipboard.cpp).
    void handleSelectionRequest(void* event);
    void handleSelectionClear(void* event);
    std::string readForeignSelection(unsigned long selection);

    std::unique_ptr<Native> m_x;
    std::unique_ptr<GlContext> m_context;
    /// Between the context's creation and its release.
    bool m_contextCreated = false;
    ImageLoader m_imageLoader;
    /// What the application wants: visible or not (the mapped state lags behind it).
    bool m_hidden = true;
};

#pragma once

#include "framework/core/Timer.h"
#include "framework/util/point.h"
#include "framework/util/size.h"
#include "framework/window/InputEvent.h"

#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

class Image;

/// The client's one native window: the state every platform shares (sizes, position, the key and
/// button tables, the one reused input event and the application's three callbacks) and the
/// operations a platform's window implements. Main thread only; the callbacks run synchronously
/// inside `poll` and must not re-enter it.
class PlatformWindow
{
public:
    /// Which selection the clipboard calls use.
    enum ClipboardType : int32_t
    {
        /// The clipboard that copy and paste commands use.
        ClipboardSystem = 0,
        /// The selection that a middle-button paste reads.
        ClipboardSelection = 1,
    };

    using OnCloseCallback = std::function<void()>;
    using OnResizeCallback = std::function<void(const Size&)>;
    using OnInputEventCallback = std::function<void(const InputEvent&)>;

    static constexpr int kMouseButtonCount = 9;

    /// Key-repeat timing reads `clock`, the frame clock unless a test drives its own.
    explicit PlatformWindow(const Clock& clock = g_clock);
    virtual ~PlatformWindow() = default;
    PlatformWindow(const PlatformWindow&) = delete;
    PlatformWindow& operator=(const PlatformWindow&) = delete;

    /// Runs first in the application's start-up, while the process still has one thread: puts into the
    /// process environment what the platform's libraries must read there (the environment is unsafe to
    /// change once other threads may read it).
    virtual void prepareProcess() {}
    virtual void init() = 0;
    virtual void terminate() = 0;
    virtual void move(const Point& pos) = 0;
    virtual void resize(const Size& size) = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void maximize() = 0;
    virtual void poll() = 0;
    virtual void swapBuffers() = 0;
    virtual void showMouse() = 0;
    virtual void hideMouse() = 0;
    /// Shows a Fatal message to the user; returns when the user has closed it.
    virtual void displayFatalError(const std::string& message) = 0;
    virtual void flash() = 0;
    /// Loads a PNG of 32 x 32 RGBA pixels as a cursor: its id for `setMouseCursor`, or -1 (logged).
    int loadMouseCursor(const std::string& file, const Point& hotSpot);
    /// The platform step of `loadMouseCursor`, for a checked 32 x 32 RGBA image: opaque white pixels
    /// show white, fully transparent black ones the screen, every other pixel black. Ids count up
    /// from 0 and stay valid until `terminate`; -1 when the platform has no cursors.
    virtual int internalLoadMouseCursor(const Image& image, const Point& hotSpot) { return -1; }
    virtual void setMouseCursor(int cursorId) = 0;
    virtual void restoreMouseCursor() = 0;
    /// `title` is Latin-1.
    virtual void setTitle(const std::string& title) = 0;
    virtual void setMinimumSize(const Size& minimumSize) = 0;
    virtual void setFullscreen(bool fullscreen) = 0;
    virtual void setVerticalSync(bool enable) = 0;
    virtual void setIcon(const std::string& file) = 0;
    virtual void setClipboardText(const std::string& text) = 0;
    virtual Size getDisplaySize() = 0;
    virtual std::string getClipboardText(ClipboardType type) = 0;
    virtual std::string getPlatformType() = 0;
    virtual void vibrate(int milliseconds) {}
    virtual std::vector<int> getSafeInsets() { return {0, 0, 0, 0}; }
    virtual bool isTouchFirst() { return false; }
    /// Hz; 0 when the platform reports no rate.
    virtual float getDisplayRefreshRate() { return 0.0f; }

    /// Sends key presses for held keys: at once after key-down, then every 30 ms or more, looked at
    /// no more often than every 10 ms.
    void processKeyRepeat();
    void processKeyDown(Fw::Key key);
    void processKeyUp(Fw::Key key);
    /// Key-ups for every held key, then no modifiers and no buttons held (without release events).
    void releaseAllKeys();
    /// Remembers the placement while the window is neither maximised nor fullscreen.
    void updateUnmaximizedCoords();

    /// The name the window system groups the window under (the application's compact name); set before `init`.
    void setClassName(const std::string& name) { m_className = name; }

    void setOnClose(OnCloseCallback onClose) { m_onClose = std::move(onClose); }
    void setOnResize(OnResizeCallback onResize) { m_onResize = std::move(onResize); }
    void setOnInputEvent(OnInputEventCallback onInputEvent) { m_onInputEvent = std::move(onInputEvent); }

    int getDisplayWidth() { return getDisplaySize().width(); }
    int getDisplayHeight() { return getDisplaySize().height(); }
    Size getUnmaximizedSize() const { return m_unmaximizedSize; }
    Size getSize() const { return m_size; }
    Size getMinimumSize() const { return m_minimumSize; }
    int getWidth() const { return m_size.width(); }
    int getHeight() const { return m_size.height(); }
    Point getUnmaximizedPos() const { return m_unmaximizedPos; }
    Point getPosition() const { return m_position; }
    int getX() const { return m_position.x; }
    int getY() const { return m_position.y; }
    Point getMousePosition() const { return m_inputEvent.mousePos; }
    int getKeyboardModifiers() const { return m_inputEvent.keyboardModifiers; }
    float getScaling() const { return m_scaling; }
    bool isKeyPressed(Fw::Key key) const;
    bool isMouseButtonPressed(Fw::MouseButton button) const;
    bool isVisible() const { return m_visible; }
    bool hasFocus() const { return m_focused; }
    bool isFullscreen() const { return m_fullscreen; }
    bool isMaximized() const { return m_maximized; }

protected:
    /// Hands `m_inputEvent` to the input callback; dropped without one.
    void deliverInputEvent();
    void setMouseButtonState(Fw::MouseButton button, bool pressed);

    const Clock* m_clock;
    std::map<Fw::Key, bool> m_keysState;
    /// Clock milliseconds of each key's last key-down.
    std::map<Fw::Key, int64_t> m_firstKeysPress;
    /// Clock milliseconds of each key's last key press; -1 right after its key-down.
    std::map<Fw::Key, int64_t> m_lastKeysPress;
    Timer m_keyPressTimer;

    /// Client area in pixels.
    Size m_size;
    Size m_minimumSize;
    /// Client area's top-left in screen coordinates.
    Point m_position;
    Size m_unmaximizedSize;
    Point m_unmaximizedPos;
    InputEvent m_inputEvent;
    std::array<bool, kMouseButtonCount> m_mouseButtonStates{};
    float m_scaling = 1.0f;

    bool m_visible = false;
    bool m_focused = false;
    bool m_fullscreen = false;
    bool m_maximized = false;

    std::string m_className = "velmora";

    OnCloseCallback m_onClose;
    OnResizeCallback m_onResize;
    OnInputEventCallback m_onInputEvent;
};

/// The build's window; which platform window stands behind it is decided by the executable's sources.
extern PlatformWindow& g_window;

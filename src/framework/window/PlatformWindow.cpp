#include "framework/window/PlatformWindow.h"

#include "framework/core/Logger.h"
#include "framework/image/Image.h"

namespace {

/// The timer paces how often held keys are looked at; a key repeats only this long after its last press.
constexpr int64_t kKeyRepeatCheckMs = 10;
constexpr int64_t kKeyRepeatIntervalMs = 30;

/// The modifier bit a modifier key stands for, or 0 for other keys.
int modifierBit(Fw::Key key)
{
    switch (key) {
    case Fw::KeyCtrl:
        return Fw::KeyboardCtrlModifier;
    case Fw::KeyShift:
        return Fw::KeyboardShiftModifier;
    case Fw::KeyAlt:
        return Fw::KeyboardAltModifier;
    default:
        return 0;
    }
}

} // namespace

PlatformWindow::PlatformWindow(const Clock& clock) : m_clock(&clock), m_keyPressTimer(clock) {}

void PlatformWindow::processKeyRepeat()
{
    if (m_keyPressTimer.ticksElapsed() < kKeyRepeatCheckMs)
        return;
    m_keyPressTimer.restart();

    const int64_t now = m_clock->millis();
    for (const auto& [key, held] : m_keysState) {
        if (!held || now - m_lastKeysPress[key] < kKeyRepeatIntervalMs)
            continue;
        if (m_onInputEvent) {
            m_inputEvent.reset(Fw::KeyPressInputEvent);
            m_inputEvent.keyCode = key;
            m_inputEvent.autoRepeatTicks = int(now - m_firstKeysPress[key]);
            m_onInputEvent(m_inputEvent);
        }
        m_lastKeysPress[key] = now;
    }
}

void PlatformWindow::processKeyDown(Fw::Key key)
{
    if (key == Fw::KeyUnknown)
        return;
    if (const int bit = modifierBit(key)) {
        m_inputEvent.keyboardModifiers |= bit;
        return;
    }
    bool& held = m_keysState[key];
    // The system's own auto-repeat of a held key adds nothing.
    if (held)
        return;
    held = true;
    m_lastKeysPress[key] = -1;

    m_inputEvent.reset(Fw::KeyDownInputEvent);
    m_inputEvent.keyCode = key;
    if (!m_onInputEvent)
        return;
    m_onInputEvent(m_inputEvent);

    m_inputEvent.reset(Fw::KeyPressInputEvent);
    m_inputEvent.keyCode = key;
    const int64_t now = m_clock->millis();
    m_lastKeysPress[key] = now;
    m_firstKeysPress[key] = now;
    // The callback above may have dropped it; the press still goes out.
    if (m_onInputEvent)
        m_onInputEvent(m_inputEvent);
}

void PlatformWindow::processKeyUp(Fw::Key key)
{
    if (key == Fw::KeyUnknown)
        return;
    if (const int bit = modifierBit(key)) {
        m_inputEvent.keyboardModifiers &= ~bit;
        return;
    }
    // Keypad keys were keypad keys only while Num Lock was off: they end with it.
    if (key == Fw::KeyNumLock) {
        for (int keypad = Fw::KeyNumpad0; keypad <= Fw::KeyNumpad9; ++keypad) {
            if (isKeyPressed(Fw::Key(keypad)))
                processKeyUp(Fw::Key(keypad));
        }
    }
    // Print Screen is taken by the system on its way down: only its key-up arrives.
    if (!isKeyPressed(key) && key != Fw::KeyPrintScreen)
        return;

    m_keysState[key] = false;
    if (m_onInputEvent) {
        m_inputEvent.reset(Fw::KeyUpInputEvent);
        m_inputEvent.keyCode = key;
        m_onInputEvent(m_inputEvent);
    }
}

void PlatformWindow::releaseAllKeys()
{
    for (const auto& [key, held] : m_keysState) {
        if (held)
            processKeyUp(key);
    }
    m_inputEvent.keyboardModifiers = Fw::KeyboardNoModifier;
    m_mouseButtonStates.fill(false);
}

void PlatformWindow::updateUnmaximizedCoords()
{
    if (m_maximized || m_fullscreen)
        return;
    m_unmaximizedPos = m_position;
    m_unmaximizedSize = m_size;
}

bool PlatformWindow::isKeyPressed(Fw::Key key) const
{
    const auto it = m_keysState.find(key);
    return it != m_keysState.end() && it->second;
}

bool PlatformWindow::isMouseButtonPressed(Fw::MouseButton button) const
{
    if (button < 0 || button >= kMouseButtonCount)
        return false;
    return m_mouseButtonStates[size_t(button)];
}

void PlatformWindow::deliverInputEvent()
{
    if (m_onInputEvent)
        m_onInputEvent(m_inputEvent);
}

void PlatformWindow::setMouseButtonState(Fw::MouseButton button, bool pressed)
{
    if (button >= 0 && button < kMouseButtonCount)
        m_mouseButtonStates[size_t(button)] = pressed;
}

int PlatformWindow::loadMouseCursor(const std::string& file, const Point& hotSpot)
{
    const ImagePtr image = Image::loadPNG(file);
    if (!image) {
        g_logger.traceError("unable to load cursor image file {}", file);
        return -1;
    }
    if (image->getBpp() != 4) {
        g_logger.error("the cursor image must have 4 channels");
        return -1;
    }
    if (image->getWidth() != 32 || image->getHeight() != 32) {
        g_logger.error("the cursor image must have 32x32 dimension");
        return -1;
    }
    return internalLoadMouseCursor(*image, hotSpot);
}

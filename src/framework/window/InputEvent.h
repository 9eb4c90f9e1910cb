#pragma once

#include "framework/core/const.h"
#include "framework/util/point.h"

#include <string>

/// One keyboard or mouse event. The window keeps a single instance and refills it for every event;
/// receivers get it by constant reference and copy what they keep.
struct InputEvent
{
    InputEvent() { reset(); }

    /// Starts a new event of `eventType`. The modifiers and the pointer position carry over, so every
    /// event tells the current modifiers and the last pointer position.
    void reset(Fw::InputEventType eventType = Fw::NoInputEvent)
    {
        type = eventType;
        wheelDirection = Fw::MouseNoWheel;
        mouseButton = Fw::MouseNoButton;
        keyCode = Fw::KeyUnknown;
        keyText.clear();
        mouseMoved = Point();
        autoRepeatTicks = 0;
    }

    Fw::InputEventType type;
    Fw::MouseWheelDirection wheelDirection;
    Fw::MouseButton mouseButton;
    Fw::Key keyCode;
    /// One Latin-1 byte for a key-text event.
    std::string keyText;
    /// Bits of Fw::KeyboardModifier.
    int keyboardModifiers = Fw::KeyboardNoModifier;
    /// Client-area pixels.
    Point mousePos;
    /// Movement since the previous mouse-move event.
    Point mouseMoved;
    /// Milliseconds since the key went down (key-press events).
    int autoRepeatTicks;
};

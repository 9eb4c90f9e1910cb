#pragma once

#include "framework/core/const.h"
#include "framework/util/point.h"

#include <string>

/// One keyboard or mouse event of the window. The window keeps one and refills it for each event,
/// so receivers get it by reference and copy what they keep.
struct InputEvent
{
    /// Starts an event of a new type; the modifiers and the pointer position stay, so every event
    /// carries the current ones.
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

    Fw::InputEventType type = Fw::NoInputEvent;
    Fw::MouseWheelDirection wheelDirection = Fw::MouseNoWheel;
    Fw::MouseButton mouseButton = Fw::MouseNoButton;
    Fw::Key keyCode = Fw::KeyUnknown;
    std::string keyText; ///< one Latin-1 byte for key-text events
    int keyboardModifiers = Fw::KeyboardNoModifier;
    Point mousePos;          ///< pointer position in client pixels
    Point mouseMoved;        ///< movement since the previous mouse-move event
    int autoRepeatTicks = 0; ///< milliseconds since the key went down (key-press events)
};

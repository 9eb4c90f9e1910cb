#pragma once

// GoogleTest first: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include "framework/core/Clock.h"
#include "framework/core/Logger.h"
#include "framework/window/x11/X11Window.h"

#include "support/PumpUntil.h"
#include "support/XvfbServer.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <functional>
#include <vector>

/// A shown X11 window on a server of the test's own, with a second connection the test speaks
/// through (XTest input, focus, properties), and a frame clock the test moves.
class X11WindowTest : public ::testing::Test
{
protected:
    X11WindowTest() : m_window(m_clock) {}

    void SetUp() override
    {
        m_clock.update();
        m_logMark = g_logger.loggedCount();
        m_window.init();
        m_window.setOnInputEvent([this](const InputEvent& event) { m_events.push_back(event); });
        m_display = XOpenDisplay(m_xvfb.display().c_str());
        ASSERT_NE(m_display, nullptr);
    }

    void TearDown() override
    {
        m_window.terminate();
        XCloseDisplay(m_display);
    }

    void showAndWait()
    {
        m_window.show();
        ASSERT_TRUE(pumpUntil([this] { return m_window.isVisible() && m_window.hasFocus(); }));
    }

    /// Polls the window until the condition holds; false after five seconds.
    bool pumpUntil(const std::function<bool()>& condition)
    {
        return ::pumpUntil(
            [this] {
                XSync(m_display, False);
                m_window.poll();
            },
            condition);
    }

    /// Lets the X server handle what the test and the window sent, then polls once. A round trip on
    /// each connection proves it: the server answers a client only after the events that the requests
    /// before it caused, so by then every such event is in the window's queue.
    void settle()
    {
        XSync(m_display, False);
        m_window.sync();
        m_window.poll();
    }

    void advanceMillis(int64_t millis)
    {
        m_now += millis * 1000;
        m_clock.update();
    }

    void fakeKey(KeySym keysym, bool press)
    {
        XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, keysym), press, CurrentTime);
        XSync(m_display, False);
    }

    /// Key events of one type, as codes.
    std::vector<int> keysOf(Fw::InputEventType type) const
    {
        std::vector<int> keys;
        for (const InputEvent& event : m_events) {
            if (event.type == type)
                keys.push_back(event.keyCode);
        }
        return keys;
    }

    bool hasEvent(Fw::InputEventType type, Fw::Key key) const
    {
        for (const InputEvent& event : m_events) {
            if (event.type == type && event.keyCode == key)
                return true;
        }
        return false;
    }

    XvfbServer m_xvfb;
    int64_t m_now = 1'000'000;
    Clock m_clock{[this] { return m_now; }};
    X11Window m_window;
    Display* m_display = nullptr;
    std::vector<InputEvent> m_events;
    /// The logger's count before the window opened.
    uint64_t m_logMark = 0;
};

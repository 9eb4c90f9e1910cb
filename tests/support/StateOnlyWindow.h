#pragma once

#include "framework/window/PlatformWindow.h"

#include <array>
#include <string>
#include <vector>

/// The shared window state alone: every platform operation does nothing, but the clipboard, whose two
/// selections it keeps as texts, and the cursor, which it remembers. A program that links no window
/// backend can make one its `g_window`.
class StateOnlyWindow : public PlatformWindow
{
public:
    using PlatformWindow::PlatformWindow;
    using PlatformWindow::setMouseButtonState;

    void init() override {}
    void terminate() override {}
    void move(const Point&) override {}
    void resize(const Size&) override {}
    void show() override {}
    void hide() override {}
    void maximize() override {}
    void poll() override { processKeyRepeat(); }
    void swapBuffers() override {}
    void showMouse() override {}
    void hideMouse() override {}
    void displayFatalError(const std::string&) override {}
    void flash() override {}
    int internalLoadMouseCursor(const Image&, const Point&) override { return m_cursorCount++; }
    void setMouseCursor(int cursorId) override { cursor = cursorId; }
    void restoreMouseCursor() override { cursor = -1; }
    void setTitle(const std::string&) override {}
    void setMinimumSize(const Size&) override {}
    void setFullscreen(bool) override {}
    void setVerticalSync(bool) override {}
    void setIcon(const std::string&) override {}
    void setClipboardText(const std::string& text) override
    {
        clipboard[ClipboardSystem] = text;
        ++clipboardWrites;
    }
    Size getDisplaySize() override { return {}; }
    std::string getClipboardText(ClipboardType type) override
    {
        return type == ClipboardSystem || type == ClipboardSelection ? clipboard[size_t(type)] : std::string();
    }
    std::string getPlatformType() override { return "test"; }

    /// CLIPBOARD and PRIMARY, by ClipboardType.
    std::array<std::string, 2> clipboard;
    int clipboardWrites = 0;
    /// The shown cursor's id; -1 for the system arrow.
    int cursor = -1;

private:
    int m_cursorCount = 0;
};

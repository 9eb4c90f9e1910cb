#pragma once

#include "framework/util/point.h"

#include <deque>
#include <map>
#include <string>

class PlatformWindow;

/// Mouse cursors by name (`g_mouse`): loads them into the window and keeps a stack, so that nested
/// users can push a cursor and pop it again. Main thread only.
class Mouse
{
public:
    /// The cursors of a QvML file (".qvml" guessed): a "Cursors" node with one child per cursor,
    /// each with "image" (relative to the file) and "hot-spot".
    void loadCursors(const std::string& file);
    void addCursor(const std::string& name, const std::string& file, const Point& hotSpot);
    /// Shows the named cursor and pushes it; false, with nothing changed, for an unknown name.
    bool pushCursor(const std::string& name);
    /// Removes the named cursor nearest the top (the top entry for an empty or unknown name) and
    /// shows what is on top then, or the system arrow.
    void popCursor(const std::string& name);
    bool isCursorChanged() const { return !m_cursorStack.empty(); }
    bool isPressed(int button) const;
    /// Forgets the names; the stack and the window's cursors stay.
    void terminate() { m_cursorIds.clear(); }

    /// The window the cursors live in; `g_window` unless a test gives its own.
    void setWindow(PlatformWindow* window) { m_window = window; }
    const std::deque<int>& getCursorStack() const { return m_cursorStack; }
    int getCursorId(const std::string& name) const;

private:
    PlatformWindow& window() const;

    std::map<std::string, int> m_cursorIds;
    std::deque<int> m_cursorStack;
    PlatformWindow* m_window = nullptr;
};

extern Mouse g_mouse;

/*
 * Maps cursor names to the ids the window hands out and keeps a stack of the ids in use. Loading
 * fills the map; pushing and popping look a name up there, change the stack and have the window
 * show its new top. The stack holds ids, so loading a name again does not alter entries already
 * pushed.
 */
#include "framework/window/Mouse.h"

#include "framework/core/Logger.h"
#include "framework/markup/QvMLDocument.h"
#include "framework/resources/ResourceManager.h"
#include "framework/util/path.h"
#include "framework/window/PlatformWindow.h"

#include <algorithm>
#include <exception>

Mouse g_mouse;

PlatformWindow& Mouse::window() const
{
    return m_window ? *m_window : g_window;
}

int Mouse::getCursorId(const std::string& name) const
{
    const auto it = m_cursorIds.find(name);
    return it == m_cursorIds.end() ? -1 : it->second;
}

void Mouse::loadCursors(const std::string& file)
{
    // A cursor that fails to load is logged and skipped, while an exception ends the loop; names
    // stored before it stay usable.
    try {
        const QvMLDocumentPtr document = QvMLDocument::parse(g_resources.guessFilePath(file, "qvml"));
        for (const QvMLNodePtr& cursor : document->at("Cursors")->children()) {
            const Point hotSpot = cursor->at("hot-spot")->value<Point>();
            const std::string image = stdext::resolve_path(cursor->at("image")->value(), cursor->source());
            const int id = window().loadMouseCursor(image, hotSpot);
            if (id < 0)
                g_logger.error("unable to load cursor {}", cursor->tag());
            else
                m_cursorIds[std::string(cursor->tag())] = id;
        }
    } catch (const std::exception& e) {
        g_logger.error("unable to load cursors file: {}", e.what());
    }
}

void Mouse::addCursor(const std::string& name, const std::string& file, const Point& hotSpot)
{
    const int id = window().loadMouseCursor(file, hotSpot);
    if (id < 0) {
        g_logger.error("unable to load cursor {}", name);
        return;
    }
    m_cursorIds[name] = id;
}

bool Mouse::pushCursor(const std::string& name)
{
    const int id = getCursorId(name);
    if (id < 0)
        return false;
    window().setMouseCursor(id);
    m_cursorStack.push_back(id);
    return true;
}

void Mouse::popCursor(const std::string& name)
{
    if (m_cursorStack.empty())
        return;
    const int id = name.empty() ? -1 : getCursorId(name);
    if (id < 0) {
        m_cursorStack.pop_back();
    } else {
        const auto last = std::find(m_cursorStack.rbegin(), m_cursorStack.rend(), id);
        // A known cursor that is not on the stack changes nothing.
        if (last == m_cursorStack.rend())
            return;
        // A reverse iterator's base() lies one past its element, hence the step: with {3, 5, 3,
        // 7}, popping id 3 erases index 2 and leaves {3, 5, 7}, so 7 stays shown.
        m_cursorStack.erase(std::next(last).base());
    }
    if (m_cursorStack.empty())
        window().restoreMouseCursor();
    else
        window().setMouseCursor(m_cursorStack.back());
}

bool Mouse::isPressed(int button) const
{
    return window().isMouseButtonPressed(static_cast<Fw::MouseButton>(button));
}

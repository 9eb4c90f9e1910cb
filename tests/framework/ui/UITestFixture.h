/*
 * Gives the UI tests a running manager, a hand-moved clock and widgets that log what they hear.
 * Widgets from make or child write into the fixture's one m_events vector, which keeps the order
 * of events across widgets, and takeEvents hands that list over and empties it. Moving the clock
 * runs no queued work, so a test that waits for something delayed calls advance and then settle.
 */
#pragma once

#include "framework/core/Clock.h"
#include "framework/core/EventDispatcher.h"
#include "framework/core/Logger.h"
#include "framework/ui/UIManager.h"
#include "framework/ui/UIWidget.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

/// A widget that writes down the events it hears; the answers of its bool events can be set.
class RecordingWidget : public UIWidget
{
public:
    explicit RecordingWidget(std::vector<std::string>& events, std::string name)
        : m_events(events), m_name(std::move(name))
    {
        // Uses m_name because name has been moved from. The id equals the prefix of the recorded
        // events, so idOf names a widget the same way.
        setId(m_name);
    }

    void onGeometryChange(const Rect& oldRect, const Rect& newRect) override
    {
        // Recorded before the base body, so that events set off by the base call come later in the
        // list.
        record("geometry " + describe(oldRect) + " -> " + describe(newRect));
        UIWidget::onGeometryChange(oldRect, newRect);
    }
    void onLayoutUpdate() override { record("layout"); }
    void onFocusChange(bool focused, Fw::FocusReason reason) override
    {
        record(std::string(focused ? "focus" : "unfocus") + " " + std::to_string(reason));
    }
    void onChildFocusChange(const UIWidgetPtr& focused, const UIWidgetPtr& unfocused, Fw::FocusReason reason) override
    {
        // The widget gaining focus comes first, then the one losing it, with "none" for a null
        // pointer.
        record("child focus " + idOf(focused) + " " + idOf(unfocused));
    }
    void onHoverChange(bool hovered) override { record(hovered ? "hover" : "unhover"); }
    bool onDragEnter(const Point& pos) override { return answer("drag enter", pos, acceptDrag); }
    bool onDragLeave(const UIWidgetPtr& dropped, const Point& pos) override
    {
        return answer("drag leave " + idOf(dropped), pos, acceptDragLeave);
    }
    bool onDrop(const UIWidgetPtr& dragged, const Point& pos) override
    {
        return answer("drop " + idOf(dragged), pos, acceptDrop);
    }
    bool onKeyPress(uint8_t key, int modifiers, int ticks) override
    {
        record("key press " + std::to_string(ticks));
        return false;
    }
    bool onMousePress(const Point& pos, Fw::MouseButton button) override
    {
        // The base body detects double clicks first; a handled one ends the press there.
        if (UIWidget::onMousePress(pos, button))
            return true;
        // Reached only when the base body did not handle the press, so a handled double click
        // leaves no "press" entry.
        return answer("press", pos, handlePress);
    }
    bool onMouseRelease(const Point& pos, Fw::MouseButton button) override
    {
        // Destroys first and records after, so the release of a widget that destroys itself still
        // appears in the list.
        if (destroyOnRelease)
            destroy();
        return answer("release", pos, handleRelease);
    }
    bool onClick(const Point& pos) override { return answer("click", pos, false); }
    bool onDoubleClick(const Point& pos) override { return answer("double click", pos, handleDoubleClick); }

    bool acceptDrag = true;
    bool acceptDragLeave = false;
    bool acceptDrop = false;
    bool handlePress = false;
    bool handleRelease = false;
    bool handleDoubleClick = false;
    bool destroyOnRelease = false;

    static std::string describe(const Rect& r)
    {
        // Right and bottom are inclusive edges, not sizes: Rect(10, 10, 50, 50) gives
        // "(10,10,59,59)".
        return "(" + std::to_string(r.left()) + "," + std::to_string(r.top()) + "," + std::to_string(r.right()) + "," +
               std::to_string(r.bottom()) + ")";
    }
    static std::string idOf(const UIWidgetPtr& widget) { return widget ? widget->getId() : "none"; }

private:
    void record(const std::string& event) { m_events.push_back(m_name + ": " + event); }
    bool answer(const std::string& event, const Point& pos, bool result)
    {
        record(event + " " + std::to_string(pos.x) + "," + std::to_string(pos.y));
        return result;
    }

    std::vector<std::string>& m_events;
    std::string m_name;
};

/// A UI manager with a root, a frame clock the test moves, and the log read since the test began.
class UITest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Replaced before g_ui.init so that the manager starts on test time. The clock reads m_now
        // through this fixture.
        g_clock = Clock([this] { return m_now; });
        g_clock.update();
        g_ui.init();
        m_logMark = g_logger.history().size();
    }

    void TearDown() override
    {
        g_ui.terminate();
        // Runs what is still queued after terminate, so that it does not reach the next test.
        g_dispatcher.poll();
    }

    void advance(int millis)
    {
        // m_now counts microseconds, so 300 adds 300000. Widening before the multiplication keeps
        // a large value from overflowing int.
        m_now += int64_t(millis) * 1000;
        g_clock.update();
    }

    std::shared_ptr<RecordingWidget> make(const std::string& name)
    {
        return std::make_shared<RecordingWidget>(m_events, name);
    }

    std::shared_ptr<RecordingWidget> child(const UIWidgetPtr& parent, const std::string& name, const Rect& rect = {})
    {
        auto widget = make(name);
        parent->addChild(widget);
        // The default rect is not valid, so a child made without one gets no setRect call.
        if (rect.isValid())
            widget->setRect(rect);
        return widget;
    }

    /// Runs what the dispatcher has queued, and what that queues in turn.
    void settle()
    {
        // A task may queue another, hence the repeated polls; a chain longer than ten rounds could
        // stay queued.
        for (int i = 0; i < 10; ++i)
            g_dispatcher.poll();
    }

    std::vector<std::string> takeEvents()
    {
        std::vector<std::string> events;
        // The swap empties the very vector that the widgets hold a reference to, so they go on
        // recording into it.
        events.swap(m_events);
        return events;
    }

    /// The messages logged since the test began, without time, level or traceback.
    std::vector<std::string> logged()
    {
        std::vector<std::string> messages;
        const auto history = g_logger.history();
        for (size_t i = m_logMark; i < history.size(); ++i)
            messages.push_back(history[i].line);
        return messages;
    }

    bool loggedContaining(const std::string& text)
    {
        for (const std::string& line : logged())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    size_t countLogged(const std::string& text)
    {
        // Counts messages, not occurrences: a message that holds the text twice adds one.
        size_t count = 0;
        for (const std::string& line : logged())
            if (line.find(text) != std::string::npos)
                ++count;
        return count;
    }

    int64_t m_now = 1000000;
    size_t m_logMark = 0;
    std::vector<std::string> m_events;
};

/*
 * Runs internalUpdate() for the parent widget and keeps it from nesting, sending a request made
 * meanwhile through the dispatcher.
 */
#include "framework/ui/UILayout.h"

#include "framework/core/EventDispatcher.h"
#include "framework/ui/UIWidget.h"

UILayout::UILayout(const UIWidgetPtr& parentWidget) : m_parentWidget(parentWidget) {}

UILayout::~UILayout() = default;

void UILayout::update()
{
    const UIWidgetPtr parent = getParentWidget();
    if (!parent || isUpdateDisabled())
        return;
    if (m_updating) {
        updateLater();
        return;
    }
    m_updating = true;
    internalUpdate();
    parent->onLayoutUpdate();
    m_updating = false;
}

void UILayout::updateLater()
{
    if (isUpdateDisabled() || m_updateScheduled || !getParentWidget())
        return;
    m_updateScheduled = true;
    g_dispatcher.addEvent([self = selfAs<UILayout>()] {
        // Cleared before update(), so that a request made during that run can queue another event.
        self->m_updateScheduled = false;
        self->update();
    });
}

void UILayout::enableUpdates()
{
    // Surplus calls leave the count at 0; reaching 0 does not itself start an update.
    if (m_updateDisabled > 0)
        --m_updateDisabled;
}

void UILayout::setParent(const UIWidgetPtr& parentWidget)
{
    m_parentWidget = parentWidget;
}

UIWidgetPtr UILayout::getParentWidget() const
{
    return m_parentWidget.lock();
}

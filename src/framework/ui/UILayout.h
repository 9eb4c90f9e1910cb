#pragma once

#include "framework/core/LuaObject.h"
#include "framework/markup/QvMLNode.h"
#include "framework/ui/declarations.h"

/// Places the children of one widget, its parent widget, which it holds weakly. Updates run at once
/// unless one is already running or updates are disabled; a request during an update becomes one
/// deferred update on the event dispatcher.
class UILayout : public LuaObject
{
public:
    explicit UILayout(const UIWidgetPtr& parentWidget);
    ~UILayout() override;

    void update();
    void updateLater();
    void disableUpdates() { ++m_updateDisabled; }
    void enableUpdates();
    bool isUpdateDisabled() const { return m_updateDisabled > 0; }
    bool isUpdating() const { return m_updating; }
    void setParent(const UIWidgetPtr& parentWidget);
    UIWidgetPtr getParentWidget() const;

    virtual void applyStyle(const QvMLNodePtr& styleNode) {}
    virtual void addWidget(const UIWidgetPtr& widget) {}
    virtual void removeWidget(const UIWidgetPtr& widget) {}
    virtual bool isUIAnchorLayout() const { return false; }
    virtual bool isUIBoxLayout() const { return false; }
    virtual bool isUIHorizontalLayout() const { return false; }
    virtual bool isUIVerticalLayout() const { return false; }
    virtual bool isUIGridLayout() const { return false; }

protected:
    /// Places the children; true when any child's rect changed.
    virtual bool internalUpdate() { return false; }

private:
    int m_updateDisabled = 0; ///< nesting count of disableUpdates
    bool m_updating = false;
    bool m_updateScheduled = false;
    UIWidgetWeakPtr m_parentWidget;
};

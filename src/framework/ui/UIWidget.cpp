#include "framework/ui/UIWidget.h"

#include "framework/core/Logger.h"
#include "framework/graphics/CoordsBuffer.h"
#include "framework/graphics/FontManager.h"
#include "framework/graphics/Texture.h"
#include "framework/lua/LuaObjectEvents.h"
#include "framework/ui/UILayout.h"
#include "framework/ui/UIManager.h"

#include <fmt/format.h>

namespace {

/// Every widget ever constructed in this process; names the default ids.
uint64_t s_widgetCounter = 0;

} // namespace

UIWidget::UIWidget()
{
    // The double-click window starts closed.
    m_clickTimer.restart();
    m_clickTimer.stop();
    m_id = fmt::format("widget{}", ++s_widgetCounter);
    m_font = g_fonts.getDefaultFont();
}

// Destruction raises no event and touches no other widget: that is destroy()'s job.
UIWidget::~UIWidget() = default;

void UIWidget::setId(const std::string& id)
{
    if (id == m_id)
        return;
    m_id = id;
    callLuaField<void>("onIdChange", id);
    if (const UIWidgetPtr parent = getParent())
        parent->onChildIdChange(selfAs<UIWidget>());
}

void UIWidget::onChildIdChange(const UIWidgetPtr& child)
{
    if (!hasChild(child)) {
        g_logger.logTraceback(Fw::LogWarning, "onChildIdChange: invalid child");
        return;
    }
    unregisterChildId(child);
    registerChildId(child);
}

void UIWidget::registerChildId(const UIWidgetPtr& child)
{
    const std::string& id = child->getId();
    if (id.empty() || (g_lua.isInitialized() && hasLuaField(id)))
        return;
    if (g_lua.isInitialized()) {
        push_luavalue(child);
        setLuaField(id);
    }
    m_childIdRegistry[child] = id;
}

void UIWidget::unregisterChildId(const UIWidgetPtr& child)
{
    const auto it = m_childIdRegistry.find(child);
    if (it == m_childIdRegistry.end())
        return;
    if (g_lua.isInitialized() && m_fieldsTableRef != -1) {
        g_lua.pushNil();
        setLuaField(it->second);
    }
    m_childIdRegistry.erase(it);
}

void UIWidget::endBatchUpdate()
{
    if (m_batchUpdateCount > 0)
        --m_batchUpdateCount;
    if (m_batchUpdateCount == 0 && m_indexStatesPending) {
        m_indexStatesPending = false;
        updateChildrenIndexStates();
    }
}

void UIWidget::destroy()
{
    if (m_destroying) {
        // A handler of this widget's own destruction asked again: the destruction is under way.
        g_logger.warning("attempt to destroy widget '{}' two times", m_id);
        return;
    }
    if (m_destroyed)
        g_logger.warning("attempt to destroy widget '{}' two times", m_id);

    // The parent's list may hold the last owner; the destruction must finish on a live object.
    const UIWidgetPtr self = selfAs<UIWidget>();
    m_destroyed = true;
    if (const UIWidgetPtr parent = getParent())
        parent->removeChild(self);
    internalDestroy();
}

void UIWidget::internalDestroy()
{
    const UIWidgetPtr self = selfAs<UIWidget>();
    m_destroying = true;
    m_destroyed = true;
    m_enabled = false;
    m_visible = false;
    m_focusedChild = nullptr;
    if (m_layout) {
        m_layout->setParent(nullptr);
        m_layout = nullptr;
    }
    m_parent.reset();
    m_lockedChildren.clear();

    const UIWidgetList children = m_children;
    for (const UIWidgetPtr& child : children)
        child->internalDestroy();
    m_children.clear();

    callLuaField<void>("onDestroy");
    if (g_lua.isInitialized())
        releaseLuaFieldsTable();
    g_ui.onWidgetDestroy(self);
    m_destroying = false;
}

void UIWidget::destroyChildren()
{
    const UILayoutPtr layout = m_layout;
    if (layout)
        layout->disableUpdates();

    if (g_lua.isInitialized() && m_fieldsTableRef != -1) {
        for (const auto& [child, id] : m_childIdRegistry) {
            g_lua.pushNil();
            setLuaField(id);
        }
    }
    m_childIdRegistry.clear();
    m_focusedChild = nullptr;
    m_lockedChildren.clear();

    while (!m_children.empty()) {
        const UIWidgetPtr child = m_children.front();
        m_children.pop_front();
        child->setParent(nullptr);
        if (layout)
            layout->removeWidget(child);
        child->destroy();
    }

    if (layout)
        layout->enableUpdates();
}

#include "framework/ui/UIWidget.h"

#include "framework/core/Logger.h"
#include "framework/graphics/CoordsBuffer.h"
#include "framework/graphics/FontManager.h"
#include "framework/graphics/Texture.h"
#include "framework/lua/LuaObjectEvents.h"
#include "framework/ui/UILayout.h"
#include "framework/ui/UIManager.h"
#include "framework/ui/UIWidgetTextCoords.h"

namespace {

/// Every widget ever constructed in this process; names the default ids.
uint64_t s_widgetCounter = 0;

/// Children whose parent has put off storing their id as a field (UIWidget::addChildPuttingOffId).
std::vector<UIWidgetWeakPtr> s_putOffChildIds;

/// The last placement stamp handed out, to any widget.
uint64_t s_placementStamps = 0;

} // namespace

UIWidget::UIWidget() : m_placementStamp(++s_placementStamps)
{
    // The double-click window starts closed.
    m_clickTimer.restart();
    m_clickTimer.stop();
    m_id = "widget" + std::to_string(++s_widgetCounter);
    m_font = g_fonts.getDefaultFont();
}

// Destruction raises no event and touches no other widget: that is destroy()'s job.
UIWidget::~UIWidget() = default;

void UIWidget::touchPlacement()
{
    m_placementStamp = ++s_placementStamps;
}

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
    child->m_idFieldInParent = id;
}

void UIWidget::addChildPuttingOffId(const UIWidgetPtr& child)
{
    if (child)
        child->m_putOffIdRegistration = true;
    addChild(child);
    if (child)
        child->m_putOffIdRegistration = false;
}

void UIWidget::registerOrPutOffChildId(const UIWidgetPtr& child)
{
    // A widget made from a style mostly gets its id from the style right after it is added; its
    // default id, stored now and replaced then, would cost a Lua object and two table writes. No
    // script can see the field before the style is applied unless one runs meanwhile, and the Lua
    // engine calls registerPutOffChildIds before any does: what scripts see stays as if stored now.
    if (!child->m_putOffIdRegistration || child->getId().empty()) {
        registerChildId(child);
        return;
    }
    child->m_putOffIdRegistration = false;
    child->m_idRegistrationPutOff = true;
    // The table that storing the field would make exists all the same.
    if (g_lua.isInitialized())
        makeLuaFieldsTable();
    s_putOffChildIds.push_back(child);
    g_lua.setScriptBarrier(&UIWidget::registerPutOffChildIds);
}

void UIWidget::registerPutOffChildIds()
{
    // By index, and emptied after: storing a field runs no script, so no entry comes or goes meanwhile,
    // and the list keeps its memory for the next widget.
    for (size_t i = 0; i < s_putOffChildIds.size(); ++i) {
        const UIWidgetPtr child = s_putOffChildIds[i].lock();
        if (!child || !child->m_idRegistrationPutOff)
            continue;
        child->m_idRegistrationPutOff = false;
        const UIWidgetPtr parent = child->getParent();
        if (parent && !parent->m_destroyed && parent->hasChild(child))
            parent->registerChildId(child);
    }
    s_putOffChildIds.clear();
}

void UIWidget::unregisterChildId(const UIWidgetPtr& child)
{
    // An id that was put off and never stored is simply no longer wanted.
    child->m_idRegistrationPutOff = false;
    if (child->m_idFieldInParent.empty())
        return;
    if (g_lua.isInitialized() && m_fieldsTableRef != -1) {
        g_lua.pushNil();
        setLuaField(child->m_idFieldInParent);
    }
    child->m_idFieldInParent.clear();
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
    touchPlacement();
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

    for (const UIWidgetPtr& child : m_children)
        unregisterChildId(child);
    m_focusedChild = nullptr;
    m_lockedChildren.clear();

    while (!m_children.empty()) {
        const UIWidgetPtr child = m_children.front();
        m_children.erase(m_children.begin());
        child->setParent(nullptr);
        if (layout)
            layout->removeWidget(child);
        child->destroy();
    }

    if (layout)
        layout->enableUpdates();
}

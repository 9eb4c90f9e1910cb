// Style application: the base style a widget keeps, the state style that its conditional sections
// ("$hover", "$!disabled checked") form over it, and the "!" keys whose values are Lua expressions.

#include "framework/ui/UIWidget.h"

#include "framework/core/EventDispatcher.h"
#include "framework/core/Logger.h"
#include "framework/lua/LuaObjectEvents.h"
#include "framework/ui/UIManager.h"
#include "framework/ui/UIStyleKeys.h"
#include "framework/ui/UIStyleValues.h"
#include "framework/ui/UITextMemo.h"
#include "framework/ui/UITranslator.h"

#include <algorithm>
#include <fmt/format.h>

namespace {

/// The state words of a conditional section's tag (after its "$"); repeated spaces give no word.
template <typename F> void forEachStateWord(std::string_view tag, F&& visit)
{
    std::string_view rest = tag.substr(1);
    while (!rest.empty()) {
        const size_t space = rest.find(' ');
        const std::string_view word = rest.substr(0, space);
        if (!word.empty())
            visit(word);
        rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    }
}

/// A state word without its "!".
std::string_view withoutNegation(std::string_view word)
{
    return word.starts_with('!') ? word.substr(1) : word;
}

/// What a conditional section's tag asks of the states, as bits.
struct SectionTest
{
    uint32_t required = 0;  ///< the states of its plain words
    uint32_t forbidden = 0; ///< the states of its negated words
    uint32_t tested = 0;    ///< what it adds to the state style mask: every bit for a word naming no state
    bool never = false;     ///< a plain word names no state, which is never set
};

/// The test of a section's tag. Every widget of a style reads the same few tags, at each state change,
/// so each is translated once.
SectionTest sectionTestOf(std::string_view tag)
{
    static UITextMemo<SectionTest> memo;
    return memo.get(tag, [](std::string_view text) {
        SectionTest test;
        forEachStateWord(text, [&test](std::string_view word) {
            const bool negated = word.starts_with('!');
            const Fw::WidgetState state = translateState(withoutNegation(word));
            test.tested |= uint32_t(state);
            if (state == Fw::InvalidState)
                test.never = test.never || !negated;
            else
                (negated ? test.forbidden : test.required) |= uint32_t(state);
        });
        return test;
    });
}

/// Rewrites every "!" key of the node into the plain key holding its expression's value. The key is
/// replaced by a new node rather than changed: the node's children may be shared with the registered
/// style it came from, which must stay as declared.
void evaluateExpressionKeys(const QvMLNodePtr& styleNode)
{
    const std::span<const QvMLNodePtr> all = styleNode->allChildren();
    const auto isExpression = [](const QvMLNodePtr& node) {
        return node && !node->isNull() && node->tag().starts_with('!');
    };
    if (std::none_of(all.begin(), all.end(), isExpression))
        return;
    // A snapshot: each replacement changes the list.
    const QvMLNodeList children(all.begin(), all.end());
    for (const QvMLNodePtr& node : children) {
        if (!isExpression(node))
            continue;
        if (!g_lua.isInitialized())
            throw stdext::exception(fmt::format("no Lua state to evaluate '{}'", node->tag()));
        g_lua.evaluateExpression(fmt::format("tostring({})", node->value<std::string>()), styleChunkName(*node));
        const QvMLNodePtr plain = node->clone();
        plain->setTag(node->tag().substr(1));
        plain->setValue(g_lua.popString());
        styleNode->replaceChild(node, plain);
    }
}

} // namespace

void UIWidget::applyStyle(const QvMLNodePtr& styleNode)
{
    if (m_destroyed || !styleNode || !styleNode->hasChildren())
        return;

    m_loadingStyle = true;
    try {
        evaluateExpressionKeys(styleNode);
        const std::string styleName(styleNode->tag());
        onStyleApply(styleName, styleNode);
        callLuaField<void>("onStyleApply", styleName, styleNode);

        if (m_firstStyle) {
            const UIWidgetPtr parent = getParent();
            if (parent && m_focusable && m_visible && m_enabled) {
                const Fw::AutoFocusPolicy policy = parent->getAutoFocusPolicy();
                if (policy == Fw::AutoFocusLast || (policy == Fw::AutoFocusFirst && !parent->getFocusedChild()))
                    focus();
            }
            m_firstStyle = false;
        }
    } catch (const stdext::exception& e) {
        // The keys applied before the failure stay; the next application still counts as the first.
        g_logger.logTracebackFormatted(Fw::LogError, "failed to apply style to widget '{}': {}", m_id, e.what());
    }
    m_loadingStyle = false;
}

void UIWidget::onStyleApply(const std::string& styleName, const QvMLNodePtr& styleNode)
{
    if (m_destroyed)
        return;
    static const std::string idAlias = styleAliasOf("id");
    QvMLNodePtr idNode = styleNode->get("id");
    if (!idNode)
        idNode = styleNode->get(idAlias);
    if (idNode)
        setId(idNode->value<std::string>());

    parseBaseStyle(styleNode);
    parseImageStyle(styleNode);
    parseTextStyle(styleNode);
    g_ui.notifyUiChanged();
}

void UIWidget::setStyle(const std::string& styleName)
{
    const QvMLNodePtr style = g_ui.getStyle(styleName);
    if (!style) {
        g_logger.logTracebackFormatted(Fw::LogError, "unable to retrieve style '{}': not a defined style", styleName);
        return;
    }
    // A copy: its "!" keys are evaluated for this widget, and the registry's style stays as declared.
    const QvMLNodePtr node = style->clone();
    applyStyle(node);
    m_style = node;
    updateStateStyleMask();
    updateStyle();
}

void UIWidget::setStyleFromNode(const QvMLNodePtr& styleNode)
{
    applyStyle(styleNode);
    m_style = styleNode;
    updateStateStyleMask();
    updateStyle();
}

void UIWidget::mergeStyle(const QvMLNodePtr& styleNode)
{
    applyStyle(styleNode);
    if (!styleNode)
        return;
    if (!m_style) {
        // Nothing to merge into yet: the node, as applied, becomes the base style.
        m_style = styleNode->clone();
    } else {
        // The merge would take the node's tag and source; the style keeps its name.
        const std::string tag(m_style->tag());
        const std::string source = m_style->source();
        m_style->merge(styleNode);
        m_style->setTag(tag);
        m_style->setSource(source);
    }
    updateStateStyleMask();
    updateStyle();
}

std::string UIWidget::getStyleName() const
{
    return m_style ? std::string(m_style->tag()) : std::string();
}

void UIWidget::updateStateStyleMask()
{
    m_stateStyleMask = 0;
    if (!m_style)
        return;
    m_hasStateSections = false;
    forEachStyleChild(*m_style, [this](const QvMLNodePtr& node) {
        if (!node->tag().starts_with('$'))
            return;
        m_hasStateSections = true;
        // A word that names no state ORs in -1: every state change then rebuilds the state style.
        m_stateStyleMask |= sectionTestOf(node->tag()).tested;
    });
}

bool UIWidget::sectionHolds(std::string_view tag) const
{
    // Every plain word's state set and every negated word's state clear.
    const SectionTest test = sectionTestOf(tag);
    return !test.never && (m_states & test.required) == test.required && (m_states & test.forbidden) == 0;
}

void UIWidget::updateStyle()
{
    if (m_destroyed)
        return;
    if (m_loadingStyle && !m_styleUpdatePending) {
        // State changes made by the keys of an application are folded into one update after it.
        m_styleUpdatePending = true;
        g_dispatcher.addEvent([self = selfAs<UIWidget>()] {
            self->m_styleUpdatePending = false;
            self->updateStyle();
        });
        return;
    }
    // Without sections and without keys to give back, the state style would be empty: nothing to do.
    if (!m_style || (!m_hasStateSections && !m_stateStyle))
        return;

    // Made once something goes into it: mostly no section holds, and an empty state style applies
    // nothing and gives nothing back at the next rebuild, just as none.
    QvMLNodePtr stateStyle;
    const auto into = [&stateStyle]() -> QvMLNode& {
        if (!stateStyle)
            stateStyle = QvMLNode::create();
        return *stateStyle;
    };
    // Keys that earlier conditions changed go back to their base values first.
    if (m_stateStyle)
        forEachStyleChild(*m_stateStyle, [&](const QvMLNodePtr& node) {
            if (const QvMLNodePtr base = m_style->get(node->tag()))
                into().addChild(base->clone());
        });
    forEachStyleChild(*m_style, [&](const QvMLNodePtr& node) {
        if (node->tag().starts_with('$') && sectionHolds(node->tag()))
            into().merge(node);
    });

    if (stateStyle)
        applyStyle(stateStyle);
    m_stateStyle = stateStyle;
}

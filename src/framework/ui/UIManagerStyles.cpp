// The style registry, the style variables and the creation of widgets from styles and `.qvui` files.

#include "framework/ui/UIManager.h"

#include "framework/core/Logger.h"
#include "framework/lua/LuaObjectEvents.h"
#include "framework/markup/QvMLDocument.h"
#include "framework/markup/QvMLException.h"
#include "framework/markup/QvUIVariables.h"
#include "framework/resources/ResourceManager.h"
#include "framework/ui/UIWidget.h"
#include "framework/util/string.h"

#include <algorithm>
#include <fmt/format.h>
#include <span>

namespace {

constexpr std::string_view kVariablePrefix = "$var-";

/// One creation of a widget file or style may make at most this many widgets: a handful of styles
/// that each declare two children of the next can otherwise ask for billions.
constexpr int kMaxWidgetsPerCreation = 100000;

/// Widgets are nested at most this deep within one creation, far beyond any real window; deeper
/// nesting, from a chain of styles that each hold the next, would exhaust the native stack.
constexpr size_t kMaxNesting = 100;

/// The widget that the global table of the class makes with its `create`; none when there is no such
/// function. A Lua error, or a result that is no object, throws.
UIWidgetPtr createWidgetOfClass(const std::string& className)
{
    if (!g_lua.isInitialized())
        return nullptr;
    g_lua.getGlobalField(className, "create");
    if (g_lua.isNil()) {
        g_lua.pop();
        return nullptr;
    }
    g_lua.safeCall(0, 1);
    return g_lua.popValue<UIWidgetPtr>();
}

/// A child node that declares a child widget, rather than a property of the widget.
bool isDeclaration(const QvMLNodePtr& node)
{
    return node && !node->isNull() && !node->isUnique();
}

std::string trimmed(std::string text)
{
    stdext::trim(text);
    return text;
}

} // namespace

/// What one outermost creation has under way: the levels of nesting being made, and the count of
/// widgets made so far.
struct UIManager::Creation
{
    /// Per level: the style being made, and whether the child made there is one of its own.
    std::vector<std::pair<std::string, bool>> levels;
    int widgets = 0;
};

QvMLNodePtr UIManager::getStyle(const std::string& styleName)
{
    if (const auto it = m_styles.find(styleName); it != m_styles.end())
        return it->second;
    if (!styleName.starts_with("UI"))
        return nullptr;
    // A widget class needs no declaration: its style only names the class.
    QvMLNodePtr style = QvMLNode::create(styleName);
    style->addChild(QvMLNode::create("__class", styleName));
    m_styles[styleName] = style;
    return style;
}

std::string UIManager::getStyleClass(const std::string& styleName)
{
    if (const QvMLNodePtr style = getStyle(styleName))
        if (const QvMLNodePtr classNode = style->get("__class"))
            return classNode->value<std::string>();
    return {};
}

void UIManager::clearStyles()
{
    m_styles.clear();
}

std::string UIManager::getQvUIVar(const std::string& value)
{
    if (!value.starts_with(kVariablePrefix))
        return value;
    return g_qvUIVars.getQvUIVar(value);
}

std::string UIManager::getQvUIVarSafe(const std::string& text)
{
    return g_qvUIVars.getQvUIVarSafe(text);
}

void UIManager::importStyleFromQvML(const QvMLNodePtr& styleNode)
{
    const std::string tag(styleNode->tag());
    if (tag.starts_with(kVariablePrefix)) {
        g_qvUIVars.setQvUIVar(tag.substr(kVariablePrefix.size()), std::string(styleNode->rawValue()));
        return;
    }

    const std::vector<std::string> parts = stdext::split(tag, "<");
    if (parts.size() != 2)
        throw QvMLException(*styleNode, "not a valid style declaration");
    std::string name = trimmed(parts[0]);
    const std::string baseName = trimmed(parts[1]);

    const bool unique = name.starts_with('#');
    if (unique) {
        name.erase(0, 1);
        styleNode->setTag(name);
        styleNode->addChild(QvMLNode::create("__unique", "true"));
    }

    QvMLNodePtr& entry = m_styles[name];
    // A unique style is replaced only by another unique declaration; a plain one is ignored.
    if (entry && !unique)
        if (const QvMLNodePtr uniqueNode = entry->get("__unique"); uniqueNode && uniqueNode->value() == "true")
            return;

    // The base is the style registered under its name now, cloned: a style redeclared on itself
    // ("Button < Button") extends what it was, and no chain of bases can loop.
    const QvMLNodePtr base = getStyle(baseName);
    if (!base)
        throw stdext::exception(fmt::format("base style '{}', is not defined", baseName));
    QvMLNodePtr style = base->clone();
    style->merge(styleNode);
    style->setTag(name);
    entry = std::move(style);
}

bool UIManager::importStyle(const std::string& fileName)
{
    try {
        const std::string path = g_resources.guessFilePath(fileName, "qvui");
        const QvMLDocumentPtr document =
            QvMLDocument::parseText(g_resources.readFileContents(path), g_resources.resolvePath(path));
        for (const QvMLNodePtr& node : document->children())
            importStyleFromQvML(node);
        return true;
    } catch (const std::exception& e) {
        g_logger.error("Failed to import UI styles from '{}': {}", fileName, e.what());
        return false;
    }
}

bool UIManager::importStyleFromString(const std::string& text)
{
    const std::string source = g_lua.isInitialized() ? g_lua.getCurrentSourcePath(0) : std::string();
    try {
        const QvMLDocumentPtr document = QvMLDocument::parseText(text, source);
        for (const QvMLNodePtr& node : document->children())
            importStyleFromQvML(node);
        return true;
    } catch (const std::exception& e) {
        g_logger.error("Failed to import UI styles from '{}': {}", source, e.what());
        return false;
    }
}

UIWidgetPtr UIManager::createWidgetFromQvML(const QvMLNodePtr& widgetNode, const UIWidgetPtr& parent)
{
    // The outermost call owns the bookkeeping; nested ones, for child declarations, share it.
    Creation creation;
    const bool outermost = !m_creation;
    if (outermost)
        m_creation = &creation;
    try {
        UIWidgetPtr widget = createWidgetFromNode(widgetNode, parent);
        if (outermost)
            m_creation = nullptr;
        return widget;
    } catch (...) {
        if (outermost)
            m_creation = nullptr;
        throw;
    }
}

UIWidgetPtr UIManager::createWidgetFromNode(const QvMLNodePtr& widgetNode, const UIWidgetPtr& parent)
{
    const std::string styleName(widgetNode->tag());
    const QvMLNodePtr style = getStyle(styleName);
    if (!style)
        throw stdext::exception(fmt::format("'{}' is not a defined style", styleName));
    if (++m_creation->widgets > kMaxWidgetsPerCreation)
        throw stdext::exception(fmt::format("'{}' would make more than {} widgets", styleName, kMaxWidgetsPerCreation));

    // The style with the widget node merged in. Its children are those of the registered style and of
    // the widget node themselves, not clones: nothing changes a child in place (a "!" key is replaced
    // by a new node when it is evaluated), so a window of a thousand widgets copies no style deeply.
    const QvMLNodePtr styleNode = style->cloneSharingChildren(size_t(widgetNode->size()));
    // The child declarations that the style itself brings, told apart from those of the widget node:
    // merging keeps the style's own nodes, and applying the style may replace nodes but keeps their
    // order, so each is known by its place once merged.
    std::vector<const QvMLNode*> styleChildren;
    for (const QvMLNodePtr& child : styleNode->allChildren())
        if (isDeclaration(child))
            styleChildren.push_back(child.get());
    std::sort(styleChildren.begin(), styleChildren.end());
    styleNode->mergeSharing(widgetNode);
    // Most widgets declare no children: they skip the bookkeeping.
    const std::span<const QvMLNodePtr> merged = styleNode->allChildren();
    const bool declaresChildren = std::any_of(merged.begin(), merged.end(), isDeclaration);
    std::vector<bool> ownChild;
    if (declaresChildren)
        for (const QvMLNodePtr& child : merged)
            ownChild.push_back(std::binary_search(styleChildren.begin(), styleChildren.end(), child.get()));

    const std::string className = styleNode->at("__class")->value<std::string>();
    const UIWidgetPtr widget = createWidgetOfClass(className);
    if (parent)
        parent->addChildPuttingOffId(widget);
    if (!widget)
        throw stdext::exception(fmt::format("unable to create widget of type '{}'", className));

    try {
        widget->callLuaField<void>("onCreate");
        widget->setStyleFromNode(styleNode);
        // A style without an id leaves the widget its default one, put off when it was added.
        UIWidget::registerPutOffChildIds();

        auto& levels = m_creation->levels;
        // A copy: each child declaration made leaves the list.
        std::vector<QvMLNodePtr> children;
        if (declaresChildren)
            children.assign(styleNode->allChildren().begin(), styleNode->allChildren().end());
        for (size_t i = 0; i < children.size(); ++i) {
            const QvMLNodePtr& child = children[i];
            if (!isDeclaration(child))
                continue;
            if (levels.size() >= kMaxNesting)
                throw stdext::exception(
                    fmt::format("'{}' nests widgets deeper than {} levels", styleName, kMaxNesting));
            // A style whose own children lead back to it would make widgets without end.
            const bool own = i >= ownChild.size() || ownChild[i];
            if (own && std::find(levels.begin(), levels.end(), std::make_pair(styleName, true)) != levels.end())
                throw stdext::exception(fmt::format("style '{}' contains itself", styleName));
            levels.emplace_back(styleName, own);
            try {
                createWidgetFromNode(child, widget);
            } catch (...) {
                levels.pop_back();
                throw;
            }
            levels.pop_back();
            styleNode->removeChild(child);
        }

        widget->callLuaField<void>("onSetup");
    } catch (...) {
        // Nothing half made stays under the parent.
        widget->destroy();
        throw;
    }
    return widget;
}

UIWidgetPtr UIManager::createWidget(const std::string& styleName, const UIWidgetPtr& parent)
{
    try {
        return createWidgetFromQvML(QvMLNode::create(styleName), parent);
    } catch (const std::exception& e) {
        g_logger.error("failed to create widget from style '{}': {}", styleName, e.what());
        return nullptr;
    }
}

UIWidgetPtr UIManager::loadDocument(const QvMLNodePtr& document, const UIWidgetPtr& parent, bool acceptsVariables)
{
    UIWidgetPtr mainWidget;
    try {
        for (const QvMLNodePtr& node : document->children()) {
            const std::string_view tag = node->tag();
            if ((acceptsVariables && tag.starts_with(kVariablePrefix)) || tag.find('<') != std::string_view::npos) {
                importStyleFromQvML(node);
                continue;
            }
            if (mainWidget)
                throw stdext::exception("cannot have multiple main widgets in qvui files");
            mainWidget = createWidgetFromQvML(node, parent);
        }
    } catch (...) {
        // A file that fails leaves no widget of its own behind.
        if (mainWidget)
            mainWidget->destroy();
        throw;
    }
    return mainWidget;
}

UIWidgetPtr UIManager::loadUI(const std::string& fileName, const UIWidgetPtr& parent)
{
    try {
        const QvMLDocumentPtr document =
            QvMLDocument::parseText(g_resources.readFileContents(fileName), g_resources.resolvePath(fileName));
        return loadDocument(document, parent, true);
    } catch (const std::exception& e) {
        g_logger.error("failed to load UI from '{}': {}", fileName, e.what());
        return nullptr;
    }
}

UIWidgetPtr UIManager::loadUIFromString(const std::string& text, const UIWidgetPtr& parent)
{
    try {
        return loadDocument(QvMLDocument::parseText(text, "(string)"), parent, false);
    } catch (const std::exception& e) {
        g_logger.error("failed to load UI from string: {}", e.what());
        return nullptr;
    }
}

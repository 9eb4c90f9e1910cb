#include "framework/markup/QvMLNode.h"

#include "framework/markup/QvMLEmitter.h"
#include "framework/markup/QvMLException.h"
#include "framework/markup/QvUIVariables.h"
#include "framework/util/string.h"

#include <algorithm>

QvMLNodePtr QvMLNode::create(std::string tag, bool unique)
{
    auto node = std::make_shared<QvMLNode>();
    node->m_tag = std::move(tag);
    node->m_unique = unique;
    return node;
}

QvMLNodePtr QvMLNode::create(std::string tag, std::string value)
{
    auto node = create(std::move(tag), true);
    node->m_value = std::move(value);
    return node;
}

std::string QvMLNode::source() const
{
    if (!m_sourceName)
        return {};
    if (m_sourceLine < 0)
        return *m_sourceName;
    return *m_sourceName + ":" + std::to_string(m_sourceLine);
}

void QvMLNode::setSource(std::string source)
{
    m_sourceName = source.empty() ? nullptr : std::make_shared<const std::string>(std::move(source));
    m_sourceLine = -1;
}

void QvMLNode::setSource(std::shared_ptr<const std::string> file, int line)
{
    m_sourceName = std::move(file);
    m_sourceLine = line;
}

QvMLNodePtr QvMLNode::get(const std::string& tag) const
{
    for (const QvMLNodePtr& child : m_children) {
        if (!child->m_null && child->m_tag == tag)
            return child;
    }
    return nullptr;
}

QvMLNodePtr QvMLNode::at(const std::string& tag) const
{
    QvMLNodePtr node = get(tag);
    if (!node)
        throw QvMLException(*this, "child node with tag '" + tag + "' not found");
    return node;
}

QvMLNodePtr QvMLNode::atIndex(int index) const
{
    if (index < 0 || index >= size())
        throw QvMLException(*this, "child node with index '" + std::to_string(index) + "' not found");
    return m_children[static_cast<size_t>(index)];
}

QvMLNodeList QvMLNode::children() const
{
    QvMLNodeList list;
    list.reserve(m_children.size());
    for (const QvMLNodePtr& child : m_children) {
        if (!child->m_null)
            list.push_back(child);
    }
    return list;
}

bool QvMLNode::hasChildren() const
{
    return std::any_of(m_children.begin(), m_children.end(), [](const QvMLNodePtr& child) { return !child->m_null; });
}

void QvMLNode::addChild(QvMLNodePtr node)
{
    if (!node)
        return;
    if (node->hasTag()) {
        const auto old = std::find_if(m_children.begin(), m_children.end(), [&](const QvMLNodePtr& child) {
            return child->m_tag == node->m_tag && (child->m_unique || node->m_unique);
        });
        if (old != m_children.end()) {
            const QvMLNodePtr previous = *old;
            node->m_unique = true;
            if (previous->hasChildren() && node->hasChildren()) {
                // The new entry keeps the old entry's children first, then its own.
                const QvMLNodePtr merged = previous->clone();
                merged->merge(node);
                node->copy(merged);
            }
            *old = node;
            std::erase_if(m_children,
                          [&](const QvMLNodePtr& child) { return child != node && child->m_tag == node->m_tag; });
            return;
        }
    }
    m_children.push_back(node);
}

bool QvMLNode::removeChild(const QvMLNodePtr& node)
{
    const auto it = std::find(m_children.begin(), m_children.end(), node);
    if (it == m_children.end())
        return false;
    m_children.erase(it);
    return true;
}

void QvMLNode::writeIn(std::string value)
{
    auto node = create();
    node->m_value = std::move(value);
    addChild(node);
}

QvMLNodePtr QvMLNode::clone() const
{
    auto node = std::make_shared<QvMLNode>();
    node->m_tag = m_tag;
    node->m_value = m_value;
    node->m_unique = m_unique;
    node->m_null = m_null;
    node->m_sourceName = m_sourceName;
    node->m_sourceLine = m_sourceLine;
    for (const QvMLNodePtr& child : m_children)
        node->addChild(child->clone());
    return node;
}

void QvMLNode::copy(const QvMLNodePtr& node)
{
    if (!node || node.get() == this)
        return;
    // Held by value: `node` may be one of our own children, which the clear below releases.
    const QvMLNodeList sourceChildren = node->m_children;
    m_tag = node->m_tag;
    m_value = node->m_value;
    m_unique = node->m_unique;
    m_null = node->m_null;
    m_sourceName = node->m_sourceName;
    m_sourceLine = node->m_sourceLine;
    m_children.clear();
    for (const QvMLNodePtr& child : sourceChildren)
        addChild(child->clone());
}

void QvMLNode::merge(const QvMLNodePtr& node)
{
    if (!node)
        return;
    // A snapshot, so that merging a node into itself cannot walk a list that grows under it.
    const QvMLNodeList sourceChildren = node->m_children;
    for (const QvMLNodePtr& child : sourceChildren)
        addChild(child->clone());
    m_tag = node->m_tag;
    m_sourceName = node->m_sourceName;
    m_sourceLine = node->m_sourceLine;
}

template <> std::string QvMLNode::value<std::string>() const
{
    std::string text = m_value;
    if (!text.empty() && text.front() == '"' && text.back() == '"') {
        text = text.size() >= 2 ? text.substr(1, text.size() - 2) : std::string();
        // Each step works on the result of the one before, in this order.
        stdext::replace_all(text, "\\\\", "\\");
        stdext::replace_all(text, "\\\"", "\"");
        stdext::replace_all(text, "\\t", "\t");
        stdext::replace_all(text, "\\n", "\n");
        stdext::replace_all(text, "\\'", "'");
    }
    if (isVariable(text))
        return g_qvUIVars.getQvUIVar(text);
    return text;
}

std::string QvMLNode::emit()
{
    return QvMLEmitter::emitNode(*this, 0);
}

bool QvMLNode::isVariable(const std::string& text)
{
    return text.starts_with(QvUIVariables::kPrefix);
}

std::string QvMLNode::variableText(const std::string& text)
{
    return g_qvUIVars.getQvUIVar(text);
}

void QvMLNode::throwCastError(const char* typeName) const
{
    throw QvMLException(*this, "failed to cast node value '" + m_value + "' to type '" + typeName + "'");
}

void QvMLNode::throwVariableCastError(const std::string& variableText, const char* typeName) const
{
    throw QvMLException(*this, "failed to cast var value '" + m_value + "' (var value '" + variableText +
                                   "') to type '" + typeName + "'");
}

#include "framework/markup/QvMLNode.h"

#include "framework/markup/QvMLEmitter.h"
#include "framework/markup/QvMLException.h"
#include "framework/markup/QvUIVariables.h"
#include "framework/util/string.h"

#include <algorithm>
#include <unordered_map>

/// Where the children of each tag sit in m_children, in ascending order. Most tags have one child,
/// which is kept without a vector of its own.
struct QvMLNode::ChildIndex
{
    struct Slots
    {
        size_t first;
        std::vector<size_t> more;

        template <typename F> bool any(F&& f) const
        {
            if (f(first))
                return true;
            return std::any_of(more.begin(), more.end(), f);
        }
        void remove(size_t slot)
        {
            if (slot == first) {
                first = more.front();
                more.erase(more.begin());
            } else {
                std::erase(more, slot);
            }
        }
        bool single() const { return more.empty(); }
    };
    std::unordered_map<std::string, Slots> byTag;
    /// Slots of m_children that removals left empty.
    size_t emptySlots = 0;

    void add(const std::string& tag, size_t slot)
    {
        const auto [it, inserted] = byTag.try_emplace(tag, Slots{slot, {}});
        if (!inserted)
            it->second.more.push_back(slot);
    }
};

QvMLNode::QvMLNode() = default;
QvMLNode::~QvMLNode() = default;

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

int QvMLNode::size() const
{
    return static_cast<int>(m_children.size() - (m_index ? m_index->emptySlots : 0));
}

QvMLNodePtr QvMLNode::get(const std::string& tag) const
{
    if (m_index && !tag.empty()) {
        const auto it = m_index->byTag.find(tag);
        if (it == m_index->byTag.end())
            return nullptr;
        QvMLNodePtr found;
        it->second.any([&](size_t slot) {
            const QvMLNodePtr& child = m_children[slot];
            if (child->m_null)
                return false;
            found = child;
            return true;
        });
        return found;
    }
    for (const QvMLNodePtr& child : m_children) {
        if (child && !child->m_null && child->m_tag == tag)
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
    compact();
    return m_children[static_cast<size_t>(index)];
}

const QvMLNodeList& QvMLNode::allChildren() const
{
    compact();
    return m_children;
}

QvMLNodeList QvMLNode::children() const
{
    QvMLNodeList list;
    list.reserve(m_children.size());
    for (const QvMLNodePtr& child : m_children) {
        if (child && !child->m_null)
            list.push_back(child);
    }
    return list;
}

bool QvMLNode::hasChildren() const
{
    return std::any_of(m_children.begin(), m_children.end(),
                       [](const QvMLNodePtr& child) { return child && !child->m_null; });
}

void QvMLNode::addChild(QvMLNodePtr node)
{
    if (!node)
        return;
    if (!m_index && m_children.size() + 1 >= kIndexFrom)
        buildIndex();
    if (m_index)
        addIndexed(std::move(node));
    else
        addScanned(std::move(node));
}

void QvMLNode::takeOver(const QvMLNodePtr& previous, const QvMLNodePtr& node)
{
    node->m_unique = true;
    if (previous->hasChildren() && node->hasChildren()) {
        // The new entry keeps the old entry's children first, then its own.
        const QvMLNodePtr merged = previous->clone();
        merged->merge(node);
        node->copy(merged);
    }
}

void QvMLNode::addScanned(QvMLNodePtr&& node)
{
    if (node->hasTag()) {
        const auto old = std::find_if(m_children.begin(), m_children.end(), [&](const QvMLNodePtr& child) {
            return child->m_tag == node->m_tag && (child->m_unique || node->m_unique);
        });
        if (old != m_children.end()) {
            takeOver(*old, node);
            *old = node;
            std::erase_if(m_children,
                          [&](const QvMLNodePtr& child) { return child != node && child->m_tag == node->m_tag; });
            return;
        }
    }
    // Most nodes that have children have a few: skip the smallest steps of the list's growth.
    if (m_children.empty())
        m_children.reserve(4);
    m_children.push_back(std::move(node));
}

void QvMLNode::addIndexed(QvMLNodePtr&& node)
{
    if (node->hasTag()) {
        const auto [it, inserted] = m_index->byTag.try_emplace(node->m_tag, ChildIndex::Slots{m_children.size(), {}});
        size_t replaced = 0;
        if (!inserted && it->second.any([&](size_t slot) {
                replaced = slot;
                return node->m_unique || m_children[slot]->m_unique;
            })) {
            // Held by value: the slot is overwritten below while the merge may still read it.
            const QvMLNodePtr previous = m_children[replaced];
            takeOver(previous, node);
            ChildIndex::Slots& slots = it->second;
            slots.any([&](size_t slot) {
                if (slot != replaced) {
                    m_children[slot] = nullptr;
                    ++m_index->emptySlots;
                }
                return false;
            });
            slots = {replaced, {}};
            m_children[replaced] = node;
            // Removals leave empty slots; once they are the majority, closing them is worth the walk.
            if (m_index->emptySlots > kIndexFrom && m_index->emptySlots * 2 > m_children.size())
                compact();
            return;
        }
        if (!inserted)
            it->second.more.push_back(m_children.size());
    }
    m_children.push_back(std::move(node));
}

bool QvMLNode::removeChild(const QvMLNodePtr& node)
{
    if (!node)
        return false;
    if (m_index && node->hasTag()) {
        const auto it = m_index->byTag.find(node->m_tag);
        size_t found = 0;
        if (it != m_index->byTag.end() && it->second.any([&](size_t slot) {
                found = slot;
                return m_children[slot] == node;
            })) {
            if (it->second.single())
                m_index->byTag.erase(it);
            else
                it->second.remove(found);
            m_children[found] = nullptr;
            ++m_index->emptySlots;
            if (m_index->emptySlots > kIndexFrom && m_index->emptySlots * 2 > m_children.size())
                compact();
            return true;
        }
    }
    // Untagged, not ours, or retagged since it was added (then the index no longer knows it).
    const auto it = std::find(m_children.begin(), m_children.end(), node);
    if (it == m_children.end())
        return false;
    m_children.erase(it);
    if (m_index)
        buildIndex();
    return true;
}

void QvMLNode::writeIn(std::string value)
{
    auto node = create();
    node->m_value = std::move(value);
    addChild(node);
}

void QvMLNode::buildIndex() const
{
    if (m_index && m_index->emptySlots != 0)
        std::erase(m_children, nullptr);
    if (!m_index)
        m_index = std::make_unique<ChildIndex>();
    m_index->emptySlots = 0;
    m_index->byTag.clear();
    m_index->byTag.reserve(m_children.size());
    for (size_t slot = 0; slot < m_children.size(); ++slot) {
        if (m_children[slot]->hasTag())
            m_index->add(m_children[slot]->m_tag, slot);
    }
}

void QvMLNode::compact() const
{
    if (m_index && m_index->emptySlots != 0)
        buildIndex();
}

void QvMLNode::appendClonesOf(const QvMLNode& source)
{
    m_children.reserve(m_children.size() + source.m_children.size());
    for (const QvMLNodePtr& child : source.m_children) {
        if (child)
            m_children.push_back(child->clone());
    }
    if (m_index || m_children.size() >= kIndexFrom)
        buildIndex();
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
    node->appendClonesOf(*this);
    return node;
}

void QvMLNode::copy(const QvMLNodePtr& node)
{
    if (!node || node.get() == this)
        return;
    // Held by value: `node` may be one of our own children, which the clear below releases.
    const QvMLNodePtr source = node;
    m_tag = node->m_tag;
    m_value = node->m_value;
    m_unique = node->m_unique;
    m_null = node->m_null;
    m_sourceName = node->m_sourceName;
    m_sourceLine = node->m_sourceLine;
    QvMLNodeList previous;
    previous.swap(m_children);
    m_index.reset();
    appendClonesOf(*source);
}

void QvMLNode::merge(const QvMLNodePtr& node)
{
    if (!node)
        return;
    // A snapshot, so that merging a node into itself cannot walk a list that grows under it.
    const QvMLNodeList sourceChildren = node->allChildren();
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

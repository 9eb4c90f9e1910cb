#include "framework/markup/QvMLNode.h"

#include "framework/markup/QvMLEmitter.h"
#include "framework/markup/QvMLException.h"
#include "framework/markup/QvUIVariables.h"
#include "framework/util/sharedcount.h"
#include "framework/util/string.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <iterator>
#include <string_view>

namespace {

constexpr uint32_t kNoEntry = UINT32_MAX;
constexpr uint32_t kRemovedEntry = UINT32_MAX - 1;

uint32_t hashOf(std::string_view tag)
{
    return static_cast<uint32_t>(std::hash<std::string_view>{}(tag));
}

} // namespace

/// Where the children of each tag sit in m_children, in ascending order: an open-addressing table of
/// one small entry per tag, which keeps no copy of the tag (a match is confirmed on the child itself)
/// and costs no allocation per tag. Most tags have one child; the slots of the others are kept in
/// `more` lists.
struct QvMLNode::ChildIndex
{
    struct Entry
    {
        /// kNoEntry: never used, kRemovedEntry: used before, so that a search goes on past it.
        uint32_t first = kNoEntry;
        uint32_t hash = 0;
        /// Index into `more`, or kNoEntry while the tag has one child.
        uint32_t more = kNoEntry;

        bool live() const { return first < kRemovedEntry; }
    };

    std::vector<Entry> table;
    /// Entries in use, removed ones included (they lengthen searches until the next rebuild).
    size_t used = 0;
    std::vector<std::vector<uint32_t>> more;
    /// Slots of m_children that removals left empty.
    size_t emptySlots = 0;

    void reset(size_t children)
    {
        size_t capacity = 16;
        while (capacity < children * 2)
            capacity *= 2;
        table.assign(capacity, Entry{});
        used = 0;
        more.clear();
    }

    /// The entry of `tag`, or nullptr. `children` confirms a match on the child's own tag.
    Entry* find(std::string_view tag, uint32_t hash, const ChildList& children)
    {
        const size_t mask = table.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            Entry& entry = table[i];
            if (entry.first == kNoEntry)
                return nullptr;
            if (entry.live() && entry.hash == hash && children[entry.first]->m_tag.view() == tag)
                return &entry;
        }
    }

    /// A new entry for a tag that has none.
    Entry& insert(uint32_t hash, uint32_t slot)
    {
        if ((used + 1) * 2 > table.size())
            grow();
        const size_t mask = table.size() - 1;
        size_t i = hash & mask;
        while (table[i].live())
            i = (i + 1) & mask;
        if (table[i].first == kNoEntry)
            ++used;
        table[i] = Entry{slot, hash, kNoEntry};
        return table[i];
    }

    void add(std::string_view tag, uint32_t slot, const ChildList& children)
    {
        const uint32_t hash = hashOf(tag);
        if (Entry* entry = find(tag, hash, children))
            extraOf(*entry).push_back(slot);
        else
            insert(hash, slot);
    }

    std::vector<uint32_t>& extraOf(Entry& entry)
    {
        if (entry.more == kNoEntry) {
            entry.more = static_cast<uint32_t>(more.size());
            more.emplace_back();
        }
        return more[entry.more];
    }

    /// Calls `f` with each slot of the entry in ascending order until it returns true.
    template <typename F> bool any(const Entry& entry, F&& f) const
    {
        if (f(entry.first))
            return true;
        if (entry.more == kNoEntry)
            return false;
        return std::any_of(more[entry.more].begin(), more[entry.more].end(), f);
    }

    /// Drops `slot` from the entry, and the entry itself once it has no slot left.
    void remove(Entry& entry, uint32_t slot)
    {
        std::vector<uint32_t>* extra = entry.more == kNoEntry ? nullptr : &more[entry.more];
        if (slot != entry.first) {
            std::erase(*extra, slot);
        } else if (extra && !extra->empty()) {
            entry.first = extra->front();
            extra->erase(extra->begin());
        } else {
            entry = Entry{kRemovedEntry, 0, kNoEntry};
        }
    }

    /// Leaves the entry with `slot` alone.
    void keepOnly(Entry& entry, uint32_t slot)
    {
        entry.first = slot;
        if (entry.more != kNoEntry)
            more[entry.more].clear();
    }

private:
    void grow()
    {
        std::vector<Entry> old;
        old.swap(table);
        size_t live = 0;
        for (const Entry& entry : old)
            live += entry.live() ? 1 : 0;
        size_t capacity = 16;
        while (capacity < (live + 1) * 4)
            capacity *= 2;
        table.assign(capacity, Entry{});
        used = live;
        const size_t mask = capacity - 1;
        for (const Entry& entry : old) {
            if (!entry.live())
                continue;
            size_t i = entry.hash & mask;
            while (table[i].first != kNoEntry)
                i = (i + 1) & mask;
            table[i] = entry;
        }
    }
};

struct QvMLNode::SourceName
{
    std::atomic<int64_t> references{1};
    std::string name;
};

QvMLNode::QvMLNode() = default;

QvMLNode::~QvMLNode()
{
    releaseSourceName();
}

QvMLNode::SourceName* QvMLNode::makeSourceName(std::string name)
{
    auto* source = new SourceName;
    source->name = std::move(name);
    return source;
}

void QvMLNode::dropSourceName(SourceName* name)
{
    if (name && subtractShared(name->references, int64_t(1)) == 1)
        delete name;
}

void QvMLNode::releaseSourceName()
{
    if (m_holdsSourceName)
        dropSourceName(m_sourceName);
    m_sourceName = nullptr;
    m_holdsSourceName = false;
}

void QvMLNode::copySourceFrom(const QvMLNode& other)
{
    // Counted first: `other` may be this very node.
    SourceName* name = other.m_sourceName;
    if (name)
        name->references.fetch_add(1, std::memory_order_relaxed);
    const int line = other.m_sourceLine;
    releaseSourceName();
    m_sourceName = name;
    m_holdsSourceName = name != nullptr;
    m_sourceLine = line;
}

QvMLNodePtr QvMLNode::create(std::string_view tag, bool unique)
{
    auto node = std::make_shared<QvMLNode>();
    node->m_tag.assign(tag);
    node->m_unique = unique;
    return node;
}

QvMLNodePtr QvMLNode::create(std::string_view tag, std::string_view value)
{
    auto node = create(tag, true);
    node->m_value.assign(value);
    return node;
}

std::string QvMLNode::source() const
{
    if (!m_sourceName)
        return {};
    if (m_sourceLine < 0)
        return m_sourceName->name;
    return m_sourceName->name + ":" + std::to_string(m_sourceLine);
}

void QvMLNode::setSource(std::string source)
{
    releaseSourceName();
    if (!source.empty()) {
        m_sourceName = makeSourceName(std::move(source));
        m_holdsSourceName = true;
    }
    m_sourceLine = -1;
}

int QvMLNode::size() const
{
    return static_cast<int>(m_children.size() - (m_index ? m_index->emptySlots : 0));
}

QvMLNodePtr QvMLNode::get(std::string_view tag) const
{
    if (m_index && !tag.empty()) {
        const ChildIndex::Entry* entry = m_index->find(tag, hashOf(tag), m_children);
        if (!entry)
            return nullptr;
        QvMLNodePtr found;
        m_index->any(*entry, [&](uint32_t slot) {
            const QvMLNodePtr& child = m_children[slot];
            if (child->m_null)
                return false;
            found = child;
            return true;
        });
        return found;
    }
    for (const QvMLNodePtr& child : m_children) {
        if (child && !child->m_null && child->m_tag.view() == tag)
            return child;
    }
    return nullptr;
}

QvMLNodePtr QvMLNode::at(std::string_view tag) const
{
    QvMLNodePtr node = get(tag);
    if (!node)
        throw QvMLException(*this, "child node with tag '" + std::string(tag) + "' not found");
    return node;
}

QvMLNodePtr QvMLNode::atIndex(int index) const
{
    if (index < 0 || index >= size())
        throw QvMLException(*this, "child node with index '" + std::to_string(index) + "' not found");
    compact();
    return m_children[static_cast<size_t>(index)];
}

std::span<const QvMLNodePtr> QvMLNode::allChildren() const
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
    if (node)
        addChildAs(std::move(node), false);
}

void QvMLNode::addChildAs(QvMLNodePtr&& node, bool shared)
{
    if (!m_index && m_children.size() + 1 >= kIndexFrom)
        buildIndex();
    if (m_index)
        addIndexed(std::move(node), shared);
    else
        addScannedTo(m_children, std::move(node), shared);
}

QvMLNodePtr QvMLNode::takeOver(const QvMLNodePtr& previous, QvMLNodePtr node, bool shared)
{
    const bool mergesChildren = previous->hasChildren() && node->hasChildren();
    // Another tree holds a shared node as it is: it changes only as a copy of its own.
    if (shared && (mergesChildren || !node->m_unique))
        node = node->clone();
    node->m_unique = true;
    if (mergesChildren) {
        // The new entry keeps the old entry's children first, then its own.
        const QvMLNodePtr merged = previous->clone();
        merged->merge(node);
        node->copy(merged);
    }
    return node;
}

template <typename List> void QvMLNode::addScannedTo(List& children, QvMLNodePtr&& node, bool shared)
{
    if (node->hasTag()) {
        // Compared as views: tags of other lengths, most of a style's, differ without a library call.
        const std::string_view tag = node->m_tag.view();
        const auto old = std::find_if(children.begin(), children.end(), [&](const QvMLNodePtr& child) {
            return (child->m_unique || node->m_unique) && child->m_tag.view() == tag;
        });
        if (old != children.end()) {
            const QvMLNodePtr placed = takeOver(*old, std::move(node), shared);
            *old = placed;
            std::erase_if(children,
                          [&](const QvMLNodePtr& child) { return child != placed && child->m_tag == placed->m_tag; });
            return;
        }
    }
    // Most nodes that have children have a few: skip the smallest steps of the list's growth.
    if (children.empty())
        children.reserve(4);
    children.push_back(std::move(node));
}

template void QvMLNode::addScannedTo(QvMLNodeList&, QvMLNodePtr&&, bool);
template void QvMLNode::addScannedTo(ChildList&, QvMLNodePtr&&, bool);

void QvMLNode::adoptChildren(QvMLNodeList& children, QvMLNodeArena* arena)
{
    ChildList list;
    {
        const QvMLListMemory::FromArena inArena(*arena);
        list.reserve(children.size());
    }
    std::move(children.begin(), children.end(), std::back_inserter(list));
    children.clear();
    m_children = std::move(list);
    if (m_index || m_children.size() >= kIndexFrom)
        buildIndex();
}

void QvMLNode::addIndexed(QvMLNodePtr&& node, bool shared)
{
    if (node->hasTag()) {
        const uint32_t hash = hashOf(node->m_tag.view());
        ChildIndex::Entry* entry = m_index->find(node->m_tag.view(), hash, m_children);
        uint32_t replaced = 0;
        if (entry && m_index->any(*entry, [&](uint32_t slot) {
                replaced = slot;
                return node->m_unique || m_children[slot]->m_unique;
            })) {
            // Held by value: the slot is overwritten below while the merge may still read it.
            const QvMLNodePtr previous = m_children[replaced];
            node = takeOver(previous, std::move(node), shared);
            m_index->any(*entry, [&](uint32_t slot) {
                if (slot != replaced) {
                    m_children[slot] = nullptr;
                    ++m_index->emptySlots;
                }
                return false;
            });
            m_index->keepOnly(*entry, replaced);
            m_children[replaced] = node;
            // Removals leave empty slots; once they are the majority, closing them is worth the walk.
            if (m_index->emptySlots > kIndexFrom && m_index->emptySlots * 2 > m_children.size())
                compact();
            return;
        }
        const auto slot = static_cast<uint32_t>(m_children.size());
        if (entry)
            m_index->extraOf(*entry).push_back(slot);
        else
            m_index->insert(hash, slot);
    }
    m_children.push_back(std::move(node));
}

bool QvMLNode::removeChild(const QvMLNodePtr& node)
{
    if (!node)
        return false;
    if (m_index && node->hasTag()) {
        ChildIndex::Entry* entry = m_index->find(node->m_tag.view(), hashOf(node->m_tag.view()), m_children);
        uint32_t found = 0;
        if (entry && m_index->any(*entry, [&](uint32_t slot) {
                found = slot;
                return m_children[slot] == node;
            })) {
            m_index->remove(*entry, found);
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

void QvMLNode::writeIn(std::string_view value)
{
    auto node = create();
    node->m_value.assign(value);
    addChild(node);
}

void QvMLNode::buildIndex() const
{
    if (m_index && m_index->emptySlots != 0)
        std::erase(m_children, nullptr);
    if (!m_index)
        m_index = std::make_unique<ChildIndex>();
    m_index->emptySlots = 0;
    m_index->reset(m_children.size());
    for (size_t slot = 0; slot < m_children.size(); ++slot) {
        if (m_children[slot]->hasTag())
            m_index->add(m_children[slot]->m_tag.view(), static_cast<uint32_t>(slot), m_children);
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
    node->m_tagMemo = m_tagMemo;
    node->m_value = m_value;
    node->m_unique = m_unique;
    node->m_null = m_null;
    node->copySourceFrom(*this);
    node->appendClonesOf(*this);
    return node;
}

QvMLNodePtr QvMLNode::cloneSharingChildren(size_t room) const
{
    auto node = std::make_shared<QvMLNode>();
    node->m_tag = m_tag;
    node->m_tagMemo = m_tagMemo;
    node->m_value = m_value;
    node->m_unique = m_unique;
    node->m_null = m_null;
    node->copySourceFrom(*this);
    node->m_children.reserve(m_children.size() + room);
    for (const QvMLNodePtr& child : m_children) {
        if (child)
            node->m_children.push_back(child);
    }
    if (m_index)
        node->buildIndex();
    return node;
}

void QvMLNode::copy(const QvMLNodePtr& node)
{
    if (!node || node.get() == this)
        return;
    // Held by value: `node` may be one of our own children, which the clear below releases.
    const QvMLNodePtr source = node;
    m_tag = node->m_tag;
    m_tagMemo = node->m_tagMemo;
    m_value = node->m_value;
    m_unique = node->m_unique;
    m_null = node->m_null;
    copySourceFrom(*node);
    ChildList previous;
    previous.swap(m_children);
    m_index.reset();
    appendClonesOf(*source);
}

void QvMLNode::merge(const QvMLNodePtr& node)
{
    if (!node)
        return;
    // A snapshot, so that merging a node into itself cannot walk a list that grows under it.
    const std::span<const QvMLNodePtr> all = node->allChildren();
    const QvMLNodeList sourceChildren(all.begin(), all.end());
    for (const QvMLNodePtr& child : sourceChildren)
        addChild(child->clone());
    m_tag = node->m_tag;
    m_tagMemo = node->m_tagMemo;
    copySourceFrom(*node);
}

void QvMLNode::mergeSharing(const QvMLNodePtr& node)
{
    if (!node)
        return;
    if (node.get() == this) {
        // Every child is already here; merging a node into itself changes nothing but its own list.
        merge(node);
        return;
    }
    for (const QvMLNodePtr& child : node->allChildren())
        if (child)
            addChildAs(QvMLNodePtr(child), true);
    m_tag = node->m_tag;
    m_tagMemo = node->m_tagMemo;
    copySourceFrom(*node);
}

bool QvMLNode::replaceChild(const QvMLNodePtr& old, QvMLNodePtr replacement)
{
    if (!old || !replacement)
        return false;
    compact();
    const auto it = std::find(m_children.begin(), m_children.end(), old);
    if (it == m_children.end())
        return false;
    *it = std::move(replacement);
    // The replacement may carry another tag.
    if (m_index)
        buildIndex();
    return true;
}

template <> std::string QvMLNode::value<std::string>() const
{
    std::string text(m_value.view());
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

bool QvMLNode::isVariable(std::string_view text)
{
    return text.starts_with(QvUIVariables::kPrefix);
}

std::string QvMLNode::variableText(std::string_view text)
{
    return g_qvUIVars.getQvUIVar(std::string(text));
}

void QvMLNode::throwCastError(const char* typeName) const
{
    throw QvMLException(*this,
                        "failed to cast node value '" + std::string(m_value.view()) + "' to type '" + typeName + "'");
}

void QvMLNode::throwVariableCastError(const std::string& variableText, const char* typeName) const
{
    throw QvMLException(*this, "failed to cast var value '" + std::string(m_value.view()) + "' (var value '" +
                                   variableText + "') to type '" + typeName + "'");
}

#pragma once

#include "framework/markup/QvMLChildAllocator.h"
#include "framework/markup/QvMLText.h"
#include "framework/util/cast.h"

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class QvMLNode;
class QvMLDocument;
class QvMLNodeArena;
using QvMLNodePtr = std::shared_ptr<QvMLNode>;
using QvMLDocumentPtr = std::shared_ptr<QvMLDocument>;
using QvMLNodeList = std::vector<QvMLNodePtr>;

/// One node of a QvML tree: a tag, a value text kept exactly as written (quotes and escapes included),
/// and ordered children. A unique child (written with a colon) replaces earlier children of its tag;
/// a null child (written "~") stays in the list but every lookup skips it. Nodes know no parent.
/// A node with many children indexes them by tag, so lookups and additions take constant time on
/// average; a child's tag is read when it is added and must not change while it has a parent.
class QvMLNode
{
public:
    QvMLNode();
    QvMLNode(const QvMLNode&) = delete;
    QvMLNode& operator=(const QvMLNode&) = delete;
    virtual ~QvMLNode();

    static QvMLNodePtr create(std::string_view tag = {}, bool unique = false);
    /// A unique node holding `value`.
    static QvMLNodePtr create(std::string_view tag, std::string_view value);
    static QvMLNodePtr create(std::string_view tag, const char* value) { return create(tag, std::string_view(value)); }
    static QvMLNodePtr create(std::string_view tag, const std::string& value)
    {
        return create(tag, std::string_view(value));
    }

    /// Valid while the node lives and its tag is not changed.
    std::string_view tag() const { return m_tag.view(); }
    void setTag(std::string_view tag)
    {
        m_tag.assign(tag);
        m_tagMemo = 0;
    }
    /// A byte that one reader of nodes may keep on a node about what its tag means to it, since a node
    /// may be read many times (the UI keeps the style key a tag names: the nodes of a style that many
    /// widgets share are then looked up once). 0 until set, and again when the tag changes.
    uint8_t tagMemo() const { return m_tagMemo; }
    void setTagMemo(uint8_t memo) const { m_tagMemo = memo; }
    /// Valid while the node lives and its value is not changed.
    std::string_view rawValue() const { return m_value.view(); }
    void setValue(std::string_view value) { m_value.assign(value); }
    /// For a parsed node "<file>:<line>", for a document its file name.
    std::string source() const;
    void setSource(std::string source);
    bool isUnique() const { return m_unique; }
    void setUnique(bool unique) { m_unique = unique; }
    bool isNull() const { return m_null; }
    void setNull(bool null) { m_null = null; }
    bool hasTag() const { return !m_tag.empty(); }
    bool hasValue() const { return !m_value.empty(); }
    /// Children including null ones.
    int size() const;

    /// The first child with the tag that is not null, or an empty pointer.
    QvMLNodePtr get(std::string_view tag) const;
    /// As get, but a missing child throws QvMLException.
    QvMLNodePtr at(std::string_view tag) const;
    /// The child at `index`, null children counted; throws QvMLException when out of range.
    QvMLNodePtr atIndex(int index) const;
    /// The children that are not null, in order.
    QvMLNodeList children() const;
    bool hasChildren() const;
    /// Every child in order, null ones included; valid until the children change.
    std::span<const QvMLNodePtr> allChildren() const;

    void addChild(QvMLNodePtr node);
    /// Removes the first child that is this very object.
    bool removeChild(const QvMLNodePtr& node);
    /// Appends an untagged child holding `value`, as a list item.
    void writeIn(std::string_view value);

    /// A deep copy made of fresh nodes.
    QvMLNodePtr clone() const;
    /// A copy of this node alone whose list holds this node's very children, not clones: both lists
    /// then share them, so neither owner may change a child in place, only replace it in its own list
    /// (replaceChild). Much cheaper than clone for a style that every widget of its kind starts from.
    /// `room`: children to be added soon, for whom the list makes room at once.
    QvMLNodePtr cloneSharingChildren(size_t room = 0) const;
    /// Becomes a copy of `node`: its tag, value, flags and source, and clones of its children.
    void copy(const QvMLNodePtr& node);
    /// Adds clones of `node`'s children and takes its tag and source; value and flags stay.
    void merge(const QvMLNodePtr& node);
    /// As merge, but adds `node`'s very children, shared as with cloneSharingChildren; a child that
    /// would have to change to take the place of an earlier one is cloned first, so `node` stays as
    /// it is.
    void mergeSharing(const QvMLNodePtr& node);
    /// Puts `replacement` in the place of the child `old` (this very object), keeping the order and
    /// without the replacing rules of addChild; false when `old` is not a child.
    bool replaceChild(const QvMLNodePtr& old, QvMLNodePtr replacement);

    /// The value as T. As text it is unquoted and unescaped when written in double quotes; every other
    /// type reads the stored text as it is. A "$var-" value reads the UI variable it names.
    /// Throws QvMLException when the text is not a T.
    template <typename T = std::string> T value() const;
    /// The typed value of the child with the tag; `def` only when there is no such child (or it is null).
    template <typename T> T valueAt(std::string_view tag, const T& def) const
    {
        if (const QvMLNodePtr node = get(tag))
            return node->value<T>();
        return def;
    }

    /// The node as QvML text: its own line, then its children indented below it.
    virtual std::string emit();

private:
    struct ChildIndex;
    using ChildList = std::vector<QvMLNodePtr, QvMLChildAllocator<QvMLNodePtr>>;
    /// From this many children on, a node keeps its ChildIndex.
    static constexpr size_t kIndexFrom = 16;

    /// addChild; a `shared` node belongs to another tree too and is cloned before it would change.
    void addChildAs(QvMLNodePtr&& node, bool shared);
    /// addChild on the children of a node that is not indexed, held in `children`.
    template <typename List> static void addScannedTo(List& children, QvMLNodePtr&& node, bool shared = false);
    /// Takes `children`, gathered by addScannedTo, as the whole list of this node that has none yet,
    /// in memory of `arena`, and leaves `children` empty.
    void adoptChildren(QvMLNodeList& children, QvMLNodeArena* arena);
    void addIndexed(QvMLNodePtr&& node, bool shared);
    /// The node to put in place of `previous`: `node`, unique, with their children merged when both
    /// have some; a clone of it when it is `shared` and would change.
    static QvMLNodePtr takeOver(const QvMLNodePtr& previous, QvMLNodePtr node, bool shared);
    /// Appends clones of the children of `source` as they stand: their order already obeys addChild.
    void appendClonesOf(const QvMLNode& source);
    void buildIndex() const;
    /// Drops the empty slots that removals left in an indexed node and renumbers the index.
    void compact() const;
    [[noreturn]] void throwCastError(const char* typeName) const;
    [[noreturn]] void throwVariableCastError(const std::string& variableText, const char* typeName) const;
    static bool isVariable(std::string_view text);
    static std::string variableText(std::string_view text);

    friend class QvMLParser;
    friend class QvMLNodeArena;

    /// A file name shared by the nodes read from it, counted by hand so that a node holds one word.
    struct SourceName;
    static SourceName* makeSourceName(std::string name);
    static void dropSourceName(SourceName* name);
    /// Takes the source of `other`, holding a reference of its own on the name.
    void copySourceFrom(const QvMLNode& other);
    void releaseSourceName();

    QvMLText m_tag;
    QvMLText m_value;
    /// The source is kept as a shared name and a line (-1: none), so that the thousands of nodes of a
    /// file do not each hold a copy of its name.
    SourceName* m_sourceName = nullptr;
    int m_sourceLine = -1;
    bool m_unique = false;
    bool m_null = false;
    /// Whether the node holds a reference on m_sourceName. A parsed node holds none: the arena of its
    /// file holds one for all of them and outlives them.
    bool m_holdsSourceName = false;
    mutable uint8_t m_tagMemo = 0; ///< see tagMemo; fills padding, so a node grows no larger
    /// In document order. An indexed node leaves an empty slot where a child was removed, so that the
    /// index stays valid; compact() closes them before the list is handed out. Mutable for that.
    mutable ChildList m_children;
    mutable std::unique_ptr<ChildIndex> m_index;
};

template <> std::string QvMLNode::value<std::string>() const;

template <typename T> T QvMLNode::value() const
{
    T out{};
    if (isVariable(m_value.view())) {
        const std::string text = variableText(m_value.view());
        if (!stdext::cast<T>(text, out))
            throwVariableCastError(text, stdext::demangle_type<T>());
    } else if (!stdext::cast<T>(std::string(m_value.view()), out)) {
        throwCastError(stdext::demangle_type<T>());
    }
    return out;
}

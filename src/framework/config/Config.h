#pragma once

#include "framework/core/LuaObject.h"
#include "framework/markup/QvMLDocument.h"

#include <memory>
#include <string>
#include <vector>

/// A QvML file edited as a table of keys: every entry is a top-level node found by its tag. Entries
/// written here are unique nodes, so writing a key again replaces its entry where it stands.
/// After unload() it has no document: reads give empty results and writes do nothing.
class Config : public LuaObject
{
public:
    Config();

    /// Binds the config to `file` (also when reading fails) and reads it. A file that does not parse
    /// is logged and moved to the quarantine folder; the previous document is kept.
    bool load(const std::string& file);
    /// Forgets the document and the file name without saving; false when not bound.
    bool unload();
    bool save();

    /// An empty value removes the key.
    void setValue(const std::string& key, const std::string& value);
    /// An empty list removes the key.
    void setList(const std::string& key, const std::vector<std::string>& list);
    /// The entry as text (unquoted, unescaped, UI variables looked up); empty when there is none.
    std::string getValue(const std::string& key);
    std::vector<std::string> getList(const std::string& key);

    /// Replaces the entry with `node` itself, which takes the key as its tag.
    void setNode(const std::string& key, const QvMLNodePtr& node);
    /// Adds `node` itself under the key; an existing entry with children is merged into it, its
    /// children first.
    void mergeNode(const std::string& key, const QvMLNodePtr& node);
    /// The entry node itself, shared with the document; empty when there is none.
    QvMLNodePtr getNode(const std::string& key);

    bool exists(const std::string& key);
    void remove(const std::string& key);

    const std::string& getFileName() const { return m_fileName; }

private:
    std::string m_fileName;
    QvMLDocumentPtr m_document;
};

using ConfigPtr = std::shared_ptr<Config>;

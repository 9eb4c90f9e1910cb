/*
 * Edits one QvML document in memory as a flat table of keys, and writes it back only on save().
 * Reads and removals go through getNode(), which gives null once the document is gone, so they
 * need no check of their own. The file name and the document are dropped together by unload(), and
 * save() needs both.
 */
#include "framework/config/Config.h"

#include "framework/core/Logger.h"
#include "framework/resources/ResourceManager.h"

Config::Config() : m_document(QvMLDocument::create()) {}

bool Config::load(const std::string& file)
{
    // Bound before the file is looked at, so after a failed load a save() writes the document
    // still held under this name.
    m_fileName = file;
    if (!g_resources.fileExists(file))
        return false;
    try {
        // When parse() throws, the assignment never happens, which is what keeps the previous
        // document.
        m_document = QvMLDocument::parse(file);
        return true;
    } catch (const std::exception& e) {
        g_logger.error("Unable to parse configuration file '{}': {}", file, e.what());
        g_resources.quarantineFile(file);
        return false;
    }
}

bool Config::unload()
{
    if (m_fileName.empty() || !m_document)
        return false;
    m_document = nullptr;
    m_fileName.clear();
    return true;
}

bool Config::save()
{
    if (m_fileName.empty() || !m_document)
        return false;
    return m_document->save(m_fileName);
}

void Config::setValue(const std::string& key, const std::string& value)
{
    if (value.empty()) {
        remove(key);
        return;
    }
    if (m_document)
        m_document->addChild(QvMLNode::create(key, value));
}

void Config::setList(const std::string& key, const std::vector<std::string>& list)
{
    // Removed first, because adding over an existing entry would merge the old items into the new
    // list.
    remove(key);
    if (list.empty() || !m_document)
        return;
    auto node = QvMLNode::create(key, true);
    for (const std::string& item : list)
        node->writeIn(item);
    m_document->addChild(node);
}

std::string Config::getValue(const std::string& key)
{
    const QvMLNodePtr node = getNode(key);
    return node ? node->value<std::string>() : std::string();
}

std::vector<std::string> Config::getList(const std::string& key)
{
    std::vector<std::string> list;
    if (const QvMLNodePtr node = getNode(key)) {
        for (const QvMLNodePtr& child : node->children())
            list.push_back(child->value<std::string>());
    }
    return list;
}

void Config::setNode(const std::string& key, const QvMLNodePtr& node)
{
    // A null node therefore just removes the key, since mergeNode() ignores it.
    remove(key);
    mergeNode(key, node);
}

void Config::mergeNode(const std::string& key, const QvMLNodePtr& node)
{
    if (!node || !m_document)
        return;
    // The caller's own node is changed here, not a copy.
    node->setTag(key);
    node->setUnique(true);
    m_document->addChild(node);
}

QvMLNodePtr Config::getNode(const std::string& key)
{
    return m_document ? m_document->get(key) : nullptr;
}

bool Config::exists(const std::string& key)
{
    return getNode(key) != nullptr;
}

void Config::remove(const std::string& key)
{
    // A node is found only when there is a document, so m_document is not null here.
    if (const QvMLNodePtr node = getNode(key))
        m_document->removeChild(node);
}

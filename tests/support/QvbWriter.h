#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// One item node of the item file: category, flags and attributes in the order added.
class QvbItem
{
public:
    explicit QvbItem(uint8_t category = 0) : m_category(category) {}

    QvbItem& serverId(uint16_t id);
    QvbItem& clientId(uint16_t id);
    QvbItem& name(const std::string& name);
    QvbItem& writable();
    /// Any attribute; `statedLength` replaces the true length of the data (a damaged node).
    QvbItem& attribute(uint8_t code, const std::string& data, int statedLength = -1);
    /// A bare code ending the attribute list (0 or 255) followed by bytes the reader must not see.
    QvbItem& end(uint8_t code, const std::string& trailing = {});

    uint8_t category() const { return m_category; }
    /// The node's data before escaping.
    const std::string& data() const { return m_data; }

private:
    uint8_t m_category;
    std::string m_data;
};

/// Writes item files: a zero u32, then a node tree whose root carries flags, the root attribute with
/// its version block and one child node per item. Bytes 0xFD to 0xFF inside nodes are escaped.
class QvbWriter
{
public:
    /// The root's version block: written when `rootAttr` is 1, with `versionSize` as its length.
    QvbWriter& version(uint32_t major, uint32_t minor, uint8_t rootAttr = 1, uint16_t versionSize = 140);
    QvbWriter& magic(uint32_t value);
    QvbWriter& rootFlags(uint32_t value);
    QvbWriter& item(const QvbItem& item);

    std::string bytes() const;
    void save(const std::string& path) const;

private:
    uint32_t m_magic = 0;
    uint32_t m_rootFlags = 0;
    uint8_t m_rootAttr = 1;
    uint16_t m_versionSize = 140;
    uint32_t m_major = 3;
    uint32_t m_minor = 57;
    std::vector<QvbItem> m_items;
};

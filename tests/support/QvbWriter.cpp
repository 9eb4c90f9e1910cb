/*
 * Builds an item file in memory in two layers. Each item appends its attributes to one flat string
 * as the calls come; the writer stores copies of the items, and bytes() then wraps them as child
 * nodes of one root through NodeTreeWriter. The writer's setters only store values, so they may
 * come in any order before bytes().
 */
#include "support/QvbWriter.h"

#include "support/Files.h"
#include "support/LittleEndian.h"
#include "support/NodeTreeWriter.h"

QvbItem& QvbItem::serverId(uint16_t id)
{
    std::string data;
    le::u16(data, id);
    return attribute(16, data);
}

QvbItem& QvbItem::clientId(uint16_t id)
{
    std::string data;
    le::u16(data, id);
    return attribute(17, data);
}

QvbItem& QvbItem::name(const std::string& name)
{
    return attribute(18, name);
}

QvbItem& QvbItem::writable()
{
    return attribute(29, "");
}

QvbItem& QvbItem::attribute(uint8_t code, const std::string& data, int statedLength)
{
    le::u8(m_data, code);
    // A stated length changes only this field: attribute(16, "ab", 5) writes code 16, length 5 and
    // still two bytes of data.
    le::u16(m_data, static_cast<uint16_t>(statedLength >= 0 ? statedLength : int(data.size())));
    m_data += data;
    return *this;
}

QvbItem& QvbItem::end(uint8_t code, const std::string& trailing)
{
    le::u8(m_data, code);
    m_data += trailing;
    return *this;
}

QvbWriter& QvbWriter::version(uint32_t major, uint32_t minor, uint8_t rootAttr, uint16_t versionSize)
{
    m_major = major;
    m_minor = minor;
    m_rootAttr = rootAttr;
    m_versionSize = versionSize;
    return *this;
}

QvbWriter& QvbWriter::magic(uint32_t value)
{
    m_magic = value;
    return *this;
}

QvbWriter& QvbWriter::rootFlags(uint32_t value)
{
    m_rootFlags = value;
    return *this;
}

QvbWriter& QvbWriter::item(const QvbItem& item)
{
    m_items.push_back(item);
    return *this;
}

std::string QvbWriter::bytes() const
{
    std::string header;
    le::u32(header, m_magic);
    NodeTreeWriter tree;
    tree.raw(header).start().u8(0).u32(m_rootFlags).u8(m_rootAttr);
    if (m_rootAttr == 1) {
        // Three u32 and 128 text bytes make 12 + 128 = 140, the default m_versionSize; another
        // size alters the field, not the bytes that follow.
        tree.u16(m_versionSize).u32(m_major).u32(m_minor).u32(0);
        for (int i = 0; i < 128; ++i)
            tree.u8(i < 10 ? static_cast<uint8_t>("Velmora 19"[i]) : 0);
    }
    for (const QvbItem& item : m_items) {
        tree.start().u8(item.category()).u32(0);
        // Fed byte by byte through u8() and not raw(), because the item's data is still unescaped.
        for (char c : item.data())
            tree.u8(static_cast<uint8_t>(c));
        tree.end();
    }
    tree.end();
    return tree.bytes();
}

void QvbWriter::save(const std::string& path) const
{
    writeFile(path, bytes());
}

#pragma once

#include "framework/core/LuaObject.h"

#include <cstdint>
#include <memory>
#include <string>

class BinaryTree;
class ItemType;
using ItemTypePtr = std::shared_ptr<ItemType>;

/// One entry of the item file: it maps the server's id of an item kind to the client's id of its
/// thing type and adds the kind's name, its item category and a writable flag.
class ItemType : public LuaObject
{
public:
    /// The attribute codes of an item node.
    enum Attr : uint8_t
    {
        AttrServerId = 16,
        AttrClientId = 17,
        AttrName = 18,
        AttrWritable = 29,
    };

    /// Reads one item node. An attribute whose stated length disagrees with what its code reads is
    /// passed over by its stated length, so the next attribute is read where it starts.
    void unserialize(const std::shared_ptr<BinaryTree>& node);

    uint16_t getServerId() const { return m_serverId; }
    uint16_t getClientId() const { return m_clientId; }
    const std::string& getName() const { return m_name; }
    bool isWritable() const { return m_writable; }
    uint8_t getCategory() const { return m_category; }
    bool isNull() const { return m_null; }
    bool hasServerId() const { return m_hasServerId; }
    bool hasClientId() const { return m_hasClientId; }

    void setServerId(uint16_t serverId)
    {
        m_serverId = serverId;
        m_hasServerId = true;
    }

private:
    uint8_t m_category = 0;
    bool m_null = true;
    bool m_hasServerId = false;
    bool m_hasClientId = false;
    bool m_writable = false;
    uint16_t m_serverId = 0;
    uint16_t m_clientId = 0;
    std::string m_name;
};

/*
 * Fills an item type from one binary node: a category byte, four bytes of flags, then attributes
 * made of a kind byte, a two-byte length and that many bytes of data. The loop ends at the node's
 * end or at a kind of 0 or 0xFF, which has no length after it.
 */
#include "client/world/ItemType.h"

#include "framework/resources/BinaryTree.h"

void ItemType::unserialize(const std::shared_ptr<BinaryTree>& node)
{
    m_null = false;
    m_category = node->getU8();
    node->getU32(); // flags, unused

    while (node->tell() < node->size()) {
        const uint8_t attr = node->getU8();
        if (attr == 0 || attr == 0xFF)
            break;
        const uint16_t length = node->getU16();
        switch (attr) {
        case AttrServerId:
        case AttrClientId: {
            // An id shorter than its two bytes is damage: it is passed over, not read from the
            // attribute after it.
            if (length < 2) {
                node->skip(length);
                break;
            }
            const uint16_t id = node->getU16();
            node->skip(length - 2u);
            if (attr == AttrServerId)
                setServerId(id);
            else {
                m_clientId = id;
                m_hasClientId = true;
            }
            break;
        }
        case AttrName:
            m_name = length > 0 ? node->getString(length) : std::string();
            break;
        case AttrWritable:
            m_writable = true;
            node->skip(length);
            break;
        default:
            // Skipping an unknown kind by its stated length puts the reader at the start of the
            // next attribute.
            node->skip(length);
            break;
        }
    }
}

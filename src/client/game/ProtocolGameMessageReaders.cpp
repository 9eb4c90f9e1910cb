/*
 * Decodes two record layouts, a position and an inventory item, moving the message's read cursor
 * past each field. The functions keep no state of their own, so the caller must reach them at the
 * right point in the record. ProtocolGame::getInventoryItem reads the same item layout, so a
 * change to it belongs in both.
 */
#include "client/game/ProtocolGameMessageReaders.h"

#include "client/world/Item.h"
#include "client/world/ThingType.h"

#include "framework/net/InputMessage.h"
#include "framework/util/exception.h"

#include <chrono>
#include <fmt/format.h>

namespace protocolread {

Position position(const InputMessagePtr& msg)
{
    const uint16_t x = msg->getU16();
    const uint16_t y = msg->getU16();
    const uint8_t z = msg->getU8();
    return {x, y, z};
}

ItemPtr inventoryItem(const InputMessagePtr& msg, int id)
{
    if (id == 0)
        id = msg->getU16();
    ItemPtr item = Item::create(id);
    if (item->getId() == 0)
        stdext::throw_exception(fmt::format("unable to create item with invalid id {}", id));
    // Read for each item, even where the value is dropped, or the following reads would shift by
    // four bytes.
    const uint32_t countOrSubType = msg->getU32();
    const ThingType* type = item->rawGetThingType();
    if (type->hasAttribute(ThingAttrStackable) || type->hasAttribute(ThingAttrFluidContainer) ||
        type->hasAttribute(ThingAttrSplash) || type->hasAttribute(ThingAttrChargeable))
        item->setCount(int(countOrSubType));

    item->setIndicator(msg->getU8());
    item->setEnchantSlots(msg->getU8());
    if (const uint16_t overlay = msg->getU16())
        item->setOverlayNumber(overlay);
    const uint8_t timerKind = msg->getU8();
    if (const uint32_t timer = msg->getU32()) {
        if (timerKind == 1) {
            const auto now =
                std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                    .count();
            // Kind 1 stores a wall-clock second: 60 read at second 1000 gives 1060.
            item->setExpireTime(now + timer);
        } else {
            item->setDuration(timer);
        }
    }
    return item;
}

} // namespace protocolread

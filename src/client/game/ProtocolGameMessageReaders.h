#pragma once

// Small readers of the structures that the container, trade and text messages share. Private to the
// game protocol's parse files.

#include "client/common/Position.h"
#include "client/world/Declarations.h"

#include "framework/net/declarations.h"

namespace protocolread {

/// u16 x, u16 y, u8 z.
Position position(const InputMessagePtr& msg);
/// An item with its count or sub-type, then the inventory extras (indicator, enchant slots, overlay,
/// timer). `id` 0 reads the id from the message. Throws for an id without an item type.
ItemPtr inventoryItem(const InputMessagePtr& msg, int id = 0);

} // namespace protocolread

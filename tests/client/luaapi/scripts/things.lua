-- Items, thing types, static texts, the game protocol and the data-file managers.

-- Developer-only functions are absent; the rest is there.
assert(g_things.loadDat == nil and g_things.loadQvb == nil and g_things.exportOutfitSheet == nil)
assert(g_sprites.loadSpr == nil and g_sprites.saveSpr == nil and ThingType.exportImage == nil)
assert(type(g_things.getThingType) == "function" and type(g_sprites.getSpritesCount) == "function")
assert(rawget(Thing, "create") == nil and rawget(ItemType, "create") == nil and rawget(Tile, "create") == nil)
assert(rawget(LocalPlayer, "create") == nil)

-- No data loaded: an item of any id is not valid.
local item = Item.create(100)
assert(item:getClassName() == "Item" and item:isItem() and not item:isCreature())
assert(item:getId() == 0 and not item:isValid() and item:getCount() == 1)

item:setIndicator(3)
item:setEnchantSlots(2)
assert(item:getIndicator() == 3 and item:getEnchantSlots() == 2)
item:setShader("glow")
item:setDescription("old")
assert(item:getShader() == "glow" and item:getDescription() == "old")
item:setTooltip(5, "name", "text")
assert(item:getTooltipClientId() == 5 and item:getTooltipName() == "name" and item:getTooltipText() == "text")

-- The contained list counts from 0, removal leaves a hole, out-of-range indexes change nothing.
local first, second = Item.create(0), Item.create(0)
item:addContainerItem(first)
item:addContainerItem(second)
item:removeContainerItem(0)
assert(item:getContainerItem(0) == nil and item:getContainerItem(1) == second)
assert(#item:getContainerItems() == 2 or item:getContainerItems()[2] == second)
item:addContainerItemIndexed(first, 0)
assert(item:getContainerItem(0) == first)
item:addContainerItemIndexed(first, 7)
item:removeContainerItem(-1)
assert(item:getContainerItem(7) == nil and item:getContainerItem(-1) == nil)
item:clearContainerItems()
assert(#item:getContainerItems() == 0)

-- Item-only names are not offered to other things; Thing names reach every thing.
local creature = Creature.create()
assert(creature.isFluidContainer == nil and creature.getClothSlot == nil and creature:isStackable() == false)
local ok, err = pcall(Item.getCount, creature)
assert(not ok and err:find("failed to call a member function because the passed object is nil"), err)

local a, b = ThingType.create(), ThingType.create()
assert(a ~= b and a:getClassName() == "ThingType")
assert(type(a:getAnimationDuration(0)) == "number")
-- The frame group comes first, the flag after it.
a:setPathable(0, false)
assert(a:isNotPathable())
a:setPathable(1, true)
assert(not a:isNotPathable())

local text = StaticText.create()
assert(text:getClassName() == "StaticText" and text:isStaticText() and text:getPosition() == nil)
text:setColor({r = 10, g = 20, b = 30, a = 255})
local color = text:getColor()
assert(color.r == 10 and color.g == 20 and color.b == 30)

-- The claimed opcodes are one set for every protocol; opcodes keep their low 16 bits.
local p1, p2 = ProtocolGame.create(), ProtocolGame.create()
assert(p1 ~= p2 and p1:getClassName() == "ProtocolGame" and type(p1.isConnected) == "function")
ProtocolGame.setLuaOpcode(0x14, true)
assert(test.isLuaOpcode(0x14))
ProtocolGame.setLuaOpcode(0x14, false)
assert(not test.isLuaOpcode(0x14))
ProtocolGame.setLuaOpcode(65536 + 0x15, true)
assert(test.isLuaOpcode(0x15))
ProtocolGame.setLuaOpcode(0x15, false)
local message = OutputMessage.create()
p1:addPosition(message, {x = 1, y = 2, z = 3})
assert(message:getMessageSize() == 5)
assert(not pcall(p1.addPosition, p1, message, nil))

-- The readers read the message they are given; nil is a script error, not a read of nothing.
local input = InputMessage.create()
input:setBuffer(string.char(100, 0, 200, 0, 7) .. string.rep("\255", 5))
local read = p1:getPosition(input)
assert(read.x == 100 and read.y == 200 and read.z == 7)
assert(p1:getPosition(input) == nil) -- the invalid position
assert(not pcall(p1.getPosition, p1, input)) -- nothing left to read
for _, name in ipairs({"getPosition", "getOutfit", "getThing", "getCreature", "getItem", "getInventoryItem",
                       "getMapItem", "setTileDescription", "setFloorDescription", "setMapDescription"}) do
  -- The other arguments are read first; only the tile's position has no nil form.
  local ok, err = pcall(p1[name], p1, nil, name == "setTileDescription" and {x = 1, y = 1, z = 7} or nil)
  assert(not ok and err:find("argument 2 must be an object of class InputMessage, got nil"), name .. ": " .. tostring(err))
end
local ok, err = pcall(p1.addPosition, p1, nil, {x = 1, y = 2, z = 3})
assert(not ok and err:find("must be an object of class OutputMessage"), err)

-- The protocol's readers on messages a script builds itself, and what a message cut short leaves behind.

local protocol = ProtocolGame.create()

-- A message holding what `write` wrote, ready to read from its first byte.
local function message(write)
  local out = OutputMessage.create()
  write(out)
  local input = InputMessage.create()
  input:setBuffer(out:getBuffer())
  return input
end

-- The mount, companion, footprint and wings part that ends every outfit.
local function outfitTail(out)
  out:addU16(7)
  for _, byte in ipairs({1, 2, 3, 4, 5, 6, 7, 8}) do out:addU8(byte) end
  out:addU16(9) out:addU8(1) out:addU8(10) out:addU16(11)
end

local function creatureOutfit(out)
  out:addU16(1)
  for _, byte in ipairs({94, 19, 0, 132, 3, 21, 22, 23, 24}) do out:addU8(byte) end
  outfitTail(out)
end

-- An outfit, every one of its 24 keys.
local msg = message(creatureOutfit)
local outfit = protocol:getOutfit(msg)
assert(msg:eof())
local want = {type = 1, auxType = 0, addons = 3, head = 94, body = 19, legs = 0, feet = 132, headEffect = 21,
              bodyEffect = 22, legsEffect = 23, feetEffect = 24, mount = 7, mountHead = 1, mountBody = 2,
              mountLegs = 3, mountFeet = 4, mountHeadEffect = 5, mountBodyEffect = 6, mountLegsEffect = 7,
              mountFeetEffect = 8, companion = 9, companionFlying = true, footprint = 10, wings = 11}
local count = 0
for key, value in pairs(outfit) do
  count = count + 1
  assert(want[key] == value, key .. " is " .. tostring(value))
end
assert(count == 24)
-- An item look and an effect look carry no colours; the category never reaches the table.
outfit = protocol:getOutfit(message(function(out) out:addU16(0) out:addU16(101) outfitTail(out) end))
assert(outfit.auxType == 101 and outfit.category == nil and outfit.head == 0)
outfit = protocol:getOutfit(message(function(out) out:addU16(0) out:addU16(0) out:addU8(1) outfitTail(out) end))
assert(outfit.auxType == 158)

-- Items: plain, with the count of a stackable, on the map and in the inventory.
local item = protocol:getItem(message(function(out) out:addU16(101) out:addU32(25) end))
assert(item:getClassName() == "Item" and item:getId() == 101 and item:getCount() == 25)
item = protocol:getItem(message(function(out) out:addU32(25) end), 100)
assert(item:getId() == 100 and item:getCount() == 1)
msg = message(function(out) out:addU16(100) out:addU32(0) out:addU8(0) end)
assert(protocol:getMapItem(msg):getId() == 100 and msg:eof())
msg = message(function(out)
  out:addU32(3) out:addU8(1) out:addU8(2) out:addU16(0) out:addU8(0) out:addU32(0)
end)
assert(protocol:getInventoryItem(msg, 101):getCount() == 3 and msg:eof())

-- A new creature, then the same one as known.
local function creatureState(out, new)
  for _, byte in ipairs({0, 80, 1, 40, 0, 2}) do out:addU8(byte) end
  creatureOutfit(out)
  out:addU8(3) out:addU8(215) out:addU16(220) out:addU8(0) out:addU8(0) out:addU8(0)
  out:addString("") out:addString("") out:addString("") out:addU8(0) out:addString("")
  if new then out:addU8(0) out:addU8(255) end
  for _, byte in ipairs({255, 255, 0, 1, 0}) do out:addU8(byte) end
end
local function newCreature(out, id)
  out:addU16(0x61) out:addU32(0) out:addU32(id) out:addU8(1) out:addU8(0) out:addString("rat")
  creatureState(out, true)
end
msg = message(function(out) newCreature(out, 4096) end)
local creature = protocol:getCreature(msg)
assert(msg:eof())
assert(creature:getClassName() == "Monster" and creature:getId() == 4096 and creature:getName() == "Rat")
assert(creature:getHealthPercent() == 80 and creature:getManaPercent() == 40 and creature:getSpeed() == 220)
assert(creature:getDirection() == 2 and creature:getOutfit().head == 94)
assert(g_map.getCreatureById(4096) == creature)
msg = message(function(out) out:addU32(4096) creatureState(out, false) end)
assert(protocol:getCreature(msg, 0x62) == creature and msg:eof())

-- A position, and a tile: a ground, a stack of items and a creature, then 3 empty squares.
local pos = protocol:getPosition(message(function(out) out:addU16(100) out:addU16(101) out:addU8(7) end))
assert(pos.x == 100 and pos.y == 101 and pos.z == 7)
msg = message(function(out)
  out:addU16(100) out:addU32(0) out:addU8(0)
  out:addU16(101) out:addU32(9) out:addU8(0)
  newCreature(out, 4097)
  out:addU16(0xFF03)
end)
assert(protocol:setTileDescription(msg, pos) == 3 and msg:eof())
local things = g_map.getTile(pos):getThings()
assert(#things == 3 and things[1]:getId() == 100 and things[2]:getCount() == 9, #things)
assert(things[3]:getClassName() == "Monster" and things[3]:getId() == 4097)
-- getThing answers whichever kind the message holds.
assert(protocol:getThing(message(function(out) out:addU16(100) out:addU32(0) out:addU8(0) end)):getId() == 100)
assert(protocol:getThing(message(function(out) newCreature(out, 4098) end)):getId() == 4098)

-- The measured size of a thing type reaches the painter argument by argument.
assert(g_things.getThingType(101, 0):getExactSize(1, 2, 3, 4, 5, 0) == 123450)

-- Messages that run short, or name an item that does not exist, are script errors.
local full = message(creatureOutfit):getBuffer()
local errors = {
  {"getOutfit", full:sub(1, #full - 1)},
  {"getPosition", "\100\0\101\0"},
  {"getItem", "\101\0\1\0"},
  {"getItem", "\15\39\0\0\0\0", "invalid id"},
  {"getMapItem", "\100\0\0\0\0\0\1\0"},
  {"getInventoryItem", "\100\0\0\0\0\0\0\0"},
  {"getCreature", "\97\0\0\0\0\0"},
  {"getThing", "\0\0", "invalid thing id"},
  {"getThing", "\100\0"},
}
for _, case in ipairs(errors) do
  local input = InputMessage.create()
  input:setBuffer(case[2])
  local ok, err = pcall(protocol[case[1]], protocol, input)
  assert(not ok and err:find(case[3] or "eof", 1, true), case[1] .. ": " .. tostring(err))
end

-- A tile cut short keeps what was read and stays readable; a full description later replaces it.
local cut = message(function(out)
  out:addU16(100) out:addU32(0) out:addU8(0)
  out:addU16(101) out:addU32(9)
end)
local ok, err = pcall(protocol.setTileDescription, protocol, cut, pos)
assert(not ok and err:find("eof"), err)
things = g_map.getTile(pos):getThings()
assert(#things == 1 and things[1]:getId() == 100)
msg = message(function(out) out:addU16(101) out:addU32(2) out:addU8(0) out:addU16(0xFF00) end)
assert(protocol:setTileDescription(msg, pos) == 0)
things = g_map.getTile(pos):getThings()
assert(#things == 1 and things[1]:getCount() == 2)
-- A creature record cut short still leaves the map able to take the full record of that creature.
full = message(function(out) newCreature(out, 4099) end):getBuffer()
local input = InputMessage.create()
input:setBuffer(full:sub(1, #full - 3))
assert(not pcall(protocol.getCreature, protocol, input))
creature = protocol:getCreature(message(function(out) newCreature(out, 4099) end))
assert(creature:getId() == 4099 and g_map.getCreatureById(4099) == creature)

-- A creature's outfit tint, at once or as a fade (the fade itself is the world's to test).
creature:setOutfitColor({r = 255, g = 0, b = 0, a = 255}, 0)
creature:setOutfitColor({r = 0, g = 0, b = 255, a = 255}, 250)
creature:setOutfitColor({r = 255, g = 255, b = 255, a = 255}, 0) -- ends the fade and its pending step
assert(not pcall(Creature.setOutfitColor, nil, {r = 0, g = 0, b = 0, a = 0}, 0))

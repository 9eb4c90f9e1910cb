-- The map's squares and what stands on them.

local pos = {x = 100, y = 100, z = 7}
assert(g_map.getTile({x = 5, y = 5, z = 7}) == nil)
local tile = g_map.createTile(pos)
assert(tile:getClassName() == "Tile" and g_map.getTile(pos) == tile)
local p = tile:getPosition()
assert(p.x == 100 and p.y == 100 and p.z == 7)
assert(tile:isEmpty() and #tile:getThings() == 0)

local creature = Creature.create()
g_map.addThing(creature, pos, -1)
local things1, things2 = tile:getThings(), tile:getThings()
assert(things1 ~= things2 and #things1 == 1 and things1[1] == creature and things2[1] == creature)
assert(tile:getTopCreature(false) == creature and tile:hasCreature())
assert(tile:getCreatures()[1] == creature)
local at = creature:getPosition()
assert(at.x == 100 and at.y == 100 and at.z == 7)
assert(g_map.removeThing(creature) and #tile:getThings() == 0)

-- nil is a mistake the script hears of, not a silent no-op.
assert(not pcall(g_map.addThing, nil, pos, 0))
assert(not pcall(g_map.removeThing, nil))
assert(not pcall(g_map.getTile, nil))
for _, call in ipairs({ function() tile:addThing(nil, 0) end, function() tile:addThing(tile, 0) end,
                        function() tile:removeThing(nil) end, function() tile:removeThing() end,
                        function() g_map.addThing(tile, pos, 0) end }) do
  local ok, err = pcall(call)
  assert(not ok and err:find("must be an object of class Thing"), err)
end
assert(tile:isEmpty())

-- A tile method called on another kind of object.
local ok, err = pcall(Tile.getThings, Creature.create())
assert(not ok and err:find("failed to call a member function because the passed object is nil"), err)

tile:overwriteMinimapColor(300)
assert(tile:getMinimapColorByte() == 44)

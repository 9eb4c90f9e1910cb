-- The game's global functions and the table forms of positions, outfits and market data.

local function sameColor(color, r, g, b)
  return color.r == r and color.g == g and color.b == b and color.a == 255
end

-- The outfit palette: a grey column, then hues by row.
for _, case in ipairs({ {0, 255, 255, 255}, {133, 255, 255, 255}, {19, 218, 218, 218}, {1, 255, 212, 191},
                        {94, 255, 0, 0}, {132, 127, 0, 0}, {10, 191, 233, 255} }) do
  local c = getOutfitColor(case[1])
  assert(sameColor(c, case[2], case[3], case[4]), "outfit colour " .. case[1])
end

local from = {x = 100, y = 100, z = 7}
assert(getAngleFromPos(from, {x = 101, y = 100, z = 7}) == 0)
assert(math.abs(getAngleFromPos(from, {x = 100, y = 99, z = 7}) - math.pi / 2) < 1e-6)
assert(getAngleFromPos(from, {x = 100, y = 100, z = 6}) == -1)
assert(getDirectionFromPos(from, {x = 100, y = 99, z = 7}) == 0) -- north
assert(getDirectionFromPos(from, {x = 99, y = 101, z = 7}) == 6) -- south-west
assert(getDirectionFromPos(from, {x = 100, y = 100, z = 7}) == 1) -- the same square reads east
assert(not pcall(getDirectionFromPos, nil, from))

-- Positions: numbers as strings and fractions read as integers, z keeps its low 16 bits, the invalid
-- position is nil.
local item = Item.create(0)
assert(item:getPosition() == nil)
for _, case in ipairs({ {{x = "12", y = 3.9, z = 7}, 12, 3, 7}, {{x = 100, y = 200}, 100, 200, 0},
                        {{x = 1, y = 2, z = 65541}, 1, 2, 5}, {{x = 1, y = 2, z = -1}, 1, 2, -1},
                        {{x = 65535, y = 65535, z = 7}, 65535, 65535, 7} }) do
  item:setPosition(case[1])
  local p = item:getPosition()
  assert(p.x == case[2] and p.y == case[3] and p.z == case[4], "position " .. case[2] .. " " .. case[4])
end
item:setPosition({x = 65535, y = 65535, z = 255})
assert(item:getPosition() == nil)
local ok, err = pcall(item.setPosition, item, nil)
assert(not ok and err:find("attempt to cast a 'nil' lua value"), err)

-- Outfits: every key present on the way out, missing keys read as 0 on the way in.
local creature = Creature.create()
-- With no data files loaded only outfit type 0 is accepted.
creature:setOutfit({type = 0, head = 200, companionFlying = 1})
local outfit = creature:getOutfit()
local keys = 0
for _ in pairs(outfit) do keys = keys + 1 end
assert(keys == 24 and outfit.category == nil)
assert(outfit.type == 0 and outfit.head == 200 and outfit.body == 0 and outfit.companionFlying == true)
outfit.legs, outfit.mountFeetEffect = 7, 9
creature:setOutfit(outfit)
local back = creature:getOutfit()
for key, value in pairs(outfit) do assert(back[key] == value, key) end
assert(not pcall(creature.setOutfit, creature, 5))

-- A type without market data gives every key, empty or zero.
local market = item:getMarketData()
assert(market.name == "" and market.category == 0 and market.requiredLevel == 0 and market.restrictVocation == 0
       and market.showAs == 0 and market.tradeAs == 0)
local light = ThingType.create():getLight()
assert(type(light.color) == "number" and type(light.intensity) == "number")

-- Effects, missiles and animated texts: made by scripts (texts come from the world), checked by
-- their own classes, and answering the thing methods.

local effect = Effect.create()
assert(effect:getClassName() == "Effect" and effect:isEffect() and effect ~= Effect.create())
assert(effect:getId() == 0)
for _, case in ipairs({ {2, 2}, {3, 0}, {65536 + 1, 1}, {0, 0} }) do
  effect:setId(case[1])
  assert(effect:getId() == case[2], "effect id " .. case[1])
end
-- The thing class's setId is the same operation.
Thing.setId(effect, 2)
assert(effect:getId() == 2)
effect:loop()
effect:loop()
Effect.create():loop() -- a type without animation: nothing to repeat

local missile = Missile.create(7) -- arguments to create are dropped
assert(missile:getClassName() == "Missile" and missile:isMissile() and missile:getId() == 0)
missile:setId(1)
assert(missile:getId() == 1)
missile:setId(2)
assert(missile:getId() == 0)
missile:setItemCount(3) -- no item yet: nothing happens
missile:setItemId(100)
missile:setItemCount(300)
missile:setPath({x = 100, y = 100, z = 7}, {x = 103, y = 100, z = 7})
missile:setDirection(1)
missile:setTravel(false)
missile:setSource(2)

-- Each class's functions refuse the other's objects and nil; arguments are converted.
for _, call in ipairs({ function() Effect.loop(missile) end, function() Missile.setId(effect, 1) end,
                        function() Effect.setId(nil, 1) end }) do
  local ok, err = pcall(call)
  assert(not ok and err:find("failed to call a member function because the passed object is nil"), err)
end
local ok, err = pcall(missile.setSource, missile, {})
assert(not ok and err:find("EffectSource"), err)
assert(not pcall(missile.setPath, missile, nil, {x = 1, y = 1, z = 7}))

-- Animated texts have no create function; their item may be set and cleared.
assert(AnimatedText.create == nil)
local text = test.animatedText()
assert(text:getClassName() == "AnimatedText" and text:isAnimatedText() and text:getItem() == nil)
local item = Item.create(100)
text:setItem(item)
assert(text:getItem() == item)
text:setItem(nil)
assert(text:getItem() == nil)

-- The local player's statistics, skills and inventory; out-of-range numbers are refused.

local player = test.localPlayer()
assert(player:getClassName() == "LocalPlayer" and player:isLocalPlayer() and player:isPlayer())

player:setHealth(150, 200)
assert(player:getHealth() == 150 and player:getMaxHealth() == 200)
player:setMana(30, 90)
assert(player:getMana() == 30 and player:getMaxMana() == 90)
player:setExperience(5000000000)
assert(player:getExperience() == 5000000000)

player:setSkill(3, 40, 50)
assert(player:getSkillLevel(3) == 40 and player:getSkillLevelPercent(3) == 50)
local before = test.logSize()
player:setSkill(8, 99, 99)
assert(test.logLine(before):find("invalid skill"))
for _, skill in ipairs({8, -1, 1000}) do assert(player:getSkillLevel(skill) == 0) end

local item = Item.create(0)
player:setInventoryItem(1, item)
assert(player:getInventoryItem(1) == item)
player:setInventoryItem(1, nil)
assert(player:getInventoryItem(1) == nil)
before = test.logSize()
player:setInventoryItem(13, item)
assert(test.logLine(before):find("invalid slot"))
assert(player:getInventoryItem(13) == nil and player:getInventoryItem(-1) == nil)

player:setCompanionName("Rex")
assert(player:getCompanionName() == "Rex")
player:lockWalk(1000)
assert(player:isWalkLocked())
player:unlockWalk()
assert(not player:isWalkLocked())
assert(type(player:getStepTicksLeft()) == "number" and LocalPlayer.getStepTicksLeft ~= nil)

-- Walking outside a game: free to walk, nothing to stop.
assert(player:canWalk(0) and player:canWalk(0, true) and not player:isAutoWalking())
player:stopAutoWalk()
player:finishServerWalking()
assert(not player:isServerWalking())

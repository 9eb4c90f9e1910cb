-- Creatures of every kind reach scripts under their own class, with their bases' methods.

local a, b = Creature.create(), Creature.create()
assert(a ~= b and a:getPosition() == nil and a:getClassName() == "Creature")
-- No create of their own.
assert(rawget(Monster, "create") == nil and rawget(Npc, "create") == nil and rawget(Player, "create") == nil)

local monster = test.monster()
assert(monster:getClassName() == "Monster" and monster:isMonster() and not monster:isPlayer())
assert(type(monster:getName()) == "string" and monster:getPosition() == nil)
assert(Monster.getName == Creature.getName)

a:setDirection(2)
assert(a:getDirection() == 2)
a:setHealthPercent(40)
assert(a:getHealthPercent() == 40)
Creature.setMinVisualStepDuration(-5)

-- A player that is not the local player has none of the local player's methods.
local player = test.player()
assert(player:getClassName() == "Player" and player.getHealth == nil)
local ok, err = pcall(LocalPlayer.getHealth, player)
assert(not ok and err:find("failed to call a member function because the passed object is nil"), err)
assert(not pcall(Creature.getName, nil))

-- The marks a creature carries: its text, its squares and its title's styling.
local red = { r = 255, g = 0, b = 0, a = 255 }
a:setText("hello", red)
assert(a:getText() == "hello")
a:clearText()
assert(a:getText() == "")
assert(not a:isStaticSquareVisible() and not a:isTimedSquareVisible())
a:showStaticSquare(red)
local square = a:getStaticSquareColor()
assert(a:isStaticSquareVisible() and square.r == 255 and square.g == 0)
a:hideStaticSquare()
assert(not a:isStaticSquareVisible())
a:setSpecialSquareColor(red)
a:setTitle("Sir", "terminus-14px", red)
local color = test.titleColor(a)
assert(a:getTitle() == "Sir" and test.titleFont(a) == "terminus-14px" and color.r == 255 and color.g == 0)
-- No font name keeps the font the title has.
a:setTitle("Lord", "", { r = 0, g = 0, b = 255, a = 255 })
assert(test.titleFont(a) == "terminus-14px" and test.titleColor(a).b == 255)
a:setTitleStyling("")
assert(test.titleFont(a) == "verdana-11px-rounded")
a:clearTitle()
assert(a:getTitle() == "")

-- The information colour falls back to the health colour; a bar of no duration stays at 0.
a:setInformationColor(red)
assert(a:getInformationColor().r == 255)
a:resetInformationColor()
a:setRangeColor(red)
a:setProgressBar(0, true)
assert(a:getProgressBarPercent() == 0)

-- Widgets that follow the creature: lists in the order added, nil and repeats ignored.
assert(#a:getTopWidgets() == 0)
local first, second = UIWidget.create(), UIWidget.create()
a:addTopWidget(first)
a:addTopWidget(second)
a:addTopWidget(first)
a:addTopWidget(nil)
local top = a:getTopWidgets()
assert(#top == 2 and top[1] == first and top[2] == second)
a:addBottomWidget(first)
a:addDirectionalWidget(second)
assert(#a:getBottomWidgets() == 1 and #a:getDirectionalWidgets() == 1)
a:removeTopWidget(first)
assert(#a:getTopWidgets() == 1 and first:isDestroyed())
a:clearWidgets()
assert(#a:getTopWidgets() == 0 and #a:getBottomWidgets() == 0 and #a:getDirectionalWidgets() == 0)
assert(second:isDestroyed())

-- Status pictures take file names; without a picture nothing is shown and nothing fails.
a:setSkullTexture("/images/none")
a:setShieldTexture("/images/none", true)
a:setEmblemTexture("")
a:setTypeTexture("/images/none")
a:setIconTexture("/images/none")
a:setRaceTexture("/images/none")

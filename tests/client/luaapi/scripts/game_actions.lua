-- The game's actions and containers driven from a script, against the test server: each action sends
-- exactly its request, refusals send nothing, and containers answer their methods.

local started = false
function g_game.onGameStart() started = true end
local walks = {}
function g_game.onWalk(direction, flag) table.insert(walks, direction) end

local function expectRequests(expected)
  local sent = test.takeRequests()
  for i = 1, math.max(#sent, #expected) do
    assert(sent[i] == expected[i], ("request %d: %s, expected %s"):format(i, tostring(sent[i]), tostring(expected[i])))
  end
end

local port = test.startServer()
g_game.loginWorld("acct5", "secret", "World", "127.0.0.1", port, "Knight")
assert(test.pollUntil(function() return started end), "no onGameStart")
test.takeRequests() -- what the game start sends

-- Argument conversions: direction lists skip what is no integer, booleans become the extra byte,
-- outfits are read from tables.
local to = {x = 100, y = 101, z = 7}
g_game.autoWalk({1, 1, "x", 2}, to, to, false)
g_game.autoWalk({}, to, to, false)
g_game.walk(9, false)
g_game.useInventoryItem(100, true)
g_game.changeOutfit({type = 5, head = 1, addons = 3})
g_game.talkChannel(7, 5, "hi")
g_game.editVip(42, "x", 1, true, 1) -- no such VIP
g_game.setChaseMode(1)
g_game.setChaseMode(1)
expectRequests({
  "sendAutoWalk((100,101,7), 0, 3, 1, 1, 7)",
  "sendUseItem((65535,0,0), 100, 0, 0, 1)",
  "sendChangeOutfit(5, 1, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)",
  'sendTalk(7, 5, "hi")',
  "sendChangeFightModes(1, 1, 0)",
})
assert(#walks == 1 and walks[1] == 9, "a direction outside the eight is raised and passed on unchanged")
assert(g_game.getChaseMode() == 1)
local ok, err = pcall(g_game.autoWalk, nil, to, to, false)
assert(not ok and err:find("DirectionList", 1, true), err)

-- The machine's description names the renderer of the graphics.
local renderer = g_graphics.getRenderer()
assert(renderer ~= "")
g_game.sendHardwareInformation()
local sent = test.takeRequests()
assert(#sent == 1 and sent[1]:find('"64-bit"', 1, true) and sent[1]:find(renderer, 1, true), sent[1])

-- Containers.
local none = g_game.getContainers()
assert(next(none) == nil)
assert(g_game.getContainer(3) == nil)
test.openContainer(3, 2)
assert(test.pollUntil(function() return g_game.getContainer(3) ~= nil end), "no container")
local containers = g_game.getContainers()
local ids = {}
for id in pairs(containers) do table.insert(ids, id) end
assert(#ids == 1 and ids[1] == 3)
local bag = containers[3]
assert(bag:getClassName() == "Container" and bag:getId() == 3 and bag:getName() == "bag")
assert(bag:getCapacity() == 8 and bag:getSize() == 2 and bag:getFirstIndex() == 0)
assert(bag:hasParent() and bag:isReadOnly())
assert(not bag:isCorpse() and not bag:isBoss() and not bag:isUnlocked() and not bag:hasPages() and not bag:isClosed())
assert(bag:getContainerItem():getId() == 100)
local items = bag:getItems()
assert(#items == 2 and bag:getItemsCount() == 2)
assert(bag:getItem(-1) == nil and bag:getItem(2) == nil and bag:getItem(1):getId() == 100)
local slot = bag:getSlotPosition(1)
assert(slot.x == 65535 and slot.y == 0x43 and slot.z == 1)
assert(items[2]:getParentContainer():getId() == 3)
assert(g_game.findItemInContainers(100, -1, false) ~= nil)
assert(g_game.findStackItemInContainers(100, 5) == nil)

assert(g_game.open(items[1], bag) == 3)
assert(g_game.open(items[1], nil) == 0)
g_game.refreshContainer(bag)
g_game.close(bag)
g_game.close(nil)
expectRequests({
  "sendUseItem((65535,67,0), 100, 0, 3, 0)",
  "sendUseItem((65535,67,0), 100, 0, 0, 0)",
  "sendRefreshContainer(3)",
  "sendClose(3)",
})

-- A container is no tile.
ok, err = pcall(Tile.getThings, bag)
assert(not ok and err:find("passed object is nil", 1, true), err)

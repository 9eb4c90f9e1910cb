-- A whole session driven from a script: login, the game's start, the local player, the end.

local events = {}
function g_game.onGameStart() table.insert(events, "start") end
function g_game.onGameEnd() table.insert(events, "end") end

local function pollUntil(condition)
  for _ = 1, 5000 do
    test.poll()
    if condition() then return true end
  end
  return false
end

local port = test.startServer()
assert(not g_game.isOnline())
g_game.loginWorld("acct5", "secret", "World", "127.0.0.1", port, "Knight")
assert(g_game.isLogging())
assert(pollUntil(function() return events[1] == "start" end), "no onGameStart")
assert(g_game.isOnline() and g_game.getCharacterName() == "Knight" and g_game.getWorldName() == "World")

local player = g_game.getLocalPlayer()
assert(player:getClassName() == "LocalPlayer" and player:getName() == "Knight")
local position = player:getPosition()
assert(position, "the player is not on the map")
local tile = g_map.getTile(position)
assert(tile and tile:getTopCreature(false) == player)

-- One step north: shown at once, then confirmed by the server's move.
assert(player:canWalk(0))
player:preWalk(0)
assert(player:isPreWalking() and not player:canWalk(0))
local ahead = player:getPrewalkingPosition(true)
assert(ahead.x == position.x and ahead.y == position.y - 1 and ahead.z == position.z)
g_game.walk(0, false)
assert(pollUntil(function()
  local now = player:getPosition()
  return now.y == position.y - 1
end), "the server did not move the player north")
assert(not player:isPreWalking() and player:getPosition().x == position.x)
assert(g_map.getTile(player:getPosition()):getTopCreature(false) == player)

test.closeConnection()
assert(pollUntil(function() return events[2] == "end" end), "no onGameEnd")
assert(not g_game.isOnline())

-- A refused argument names types only: the password shows in no error text and no log line.
local logBefore = test.logSize()
local ok, err = pcall(g_game.loginWorld, "acct5", "hunter2-password", "World", "127.0.0.1", {}, "Knight")
assert(not ok and not err:find("hunter2", 1, true), err)
for i = logBefore, test.logSize() - 1 do assert(not test.logLine(i):find("hunter2", 1, true)) end

-- Paths over the map, the every-path search and its options, and the files of the map and minimap.

-- A row of ground from x = 100 to 104; a creature stands on 101.
local function at(x) return {x = x, y = 100, z = 7} end
for x = 100, 104 do g_map.createTile(at(x)):addThing(Item.create(100), 0) end
g_map.setCentralPosition(at(102))

local directions, result = g_map.findPath(at(100), at(103), 1000, 2) -- 2: through creatures
assert(result == 0 and #directions == 3, "path " .. result)
for _, direction in ipairs(directions) do assert(direction == 1) end -- east
for _, case in ipairs({ {at(100), 1}, {{x = 100, y = 100, z = 6}, 2}, {at(110), 4} }) do
  local count = select("#", g_map.findPath(at(100), case[1], 1000, 0))
  directions, result = g_map.findPath(at(100), case[1], 1000, 0)
  assert(count == 2 and #directions == 0 and result == case[2], "no path " .. result)
end
assert(not pcall(g_map.findPath, nil, at(101), 10, 0))

-- Every square within two steps, keyed "x,y,z": {cost, steps, direction, the square before}.
local reached = g_map.findEveryPath(at(102), 2, {})
local start, east = reached["102,100,7"], reached["104,100,7"]
assert(start[2] == 0 and start[3] == -1 and start[4] == "")
assert(east[2] == 2 and east[3] == 1 and east[4] == "103,100,7")
assert(reached["105,100,7"] == nil)

-- Switches are on for any text but "" and "0"; a boolean has no text.
g_map.addThing(Creature.create(), at(101), -1)
for _, case in ipairs({ {true, false}, {1, true}, {"1", true}, {0, false}, {"0", false} }) do
  reached = g_map.findEveryPath(at(102), 2, {ignoreCreatures = case[1], [1] = "x", [2.5] = 0})
  assert((reached["101,100,7"] ~= nil) == case[2], "ignoreCreatures " .. tostring(case[1]))
end
local ok, err = pcall(g_map.findEveryPath, at(102), 2, nil)
assert(not ok and err:find("attempt to cast a 'nil' lua value"), err)
ok, err = pcall(g_map.findEveryPath, at(102), 2, {destination = "1,x,7"})
assert(not ok, "a position option that is not numbers")

-- The client map file keeps the items of every square.
g_map.saveQvcm("/seen.qvcm")
g_map.clean()
assert(g_map.getTile(at(103)) == nil)
assert(g_map.loadQvcm("/seen.qvcm"))
assert(g_map.getTile(at(103)):getGround():getId() == 100)
assert(not g_map.loadQvcm("/missing.qvcm"))

-- The minimap file, its check and its grid overlay; saving a picture writes nothing.
g_minimap.clean()
g_minimap.saveQvmm("/seen.qvmm")
assert(g_minimap.validateQvmm("/seen.qvmm") and g_minimap.loadQvmm("/seen.qvmm"))
assert(g_minimap.createMinimapGridOverlay("/seen.qvmm", "/grid.qvmm") and g_minimap.validateQvmm("/grid.qvmm"))
assert(not g_minimap.validateQvmm("/seen.qvcm"))
assert(select("#", g_minimap.saveImage("/minimap.png", {x = 0, y = 0, width = 8, height = 8})) == 0)
assert(not g_resources.fileExists("/minimap.png"))
assert(not pcall(g_minimap.saveImage, "/minimap.png", true))

-- The minimap widget: zoom within its limits, the camera and its floors, conversions, anchoring, and
-- the map anchor layout it gives itself.

local minimap = UIMinimap.create(1, 2)
assert(minimap:getClassName() == "UIMinimap" and minimap:getParent() == nil)
assert(minimap:getCameraPosition() == nil)
assert(minimap:getZoom() == 0 and minimap:getScale() == 1 and minimap:getMinZoom() == -5 and minimap:getMaxZoom() == 5)
assert(minimap:getLayout() == nil)

local zooms = {}
minimap.onZoomChange = function(self, zoom, old) table.insert(zooms, {self, zoom, old}) end
assert(not minimap:setZoom(6) and minimap:getZoom() == 0 and #zooms == 0)
assert(minimap:getLayout():getClassName() == "UIMapAnchorLayout") -- made on first use
assert(minimap:setZoom(0) and #zooms == 0)
assert(minimap:setZoom(-3) and minimap:getScale() == 0.125)
assert(#zooms == 1 and zooms[1][1] == minimap and zooms[1][2] == -3 and zooms[1][3] == 0)
assert(minimap:setZoom(5) and not minimap:zoomIn() and minimap:zoomOut() and minimap:getZoom() == 4)
minimap:setMixZoom(-10)
assert(minimap:getMinZoom() == -10 and minimap:setZoom(-7) and minimap:getScale() == 1 / 128)
minimap:setMaxZoom(-8) -- a plain store
assert(minimap:getMaxZoom() == -8 and minimap:getZoom() == -7)

-- The camera: every set raises its event, with the old position (nil when invalid).
local moves = {}
minimap.onCameraPositionChange = function(self, new, old) table.insert(moves, {new, old}) end
assert(not minimap:floorUp() and not minimap:floorDown()) -- the invalid camera
minimap:setCameraPosition({x = 100, y = 200, z = 15})
minimap:setCameraPosition({x = 100, y = 200, z = 15})
assert(#moves == 2 and moves[1][2] == nil and moves[2][2].z == 15 and moves[2][1].y == 200)
assert(not minimap:floorDown() and minimap:getCameraPosition().z == 15)
assert(minimap:floorUp() and minimap:getCameraPosition().z == 14)
minimap:setCameraPosition({x = 100, y = 200, z = 0})
assert(not minimap:floorUp() and minimap:getCameraPosition().z == 0)

-- Conversions go through the padding rect; other floors have none.
minimap:setMaxZoom(5)
minimap:setZoom(0)
minimap:setRect({x = 0, y = 0, width = 64, height = 64})
local point = minimap:getTilePoint({x = 100, y = 200, z = 0})
local back = minimap:getTilePosition(point)
assert(back.x == 100 and back.y == 200 and back.z == 0)
local rect = minimap:getTileRect({x = 100, y = 200, z = 0})
assert(rect.width == 32 and rect.height == 32)
assert(minimap:getTileRect({x = 100, y = 200, z = 1}).width <= 0)
for _, call in ipairs({ function() minimap:getTilePoint(nil) end, function() minimap:getTileRect(nil) end,
                        function() minimap:setCameraPosition(nil) end,
                        function() minimap:centerInPosition(UIWidget.create(), nil) end }) do
  assert(not pcall(call))
end
assert(minimap:getCameraPosition().x == 100)

-- Anchoring: a child follows its square; a nil widget adds nothing.
local flag = UIWidget.create()
flag:resize(9, 9)
minimap:addChild(flag)
minimap:centerInPosition(flag, {x = 100, y = 200, z = 0})
minimap:fillPosition(nil, {x = 100, y = 200, z = 0})
minimap:anchorPosition(nil, 1, {x = 100, y = 200, z = 0}, 1)
minimap:getLayout():update()
local square = minimap:getTileRect({x = 100, y = 200, z = 0})
assert(flag:getX() + 4 == square.x + math.floor((square.width - 1) / 2), flag:getX())
local other = UIMinimap.create()
other:anchorPosition(flag, 3, {x = 1, y = 1, z = 7}, 3)
assert(other:getLayout():getClassName() == "UIMapAnchorLayout")

-- No layout of its own can be made: the class function found is the anchor layout's.
local layout = UIMapAnchorLayout.create(minimap)
assert(layout:getClassName() == "UIAnchorLayout")

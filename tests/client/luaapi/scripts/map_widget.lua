-- UIMap from a script, on an offscreen GL context with the UI started: the widget's own switches and
-- zoom limits, the names it hides from the widget class, and the values it gives back as nil.

local map = UIMap.create()
local other = UIMap.create()
assert(map:getClassName() == "UIMap" and map ~= other)
assert(map:getParent() == nil and other:getParent() == nil)

assert(map:getZoom() == 11 and map:getMaxZoomIn() == 3 and map:getMaxZoomOut() == 513)
assert(map:isKeepAspectRatioEnabled() and not map:isLimitVisibleRangeEnabled())
local visible = map:getVisibleDimension()
assert(visible.width == 15 and visible.height == 11)

-- The limits are plain stores, checked against nothing.
map:setMaxZoomIn(10)
assert(map:getMaxZoomIn() == 10 and map:getZoom() == 11)
map:setMaxZoomIn(3)
assert(map:zoomIn() and map:getZoom() == 9)
assert(map:setZoom(1000) == false and map:getZoom() == 513)
map:setZoom(11)

-- The switches of the map view.
assert(map:isAnimating() and map:isDrawingNames() and not map:isDrawingLights())
map:setAnimated(false)
map:setDrawNames(false)
map:setDrawLights(true)
assert(not map:isAnimating() and not map:isDrawingNames() and map:isDrawingLights())
map:setAddLightMethod(false)
map:setMinimumAmbientLight(0.25)
assert(math.abs(map:getMinimumAmbientLight() - 0.25) < 1e-6)

-- What has no script form, or is not there, comes back as nil.
assert(map:getTooltipTexture() == nil and select('#', map:getTooltipTexture()) == 1)
map:setTooltipTexture("/no/such/picture")
assert(map:getTooltipTexture() == nil and select('#', map:getTooltipTexture()) == 1)
assert(map:getFollowingCreature() == nil)
assert(map:getCameraPosition() == nil)
map:followCreature(nil)
assert(map:getFollowingCreature() == nil)

-- getPosition takes a point of the window: no widget position under that name.
assert(map:getPosition({x = 5, y = 5}) == nil)
assert(map:getPosition() == nil)
assert(map:getTile({x = 5, y = 5}) == nil)
map:setCameraPosition({x = 100, y = 100, z = 7})
local camera = map:getCameraPosition()
assert(camera.x == 100 and camera.y == 100 and camera.z == 7)

-- A position must be a table; the camera stays.
local ok, err = pcall(map.setCameraPosition, map, nil)
assert(not ok and err:find("Position"), err)
assert(map:getCameraPosition().x == 100)

-- A receiver that is no map widget.
ok, err = pcall(UIMap.getZoom, UIWidget.create())
assert(not ok and err:find("failed to call a member function because the passed object is nil"), err)

map:setMapShader(nil)
assert(map:getMapShader() == nil)
map:setEffectDrawStatus(1, false)
map:setEffectDrawOpacity(9, 0.5)
map:drawSelf(1)

map:destroy()
other:destroy()

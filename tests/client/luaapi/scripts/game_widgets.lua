-- The game's smaller widgets: made by their create functions, driven by their names, raising their
-- events, and refusing what they cannot take.

local function logged(text, from)
  for i = from, test.logSize() - 1 do
    if test.logLine(i):find(text, 1, true) then return true end
  end
  return false
end

-- Items: events carry the old and the new item; an id changes the item held.
local widget = UIItem.create("dropped")
assert(widget:getClassName() == "UIItem" and widget:getParent() == nil and widget:isDraggable())
assert(widget:isItemVisible() and not widget:isVirtual())
assert(widget:getItem() == nil and widget:getItemId() == 0 and widget:getItemCount() == 0 and widget:getItemSubType() == 0)
widget:setItemCount(5)
widget:setItemSubType(5)
assert(widget:getItemCount() == 0)
local events = {}
widget.onItemChanged = function(self, old, new) table.insert(events, {"changed", self, old, new}) end
widget.onItemChange = function(self, old, new) table.insert(events, {"change", self, old, new}) end
widget:setItemId(101)
local made = widget:getItem()
assert(made and made:getId() == 101)
assert(#events == 2 and events[1][1] == "changed" and events[2][1] == "change")
for _, event in ipairs(events) do
  assert(event[2] == widget and event[3] == nil and event[4] == made)
end
events = {}
widget:setItemId(100)
assert(widget:getItem() == made and made:getId() == 100)
assert(#events == 2 and events[1][3] == made and events[1][4] == made)
-- Both count names set one value: a stack's count (the subtype is a fluid's).
widget:setItemId(101)
widget:setItemCount(30)
assert(widget:getItemCount() == 30 and widget:getItemSubType() == 0)
widget:setItemSubType(31)
assert(widget:getItemCount() == 31)
events = {}
widget:clearItem()
assert(widget:getItem() == nil and #events == 2 and events[1][3] == made and events[1][4] == nil)
local other = Item.create(100)
widget:setItem(other)
assert(widget:getItem() == other and events[3][3] == nil and events[3][4] == other)
widget:setItem(Effect.create()) -- another class arrives as nil and clears
assert(widget:getItem() == nil)
-- The appearance item raises nothing.
events = {}
widget:setAppearanceId(100)
assert(widget:getAppearanceId() == 100 and widget:getItem() == nil and #events == 0)
widget:setAppearanceId(0)
assert(widget:getAppearanceId() == 0)
widget:setVirtual(true)
widget:setItemVisible(false)
widget:setItemCountVisible(false)
widget:setForceItemCountVisible(true)
assert(widget:isVirtual() and not widget:isItemVisible())

-- Graphs count from 1; other indexes are logged with the widget's id and change nothing.
local graph = UIGraph.create()
graph:setId("ping")
assert(graph:createGraph() == 1 and graph:createGraph() == 2 and graph:getGraphsCount() == 2)
local mark = test.logSize()
graph:addValue(0, 5, false)
graph:addValue(3, 5, false)
graph:setLineColor(3, {r = 255, g = 0, b = 0, a = 255})
assert(logged("[UIGraph::addValue (ping)] Graph of index 0 out of bounds.", mark))
assert(logged("[UIGraph::addValue (ping)] Graph of index 3 out of bounds.", mark))
assert(logged("[UIGraph::setLineColor (ping)] Graph of index 3 out of bounds.", mark))
graph:addValue(1, 5, false)
graph:setCapacity(0)
graph:setTitle("Ping")
graph:setShowLabels(false)
graph:setShowInfo(true)
graph:setLineWidth(1, 2)
graph:setInfoText(2, "ms: ")
graph:setInfoLineColor(2, {r = 0, g = 255, b = 0, a = 255})
graph:setTextBackground(1, {r = 0, g = 0, b = 0, a = 50})
graph:setGraphVisible(2, false)
graph:clear()
assert(graph:getGraphsCount() == 0)
assert(not pcall(graph.addValue, graph, "first", 5, false))

-- Sprites: nothing while no sprite file is loaded.
local sprite = UISprite.create()
sprite:setSpriteId(3)
assert(sprite:getSpriteId() == 0 and not sprite:hasSprite())
sprite:clearSprite()
sprite:setSpriteColor({r = 255, g = 0, b = 0, a = 255})

-- Progress: 0 to 100.
local progress = UIProgressRect.create()
assert(progress:getPercent() == 0)
for _, case in ipairs({ {150, 100}, {-5, 0}, {0 / 0, 0}, {12.5, 12.5} }) do
  progress:setPercent(case[1])
  assert(progress:getPercent() == case[2], tostring(case[1]))
end

-- Creatures: an outfit makes one, facing the widget's direction.
local creatureWidget = UICreature.create()
assert(creatureWidget:getCreature() == nil and creatureWidget:getDirection() == 2)
assert(not creatureWidget:isAnimating() and not creatureWidget:isFixedCreatureSize())
creatureWidget:setOutfit({type = 1, head = 3})
local creature = creatureWidget:getCreature()
assert(creature and creature:getDirection() == 2 and creature:getOutfit().type == 1 and creature:getOutfit().head == 3)
creatureWidget:setDirection(3)
creatureWidget:setAnimate(true)
creatureWidget:setFixedCreatureSize(true)
assert(creature:getDirection() == 3 and creatureWidget:getDirection() == 3)
assert(creatureWidget:isAnimating() and creatureWidget:isFixedCreatureSize())
local player = test.player()
creatureWidget:setCreature(player)
assert(creatureWidget:getCreature() == player)
creatureWidget:setCreature(graph) -- not a creature: clears
assert(creatureWidget:getCreature() == nil)
assert(not pcall(creatureWidget.setOutfit, creatureWidget, nil))

-- Widgets that show an object of their own give the same one on every call.
local shown = {
  {UITile.create(), "getTile", "Tile"},
  {UIEffect.create(), "getEffect", "Effect"},
  {UIMissile.create(), "getMissile", "Missile"},
}
for _, case in ipairs(shown) do
  local w, getter, class = case[1], case[2], case[3]
  local object = w[getter](w)
  assert(object and object:getClassName() == class and w[getter](w) == object, class)
end
shown[2][1]:getEffect():setId(2)
assert(shown[2][1]:getEffect():getId() == 2)
assert(shown[1][1]:getTile():getPosition() == nil)

-- Every class answers the widget names, and refuses other receivers.
for _, class in ipairs({UIItem, UIGraph, UISprite, UICreature, UIProgressRect, UITile, UIEffect, UIMissile}) do
  local w = class.create()
  assert(w:getClassName() ~= "UIWidget" and w:isVisible())
  w:setId("w")
  assert(w:getId() == "w")
end
for _, call in ipairs({ function() UIItem.getItemId(nil) end, function() UIGraph.createGraph(sprite) end,
                        function() UIProgressRect.getPercent(graph) end, function() UIEffect.getEffect(shown[3][1]) end }) do
  local ok, err = pcall(call)
  assert(not ok and err:find("failed to call a member function because the passed object is nil"), err)
end

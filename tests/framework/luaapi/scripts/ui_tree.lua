-- Building and tearing down widget trees through UIWidget.

local function ids(list)
  local out = {}
  for i, widget in ipairs(list) do out[i] = widget:getId() end
  return table.concat(out, ' ')
end

local function indexStates(parent)
  local out = {}
  for i, child in ipairs(parent:getChildren()) do
    out[i] = (child:isFirst() and 'F' or '-') .. (child:isMiddle() and 'M' or '-') ..
             (child:isLast() and 'L' or '-') .. (child:isAlternate() and 'A' or '-')
  end
  return table.concat(out, ' ')
end

local root = g_ui.getRootWidget()
assert(root:getId() == 'root')
local panel = UIWidget.create()
assert(panel:getId():match('^widget%d+$'))
assert(panel:getParent() == nil and panel:getChildCount() == 0 and #panel:getChildren() == 0)
panel:setId('panel')
root:addChild(panel)
assert(panel:getParent() == root)
assert(root.panel == panel) -- a child's id is a field of its parent

-- Refusals are logged and change nothing.
local mark = test.logSize()
local a = UIWidget.create()
a:setId('a')
panel:addChild(a)
panel:addChild(a)
assert(test.logged(mark, 'attempt to add a child again into a UIWidget'))
panel:addChild(nil)
assert(test.logged(mark, 'attempt to add a null child into a UIWidget'))
panel:insertChild(1, a)
assert(test.logged(mark, 'attempt to insert a child again into a UIWidget'))
panel:removeChild(UIWidget.create())
assert(test.logged(mark, 'attempt to remove an unknown child from a UIWidget'))
assert(panel:getChildCount() == 1)

-- Index states follow inserts and removals; inside a batch only when it ends.
local b, c, d = UIWidget.create(), UIWidget.create(), UIWidget.create()
b:setId('b'); c:setId('c'); d:setId('d')
panel:addChild(b)
panel:addChild(c)
assert(indexStates(panel) == 'F--A -M-- --LA')
panel:insertChild(0, d)   -- 0 appends
panel:insertChild(-10, UIWidget.create()) -- clamped to the front
assert(panel:getChildIndex(d) == 5)
assert(indexStates(panel) == 'F--A -M-- -M-A -M-- --LA')
panel:removeChild(panel:getFirstChild())
assert(ids(panel:getChildren()) == 'a b c d')
assert(indexStates(panel) == 'F--A -M-- -M-A --L-')
panel:beginBatchUpdate()
panel:removeChild(a)
assert(indexStates(panel) == '-M-- -M-A --L-')
panel:endBatchUpdate()
assert(indexStates(panel) == 'F--A -M-- --LA')
assert(not a:isFirst() and not a:isAlternate())

-- Two children with one id: only the first is registered, and removing it clears the field.
local twin1, twin2 = UIWidget.create(), UIWidget.create()
twin1:setId('ok'); twin2:setId('ok')
panel:addChild(twin1)
panel:addChild(twin2)
assert(panel.ok == twin1)
panel:removeChild(twin1)
assert(panel.ok == nil)
-- A name the script already uses on the parent is left alone.
panel.taken = 'mine'
local taken = UIWidget.create()
taken:setId('taken')
panel:addChild(taken)
assert(panel.taken == 'mine')
-- A renamed child moves its field.
b:setId('renamed')
assert(panel.b == nil and panel.renamed == b)

-- Destruction raises onDestroy from the deepest widget outward; a second destroy only warns.
local window = UIWidget.create()
window:setId('window')
root:addChild(window)
local inner = UIWidget.create()
inner:setId('inner')
window:addChild(inner)
local deepest = UIWidget.create()
deepest:setId('deepest')
inner:addChild(deepest)
local order = {}
for _, widget in ipairs({window, inner, deepest}) do
  widget.onDestroy = function(self) table.insert(order, self:getId()) end
end
window:destroy()
assert(table.concat(order, ' ') == 'deepest inner window')
assert(window:isDestroyed() and window:getParent() == nil and window:getChildCount() == 0)
assert(not root:hasChild(window) and root.window == nil)

mark = test.logSize()
window:destroy()
assert(test.logged(mark, "attempt to destroy widget 'window' two times"))

-- A widget destroyed from inside its own onDestroy handler warns once and ends.
local selfish = UIWidget.create()
root:addChild(selfish)
local calls = 0
selfish.onDestroy = function(self) calls = calls + 1; self:destroy() end
mark = test.logSize()
selfish:destroy()
assert(calls == 1)
assert(#test.logSince(mark) == 1)

-- Lookups
local list = UIWidget.create()
root:addChild(list)
for _, id in ipairs({'x', 'y', 'z'}) do
  local item = UIWidget.create()
  item:setId(id)
  list:addChild(item)
end
assert(list:getChildByIndex(-1):getId() == 'z' and list:getChildByIndex(0) == nil)
assert(list:getChildAfter(list:getChildById('x')):getId() == 'y')
assert(list:getChildById('nothing') == nil)
mark = test.logSize()
list:moveChildToIndex(list:getChildById('x'), 0)
assert(test.logged(mark, 'moving x to index 0 on'))
list:moveChildToIndex(list:getChildById('x'), 3)
assert(ids(list:getChildren()) == 'y z x')
assert(root:recursiveGetChildById('z'):getParent() == list)
assert(ids(list:recursiveGetChildren()) == 'y z x')

-- Layouts: made with or without a parent widget, set on widgets, and anchors through them.
local layout = UIAnchorLayout.create(nil)
assert(layout:getParentWidget() == nil and layout:isUIAnchorLayout() and not layout:isUIBoxLayout())
assert(UIAnchorLayout.create(layout):getParentWidget() == nil) -- not a widget: no parent
assert(list:getLayout():isUIAnchorLayout() and list:getLayout():getParentWidget() == list)
local ok, err = pcall(function() list:setLayout(nil) end)
assert(not ok and err:find('attempt to set a nil layout to a widget', 1, true), err)

list:setRect({x = 0, y = 0, width = 100, height = 50})
local filler = list:getChildById('y')
filler:setMargin(5)
filler:fill('parent')
local rect = filler:getRect()
assert(rect.x == 5 and rect.y == 5 and rect.width == 90 and rect.height == 40)
list:setLayout(layout)
assert(layout:getParentWidget() == list and filler:getAnchoredLayout() == layout)
filler:centerIn('parent')
assert(filler:getRect().x == 5)

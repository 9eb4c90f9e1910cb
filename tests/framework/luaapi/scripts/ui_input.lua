-- Mouse input routed by g_ui to widgets built by the script.

local root = g_ui.getRootWidget()
local button = UIWidget.create()
button:setId('button')
root:addChild(button)
button:setRect({x = 10, y = 10, width = 50, height = 50})
test.poll()

local events = {}
local function record(text) table.insert(events, text) end
button.onMousePress = function(self, pos, b) record('press ' .. b) end
button.onClick = function(self, pos) record('click') end
button.onDoubleClick = function(self, pos) record('double') return false end

-- Two left presses 150 ms apart make a double click; the unhandled one closes the window, so a
-- third press 100 ms later is single again. 250 ms apart are two single presses.
test.press(20, 20, 1); test.release(20, 20, 1)
test.advance(150)
test.press(20, 20, 1); test.release(20, 20, 1)
test.advance(100)
test.press(20, 20, 1); test.release(20, 20, 1)
test.advance(250)
test.press(20, 20, 1); test.release(20, 20, 1)
assert(table.concat(events, ' ') == 'press 1 click double press 1 click press 1 click press 1 click',
       table.concat(events, ' '))

-- A right press is no double click and no click, and keeps the last click position.
events = {}
test.advance(10)
test.press(30, 30, 2); test.release(30, 30, 2)
assert(table.concat(events, ' ') == 'press 2')
assert(button:getLastClickPosition().x == 20)

-- Drags start 4 pixels away from the press, and only when the widget accepts.
button:setDraggable(true)
local accept = false
button.onDragEnter = function(self, pos) record('enter ' .. pos.x) return accept end
events = {}
test.advance(500)
test.press(20, 20, 1)
test.move(23, 20)
assert(g_ui.getDraggingWidget() == nil and #events == 1, table.concat(events, ", "))
test.move(24, 20)
assert(g_ui.getDraggingWidget() == nil and events[2] == 'enter 23')
accept = true
test.move(26, 20)
assert(g_ui.getDraggingWidget() == button and button:isDragging())
assert(events[3] == 'enter 24')
test.release(26, 20, 1)
assert(g_ui.getDraggingWidget() == nil and not button:isDragging())

-- Hit tests see through phantom widgets when asked.
local label = UIWidget.create()
root:addChild(label)
label:setRect({x = 10, y = 10, width = 50, height = 50})
label:setPhantom(true)
assert(root:recursiveGetChildByPos({x = 20, y = 20}, false) == button)
assert(root:recursiveGetChildByPos({x = 20, y = 20}, true) == label)

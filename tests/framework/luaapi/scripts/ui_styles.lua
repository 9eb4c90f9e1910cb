-- Styles, widget files and widget creation through g_ui, and the style functions of UIWidget.

-- Lookups: nil for a name no style has; a name beginning "UI" is a class style made on request.
assert(g_ui.getStyle('Nothing') == nil)
assert(g_ui.getStyleClass('Nothing') == '')
assert(g_ui.getStyle('UITextEdit').__class == 'UITextEdit')
assert(g_ui.getQvUIVarSafe('absent') == 'absent')
assert(g_ui.getQvUIVarSafe('$var-absent') == '$var-absent')

assert(g_ui.importStyleFromString([[
$var-gap: 4
Panel < UIWidget
  background-color: #202020
  padding: $var-gap
Cell < UIWidget
  color: white
  $hover:
    color: red
]]))
assert(g_ui.getStyleClass('Cell') == 'UIWidget')
assert(g_ui.getQvUIVarSafe('gap') == '4' and g_ui.getQvUIVarSafe('$var-gap') == '4')
assert(g_ui.getStyle('Panel')['background-color'] == '#202020')

-- A window whose children a vertical box lines up; the second lays its own out in a grid.
local root = g_ui.getRootWidget()
local window = g_ui.loadUIFromString([[
Panel
  id: window
  size: 200 300
  layout:
    type: verticalBox
    spacing: 5
  Panel
    id: header
    height: 30
  Panel
    id: inventory
    height: 100
    layout:
      type: grid
      cell-size: 20 20
      cell-spacing: 2
      flow: true
    Cell
      id: first
    Cell
      id: second
    Cell
    Cell
    Cell
    Cell
    Cell
    Cell
    Cell
      id: ninth
]], root)
assert(window and window:getParent() == root and window:getStyleName() == 'Panel')
test.poll()
local header, inventory = window.header, window.inventory
local r = header:getRect()
assert(r.x == 4 and r.y == 4 and r.width == 192 and r.height == 30, string.format('%d %d %d %d', r.x, r.y, r.width, r.height))
assert(inventory:getY() == 4 + 30 + 5)
assert(inventory:getLayout():isUIGridLayout())
-- 184 pixels hold (184 + 2) / 22 = 8 columns.
assert(inventory:getLayout():getNumColumns() == 8)
local first, second, ninth = inventory.first, inventory.second, inventory.ninth
assert(first:getX() == 8 and first:getY() == 43 and first:getWidth() == 20)
assert(second:getX() == 30 and second:getY() == 43)
assert(ninth:getX() == 8 and ninth:getY() == 65)

-- State styles follow the states; merged and applied tables join the style.
first:setVisible(true)
assert(first:getColor().r == 255 and first:getColor().g == 255)
test.move(first:getX() + 1, first:getY() + 1)
assert(first:isHovered() and first:getColor().g == 0)
test.move(399, 299)
assert(first:getColor().g == 255)
first:mergeStyle({ opacity = 0.5 })
assert(first:getStyleName() == 'Cell' and math.abs(first:getOpacity() - 0.5) < 0.01)
first:applyStyle({ ['background-color'] = '#ff0000' })
assert(first:getBackgroundColor().r == 255 and first:getBackgroundColor().a == 255)
first:setStyle('Panel')
assert(first:getStyleName() == 'Panel' and first:getPaddingTop() == 4)

-- Widgets made by name, with and without a parent.
local cell = g_ui.createWidget('Cell', window)
assert(cell:getParent() == window and cell:getStyle().__class == 'UIWidget')
local loose = g_ui.createWidget('UIWidget')
assert(loose:getParent() == nil)

-- Errors are logged and give nil; nothing is left under the parent.
local mark = test.logSize()
local before = root:getChildCount()
assert(g_ui.createWidget('Missing', root) == nil)
assert(test.logged(mark, "failed to create widget from style 'Missing': 'Missing' is not a defined style"))
assert(g_ui.loadUIFromString('Panel\n  id: a\nPanel\n  id: b\n', root) == nil)
assert(test.logged(mark, 'failed to load UI from string: cannot have multiple main widgets in qvui files'))
assert(root:getChildCount() == before)
assert(not g_ui.importStyleFromString('Lonely\n'))
assert(test.logged(mark, 'not a valid style declaration'))

-- Style application from scripts: a bad key logs, the keys before it stay.
mark = test.logSize()
cell:applyStyle({ width = 'wide' })
assert(test.logged(mark, "failed to apply style to widget '" .. cell:getId() .. "'"))
cell:setStyle('Absent')
assert(test.logged(mark, "unable to retrieve style 'Absent': not a defined style"))

-- The text and image keys are kept for drawing.
local label = g_ui.loadUIFromString([[
UIWidget
  text: Hello
  text-align: left
  text-offset: 2 3
  image-color: #00ff00
  image-border: 3
  border: 1 red
]], root)
assert(label:getText() == 'Hello' and label:getTextAlign() == translateAlignment('left'))
assert(label:getTextOffset().x == 2 and label:getImageColor().g == 255)
assert(label:getImageBorderLeft() == 3 and label:getBorderTopWidth() == 1 and label:getBorderLeftColor().r == 255)
label:setText('World', true)
assert(label:getText() == 'World')

g_ui.clearStyles()
assert(g_ui.getStyle('Panel') == nil and g_ui.getQvUIVarSafe('gap') == '4')

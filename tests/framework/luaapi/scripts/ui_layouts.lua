-- The layout classes: create functions, type tests and setters.

local root = g_ui.getRootWidget()
local panel = UIWidget.create()
root:addChild(panel)
panel:setRect({ x = 0, y = 0, width = 100, height = 100 })

-- Rows: each layout kind, and the anchor layout a widget gets with its first child. Columns: the
-- five type tests, in the order isUIAnchorLayout, isUIBoxLayout, isUIHorizontalLayout,
-- isUIVerticalLayout, isUIGridLayout.
local holder = UIWidget.create()
holder:addChild(UIWidget.create())
local rows = {
  { UIVerticalLayout.create(panel),   { false, true,  false, true,  false } },
  { UIHorizontalLayout.create(panel), { false, true,  true,  false, false } },
  { UIGridLayout.create(panel),       { false, false, false, false, true  } },
  { UIAnchorLayout.create(panel),     { true,  false, false, false, false } },
  { holder:getLayout(),               { true,  false, false, false, false } },
}
for i, row in ipairs(rows) do
  local layout, want = row[1], row[2]
  local got = { layout:isUIAnchorLayout(), layout:isUIBoxLayout(), layout:isUIHorizontalLayout(),
                layout:isUIVerticalLayout(), layout:isUIGridLayout() }
  for j = 1, 5 do
    assert(got[j] == want[j], string.format('row %d, test %d', i, j))
  end
end
-- Making a layout for a widget does not install it.
assert(panel:getLayout() == nil)
assert(rows[1][1]:getParentWidget() == panel)

-- A missing, nil or non-widget parent leaves the layout without one.
assert(UIGridLayout.create():getParentWidget() == nil)
assert(UIGridLayout.create(nil):getParentWidget() == nil)
assert(UIGridLayout.create(rows[1][1]):getParentWidget() == nil)
assert(not pcall(UIGridLayout.create, 'panel'))

-- A grid installed by a script places the children at once.
local grid = UIGridLayout.create(panel)
panel:setLayout(grid)
for i = 1, 5 do
  local cell = UIWidget.create()
  cell:setId('cell' .. i)
  panel:addChild(cell)
end
grid:setCellSize({ width = 30, height = 20 })
grid:setCellSpacing(5)
grid:setNumColumns(2)
assert(grid:getCellSize().width == 30 and grid:getCellSpacing() == 5 and grid:getNumColumns() == 2)
assert(panel.cell4:getX() == 35 and panel.cell4:getY() == 25)
-- With flow, 100 pixels hold (100 + 5) / 35 = 3 columns, and 5 cells 2 lines.
grid:setFlow(true)
assert(grid:getNumColumns() == 3 and grid:getNumLines() == 2)
-- Flow recounts the lines at every update; without it they stay as set.
grid:setNumLines(1)
assert(grid:getNumLines() == 2)
grid:setFlow(false)
grid:setNumLines(1)
assert(grid:getNumLines() == 1)

-- Box layouts through their base's setters.
local box = UIVerticalLayout.create(panel)
panel:setLayout(box)
box:setSpacing(2)
assert(panel.cell2:getY() == 20 + 2)
box:setAlignBottom(true)
assert(box:isAlignBottom())
box:setFitChildren(true)
test.poll()
assert(panel:getHeight() == 5 * 20 + 4 * 2, panel:getHeight())
local row = UIHorizontalLayout.create(panel)
panel:setLayout(row)
row:setAlignRight(true)
assert(panel.cell5:getRect().x + panel.cell5:getRect().width == 99)

-- The base class's update protocol on a concrete layout.
row:disableUpdates()
assert(row:isUpdateDisabled() and not row:isUpdating())
row:enableUpdates()
row:update()
row:removeWidget(panel.cell1)

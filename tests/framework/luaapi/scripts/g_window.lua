-- g_window: the window of the build, opened hidden on the test's display.

-- Polls the window (test.pump waits 2 ms after each poll) until the condition holds, at most 5 s.
local function pumpUntil(condition)
  for _ = 1, 2500 do
    if condition() then return end
    test.pump()
  end
  error('the window never got there', 2)
end

assert(g_window.getPlatformType() == 'X11-EGL-software')
assert(g_window.isTouchFirst() == false)
local insets = g_window.getSafeInsets()
assert(#insets == 4 and insets[1] == 0 and insets[2] == 0 and insets[3] == 0 and insets[4] == 0)
assert(select('#', g_window.vibrate(250)) == 0)

local display = g_window.getDisplaySize()
assert(display.width == 1024 and display.height == 768)
assert(g_window.getDisplayWidth() == display.width and g_window.getDisplayHeight() == display.height)

local size = g_window.getSize()
assert(size.width == 600 and size.height == 480)
assert(g_window.getWidth() == 600 and g_window.getHeight() == 480)
local pos = g_window.getPosition()
assert(pos.x == 212 and pos.y == 144 and g_window.getX() == 212 and g_window.getY() == 144)
assert(g_window.getScaling() == 1)
assert(g_window.getKeyboardModifiers() == 0)
assert(g_window.isKeyPressed(65) == false)
for button = -1, 9 do
  assert(g_window.isMouseButtonPressed(button) == false)
end

-- Shown, it takes the keyboard; the size set below the minimum is ignored.
assert(g_window.isVisible() == false)
g_window.setMinimumSize({width = 300, height = 200})
g_window.setTitle('Velmora')
g_window.show()
pumpUntil(function() return g_window.isVisible() and g_window.hasFocus() end)
g_window.resize({width = 299, height = 400})
g_window.resize({width = 320, height = 240})
pumpUntil(function() return g_window.getWidth() == 320 end)
assert(g_window.getHeight() == 240)
local unmaximized = g_window.getUnmaximizedSize()
assert(unmaximized.width == 320 and unmaximized.height == 240)

g_window.maximize()
pumpUntil(function() return g_window.getWidth() == 1024 end)
assert(g_window.isMaximized() and not g_window.isFullscreen())
g_window.setFullscreen(true)
assert(g_window.isFullscreen())
g_window.setFullscreen(false)

-- The window serves its own clipboard text; PRIMARY is another selection.
g_window.setClipboardText('caf\233')
assert(g_window.getClipboardText(0) == 'caf\233')
assert(g_window.getClipboardText(1) == '')

g_window.hideMouse()
g_window.showMouse()
g_window.setMouseCursor(5) -- no such cursor: nothing changes
g_window.restoreMouseCursor()
g_window.flash()
g_window.setVerticalSync(false)
g_window.hide()
pumpUntil(function() return not g_window.isVisible() end)

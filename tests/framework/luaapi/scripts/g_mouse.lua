-- g_mouse on the build's window, with the cursors file "/cursors/cursors.qvml" naming "text" (a
-- 32 x 32 picture) and "small" (16 x 16, refused) in the search path.

g_mouse.loadCursors('/cursors/cursors')
assert(g_mouse.isCursorChanged() == false)
assert(g_mouse.pushCursor('small') == false, 'a refused picture is not registered')
assert(g_mouse.pushCursor('text') == true)
assert(g_mouse.isCursorChanged() == true)
g_mouse.addCursor('also', '/cursors/text', {x = 1, y = 1})
assert(g_mouse.pushCursor('also') == true)
g_mouse.popCursor('text')
assert(g_mouse.isCursorChanged() == true, 'the other cursor is still pushed')
g_mouse.popCursor('')
assert(g_mouse.isCursorChanged() == false)

for button = 0, 9 do
    assert(g_mouse.isPressed(button) == g_window.isMouseButtonPressed(button))
end

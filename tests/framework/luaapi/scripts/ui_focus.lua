-- Focus, its rotation, and locks, through UIWidget.

local function make(parent, id)
  local widget = UIWidget.create()
  widget:setId(id)
  parent:addChild(widget)
  return widget
end

local root = g_ui.getRootWidget()
local window = make(root, 'window')
window:setAutoFocusPolicy(0)
local a, b, c = make(window, 'a'), make(window, 'b'), make(window, 'c')

-- The newly focused child hears it before the old one; then the parent.
local heard = {}
for _, w in ipairs({a, b}) do
  w.onFocusChange = function(self, focused, reason)
    table.insert(heard, self:getId() .. (focused and '+' or '-') .. reason)
  end
end
window.onChildFocusChange = function(self, new, old, reason)
  table.insert(heard, 'parent ' .. (new and new:getId() or 'nil') .. ' ' .. (old and old:getId() or 'nil'))
end
window:focusChild(a, 1)
heard = {}
window:focusChild(b, 0)
assert(table.concat(heard, ', ') == 'b+0, a-0, parent b a', table.concat(heard, ', '))
assert(b:isFocused() and not a:isFocused() and window:getFocusedChild() == b)

-- Keyboard navigation skips disabled children; rotation wraps, without it the walk stops.
b:disable()
window:focusChild(a, 2)
window:focusNextChild(1, true)
assert(window:getFocusedChild() == c)
window:focusNextChild(1, true)
assert(window:getFocusedChild() == a)
window:focusChild(c, 2)
window:focusNextChild(1, false)
assert(window:getFocusedChild() == c)
window:focusPreviousChild(1, false)
assert(window:getFocusedChild() == a)
b:enable()

-- The active bit runs down the chain of focused children.
root:focusChild(window, 2)
assert(window:isActive() and a:isActive() and not c:isActive())
window:disable()
assert(a:isDisabled() and not a:isActive() and a:isExplicitlyEnabled())
window:enable()
assert(a:isActive())

-- Locks stack; releasing the last enables every child.
c:disable()
window:lockChild(a)
window:lockChild(b)
assert(b:isEnabled() and a:isDisabled() and window:isChildLocked(a) and window:isChildLocked(b))
assert(window:getFocusedChild() == b)
window:unlockChild(b)
assert(a:isEnabled() and b:isDisabled() and c:isDisabled())
assert(window:getFocusedChild() == a)
window:unlockChild(a)
assert(a:isEnabled() and b:isEnabled() and c:isEnabled())

-- Checking raises its event once per change.
local checks = 0
a.onCheckChange = function(self, checked) checks = checks + 1 end
a:setChecked(true)
a:setChecked(true)
assert(checks == 1 and a:isChecked())

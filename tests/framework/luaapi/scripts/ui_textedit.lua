-- The text edit as scripts make and drive it: create, editing through the bound methods, the events it
-- raises, 64-bit limits as numbers and colours as tables.

local root = g_ui.getRootWidget()
local edit = UITextEdit.create()
assert(edit:getClassName() == 'UITextEdit')
assert(edit:isEditable() and edit:isSelectable() and edit:isCursorVisible() and not edit:isTextHidden())
assert(edit:getParent() == nil)
root:addChild(edit)
edit:setRect({x = 10, y = 10, width = 100, height = 20})

local changes = {}
edit.onTextChange = function(self, text, old) table.insert(changes, old .. '>' .. text) end
edit:setText('hello')
assert(edit:getCursorPos() == 5, 'a script text puts the cursor at the end')
edit:setCursorPos(1)
edit:appendText('x')
assert(edit:getText() == 'hxello' and edit:getCursorPos() == 2)
edit:setSelection(0, 2)
assert(edit:hasSelection() and edit:getSelection() == 'hx')
assert(edit:getSelectionStart() == 0 and edit:getSelectionEnd() == 2)
assert(edit:cut() == 'hx' and edit:getText() == 'ello')
edit:setCursorPos(-1)
assert(edit:cut() == '' and edit:getText() == 'ell', 'without a selection cut removes the byte before the cursor')
edit:selectAll()
edit:del(false)
assert(edit:getText() == '' and not edit:hasSelection())
assert(table.concat(changes, ' ') == '>hello hello>hxello hxello>ello ello>ell ell>', table.concat(changes, ' '))

edit:setMultiline(true)
edit:paste('ab\ncd')
edit:moveCursorVertically(true)
assert(edit:getCursorPos() == 2)
edit:moveCursorHorizontally(true)
assert(edit:getCursorPos() == 3)
edit:removeCharacter(false)
assert(edit:getText() == 'abcd' and edit:getCursorPos() == 2)

-- Limits are 64-bit numbers; a number-only edit clamps what is typed.
edit:setText('')
edit:setNumberOnly(true)
edit:setMinimumNumberValue(-5)
edit:setMaximumNumberValue(5000000000)
assert(edit:getMaximumNumberValue() == 5000000000 and edit:getMinimumNumberValue() == -5)
edit:appendText('6000000000')
assert(edit:getText() == '5000000000', edit:getText())
edit:setMaxLength(3)
assert(edit:getMaxLength() == 3)

edit:setSelectionColor({r = 255, g = 0, b = 0, a = 255})
local color = edit:getSelectionColor()
assert(color.r == 255 and color.g == 0 and color.b == 0 and color.a == 255)
edit:setPlaceholder('name')
assert(edit:hasPlaceholder() and edit:getPlaceholder() == 'name')
assert(edit:getMarkupAt({x = 12, y = 12}) == nil, 'no spans, no markup')

-- The area event carries the scroll offset, the visible size and the total size.
local area
edit.onTextAreaUpdate = function(self, offset, visible, total) area = {offset, visible, total} end
edit:setRect({x = 10, y = 10, width = 60, height = 30})
test.poll()
assert(area and area[2].width == 60 and area[2].height == 30, 'the area event after a resize')
assert(edit:getTextVirtualSize().width == 60)
assert(edit:getTextVirtualOffset().x == 0)

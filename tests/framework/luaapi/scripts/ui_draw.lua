-- What scripts set for drawing: angles, opacity, shaders and texts, as the widget keeps them.

local root = g_ui.getRootWidget()
local w = UIWidget.create()
root:addChild(w)
assert(w:getStyleName() == '' and w:getStyle() == nil, 'a new widget has no style')

-- rotate sets the angle rather than adding to it; an angle that is no number is ignored.
w:rotate(30)
w:rotate(30)
assert(w:getRotation() == 30)
w:setRotation(math.huge)
w:setRotation(0 / 0)
assert(w:getRotation() == 30)

-- Opacity stays within 0 .. 1.
w:setOpacity(2)
assert(w:getOpacity() == 1)
w:setOpacity(-1)
assert(w:getOpacity() == 0)
w:setOpacity(0 / 0)
assert(w:getOpacity() == 0)

-- No shader until one is given; nil takes it away again.
assert(w:getTextShader() == nil and not w:hasTextShader())
assert(w:getImageShader() == nil and not w:hasImageShader())
w:setTextShader(nil)
w:setImageShader(nil)
assert(not w:hasTextShader() and not w:hasImageShader())

-- Texts: a change raises onTextChange with the old text, the same text raises nothing, and the
-- second argument changes it silently; clearText goes through the same setter.
local changes = {}
w.onTextChange = function(self, text, old) table.insert(changes, old .. '>' .. text) end
w:setText('one')
w:setText('one')
w:setText('two', true)
w:clearText()
assert(table.concat(changes, ' ') == '>one two>', table.concat(changes, ' '))
assert(w:getText() == '' and w:getDrawText() == '')

-- Markup keeps its source and shows the plain text.
w:setTextMarkup(true)
w:setText('a {#ff0000:b}')
assert(w:getText() == 'a b' and w:getMarkupSource() == 'a {#ff0000:b}' and w:isTextMarkup())
w:setTextMarkup(false)
assert(w:getText() == 'a {#ff0000:b}')

w:destroy()

-- g_shaders from a script, on an offscreen GL context: a shader made from code and given to an item
-- changes how the item is drawn; a shader that does not build is reported, and the item is drawn as
-- if it had none.

local function near(pixel, r, g, b)
  return math.abs(pixel[1] - r) <= 1 and math.abs(pixel[2] - g) <= 1 and math.abs(pixel[3] - b) <= 1
end

local function loggedSince(mark, text)
  for i = mark, test.logSize() - 1 do
    if string.find(test.logLine(i), text, 1, true) then return true end
  end
  return false
end

assert(g_shaders.getShader("never") == nil)
assert(g_shaders.getDefaultItemShader() ~= nil and g_shaders.getDefaultMapShader() ~= nil)
assert(g_shaders.getShader("Item") ~= nil and g_shaders.getShader("Map") ~= nil)

local stone = Item.create(100)
assert(near(test.drawnColor(stone), 220, 20, 30), "a red stone")
assert(g_things.getThingType(100, 0):getExactSize(0, 0, 0, 0, 0, 0) == 32, "measured from its picture")

local green = g_shaders.createFragmentShaderFromCode("green", "void main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }")
assert(green ~= nil and green:getClassName() == "PainterShaderProgram")
stone:setShader("green")
assert(near(test.drawnColor(stone), 0, 255, 0), "drawn through its shader")

local mark = test.logSize()
assert(g_shaders.createFragmentShaderFromCode("broken", "void main() { gl_FragColor = nothing; }") == nil)
assert(loggedSince(mark, "unable to load fragment shader 'broken'"))
assert(g_shaders.getShader("broken") ~= nil, "the unbuilt program stays filed under its name")
stone:setShader("broken")
assert(near(test.drawnColor(stone), 220, 20, 30), "drawn with the default program")

mark = test.logSize()
assert(g_shaders.createItemShader("gone", "/shaders/gone") == nil)
assert(loggedSince(mark, "unable to load fragment shader 'gone' from source file '/shaders/gone.frag'"))

local blank = g_shaders.createShader("blank")
assert(blank ~= nil and g_shaders.getShader("blank") ~= nil)

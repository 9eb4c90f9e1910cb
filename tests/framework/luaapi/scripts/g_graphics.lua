-- g_graphics on an offscreen 320x200 device with two draw calls counted so far this frame, and the
-- shader classes with one PainterShaderProgram in the global `shader`.

local size = g_graphics.getViewportSize()
assert(size.width == 320 and size.height == 200)
assert(g_graphics.getRenderer():find('llvmpipe', 1, true), g_graphics.getRenderer())
assert(g_graphics.getVersion():find('OpenGL ES', 1, true))
assert(type(g_graphics.getVendor()) == 'string')

assert(g_graphics.getDrawCalls() == 2)
assert(g_graphics.getAverageDrawCalls() == 0)
for _, name in ipairs({'getTextureBinds', 'getVboUploads', 'getBatches', 'getQuads'}) do
    assert(g_graphics[name]() == 0, name)
end

-- Methods come from PainterShaderProgram, then LuaObject.
assert(shader:getClassName() == 'PainterShaderProgram')
for i = 1, 4 do shader:addMultiTexture('/noise') end
local ok, err = pcall(shader.addMultiTexture)
assert(not ok, 'a missing self is reported by the binding layer')

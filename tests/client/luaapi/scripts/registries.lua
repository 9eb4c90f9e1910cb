-- The game's registries from a script: name aliases, item counts, appearance times and the shader
-- records (compiled on an offscreen GL context).

assert(g_game.getNameAlias("ann") == "", "no alias reads as an empty string")
g_game.addNameAlias("bob", "B")
g_game.addNameAlias("ann", "A")
local aliases = g_game.getNameAliases()
assert(#aliases == 2 and aliases[1][1] == "ann" and aliases[1][2] == "A" and aliases[2][1] == "bob")
assert(g_game.hasNameAlias("ann"))
g_game.removeNameAlias("ann")
assert(not g_game.hasNameAlias("ann") and g_game.hasNameAlias("bob"))
g_game.clearNameAliases()
assert(#g_game.getNameAliases() == 0)

local counts = {}
function g_game.onItemCount(id, count) table.insert(counts, id .. "=" .. count) end
assert(g_game.getItemCount(7) == 0)
g_game.setItemCount(7, 5000000000)
assert(g_game.getItemCount(7) == 5000000000, "64-bit counts are not wrapped")
g_game.setItemCount(7, nil)
assert(g_game.getItemCount(7) == 0)
local ok = pcall(g_game.setItemCount, 7, "abc")
assert(not ok and g_game.getItemCount(7) == 0)
assert(#counts == 2 and counts[1] == "7=5000000000" and counts[2] == "7=0")

assert(g_game.getCreatureAppearanceTime(5) == 0)
g_game.registerCreatureAppearanceTime(5)
assert(type(g_game.getCreatureAppearanceTime(5)) == "number")

local vertex = [[
attribute highp vec2 a_Vertex;
uniform highp mat3 u_ProjectionMatrix;
void main() { gl_Position = vec4(u_ProjectionMatrix * vec3(a_Vertex, 1.0), 1.0); }
]]
local fragment = "void main() { gl_FragColor = vec4(1.0); }"

assert(g_game.getOutfitEffect(1) == false and g_game.getFootprint(1) == false and g_game.getTitleShader(1) == false)
assert(#g_game.getOutfitEffectList() == 0 and g_game.getTitleShaderProgram("gold") == nil)
g_game.addOutfitEffect(4, "glow", true, vertex, fragment, "")
g_game.addOutfitEffect(1, "aura", false, vertex, fragment, "")
g_game.addFootprint(2, "sand", vertex, fragment, "")
g_game.addTitleShader(3, "gold", false, vertex, fragment, "")
assert(g_game.getOutfitEffect(4) == true and g_game.getFootprint(2) == true and g_game.getTitleShader(3) == true)
local effects = g_game.getOutfitEffectList()
assert(#effects == 2 and effects[1][1] == 1 and effects[1][2] == "aura" and effects[2][1] == 4)
assert(g_game.getFootprintList()[1][2] == "sand" and g_game.getTitleShaderList()[1][1] == 3)
local program = g_game.getTitleShaderProgram("GOLD")
assert(program and program:getClassName() == "PainterShaderProgram")
assert(g_game.getTitleShaderProgram("GOLDEN") == nil)
g_game.removeTitleShader(3)
assert(g_game.getTitleShader(3) == false)

-- g_configs and Config.

assert(g_configs.getSettings() ~= nil)
assert(g_configs.get('/test.qvml') == nil)
assert(g_configs.load('/missing.qvml') == nil)
assert(g_configs.isValid('/missing.qvml') == false)

local config = g_configs.create('/test.qvml')
assert(config and config:getClassName() == 'Config')
assert(config:getFileName() == '/test.qvml')
assert(g_configs.get('/test.qvml') == config)

-- Values.
config:setValue('name', 'value')
assert(config:getValue('name') == 'value' and config:exists('name'))
config:remove('name')
assert(not config:exists('name') and config:getValue('name') == '')

-- Lists: the argument must be a table.
config:setList('list', { 'a', 'b' })
local list = config:getList('list')
assert(#list == 2 and list[1] == 'a' and list[2] == 'b')
assert(not pcall(config.setList, config, 'other', nil))
assert(not pcall(config.setList, config, 'other', 'a'))
assert(not config:exists('other'))

-- Nodes: tables in, tables out.
assert(config:getNode('node') == nil)
config:setNode('node', { width = 10, inner = { x = 1 } })
local node = config:getNode('node')
assert(node.width == 10 and node.inner.x == 1)
config:mergeNode('node', { height = 5 })
node = config:getNode('node')
assert(node.width == 10 and node.height == 5)
assert(not pcall(config.setNode, config, 'node', 'text'))
assert(not pcall(config.mergeNode, config, 'node', nil))

-- Saving, unloading and loading again.
assert(config:save())
assert(g_configs.isValid('/test.qvml'))
assert(g_configs.unload('/test.qvml') == true)
assert(g_configs.get('/test.qvml') == nil)
assert(g_configs.unload('/test.qvml') == false)
local loaded = g_configs.load('/test.qvml')
assert(loaded and loaded:getList('list')[2] == 'b' and loaded:getNode('node').height == 5)

-- Settings.
assert(g_resources.writeFileContents('/settings.qvml', 'volume: 5\n'))
local settings = g_configs.loadSettings('/settings.qvml')
assert(settings and settings == g_configs.getSettings() and settings:getValue('volume') == '5')

-- Scripts may keep their own fields on a config, and methods need a config.
loaded.note = 'kept'
assert(g_configs.get('/test.qvml').note == 'kept')
local ok, message = pcall(Config.getValue, nil, 'name')
assert(not ok and message:find('failed to call a member function because the passed object is nil', 1, true))
ok, message = pcall(Config.getValue, g_modules.getModule('alpha'), 'name')
assert(not ok and message:find('passed object is nil', 1, true))
assert(not pcall(loaded.getFileName))

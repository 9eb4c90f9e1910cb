-- g_modules and Module, over a modules pack of two: alpha (sandboxed, automatic, priority 5) and
-- beta (not reloadable).

events = {}
local function has(event)
  for _, seen in ipairs(events) do
    if seen == event then return true end
  end
  return false
end

assert(#g_modules.getModules() == 2)
assert(g_modules.getModule('nothing') == nil)
local alpha, beta = g_modules.getModule('alpha'), g_modules.getModule('beta')
assert(alpha:getClassName() == 'Module' and alpha:getName() == 'alpha')
assert(alpha:isAutoLoad() and alpha:getAutoLoadPriority() == 5 and alpha:isSandboxed())
assert(not beta:isAutoLoad() and not beta:isSandboxed())
assert(Module.isReloadable == nil and type(Module.isReloadble) == 'function')
assert(alpha:isReloadble() and not beta:isReloadble())
assert(not alpha:isLoaded())

-- Automatic loading by priority, then by name.
g_modules.autoLoadModules(4)
assert(not alpha:isLoaded())
g_modules.autoLoadModules(5)
assert(alpha:isLoaded() and has('load alpha'))
assert(type(alpha:getLoadTime()) == 'number' and alpha:getLoadTime() >= 0)
g_modules.ensureModuleLoaded('beta')
assert(beta:isLoaded() and has('load beta'))
assert(g_modules.getModules()[1] == beta)

-- The sandbox: the same table each time, holding the module's globals and reading the others.
local sandbox = alpha:getSandbox()
assert(rawequal(sandbox, alpha:getSandbox()))
assert(sandbox.secret == 42 and secret == nil)
assert(sandbox.print == print)

-- Reloading and unloading.
assert(alpha:canReload() and alpha:canUnload())
events = {}
assert(alpha:reload())
assert(events[1] == 'unload alpha' and events[2] == 'load alpha')
events = {}
g_modules.reloadModules()
assert(has('load alpha') and not has('load beta'))
alpha:unload()
assert(not alpha:isLoaded())
assert(alpha:load() and alpha:isLoaded())
g_modules.unloadModules()
assert(not alpha:isLoaded() and not beta:isLoaded() and has('unload beta'))

-- Discovery again finds the same modules.
assert(g_modules.discoverModule('/modules/alpha/alpha.qvmod') == alpha)
local before = #test.log()
assert(g_modules.discoverModule('/modules/nothing.qvmod') == nil)
assert(#test.log() == before + 1)
g_modules.discoverModules()
assert(#g_modules.getModules() == 2)

-- Methods need a module.
local ok, message = pcall(Module.getSandbox, nil)
assert(not ok and message:find('passed object is nil', 1, true), message)
assert(not pcall(alpha.getName))
assert(not pcall(Module.load, g_configs.getSettings()))

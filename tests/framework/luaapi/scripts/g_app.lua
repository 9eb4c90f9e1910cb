-- g_app: both groups of the application's functions.

-- Facts of this build.
assert(g_app.getBuildType() == 'Release')
assert(g_app.getBuildArch() == 'x64')
assert(g_app.getOs() == 'linux')
assert(g_app.getOsType() == 1)
assert(g_app.isx64() == true)
assert(g_app.isDeveloperMode() == false)
assert(g_app.usesDevRecordingKey() == false)
assert(g_app.isReplayPage() == false)
assert(select('#', g_app.showReplayPage()) == 0)
assert(g_app.getBuildCompiler():match('^gcc %d') or g_app.getBuildCompiler():match('^clang %d'))
assert(g_app.getBuildDate():match('^%a%a%a [ %d]%d %d%d%d%d$'), g_app.getBuildDate())

-- Names; a colon call passes the table as the first argument.
g_app.setName('Velmora Test')
g_app.setCompactName('veltest')
g_app.setVersion('1.2.3')
assert(g_app.getName() == 'Velmora Test' and g_app.getCompactName() == 'veltest')
assert(g_app:getVersion() == '1.2.3')
g_app:setName('ignored')
assert(g_app.getName() == '')

-- Run state and start-up.
assert(g_app.isRunning() == false and g_app.isStopping() == false)
assert(g_app.isDesktop() == not g_app.isMobile())
assert(type(g_app.getStartupOptions()) == 'string')
assert(type(g_app.getStartupArgs()) == 'table')
assert(type(g_app.getRelaunchTarget()) == 'string')
g_app.setRelaunchArgs({ '--one', '--two' })
assert(not pcall(g_app.setRelaunchArgs, nil))
g_app.setRelaunchOnExit(false)
g_app.setDiscordPresence('details', 'state')
g_app.clearDiscordPresence()

local exited = false
g_app.onExit = function() exited = true end
g_app.exit()
assert(exited and g_app.isStopping())

-- The graphical application's group.
g_app.setForegroundPaneMaxFps(30)
g_app.setBackgroundPaneMaxFps(20)
assert(g_app.getForegroundPaneMaxFps() == 30 and g_app.getBackgroundPaneMaxFps() == 20)
g_app.setForegroundCachingEnabled(true)
assert(g_app.isOnInputEvent() == false)
assert(g_app.getForegroundPaneFps() >= 0 and g_app.getBackgroundPaneFps() >= 0)
assert(type(g_app.getBackgroundPaneFrameDelay()) == 'number')
g_app.doScreenshot()
g_app.doScreenshot('')

Client = {}

Client.title = 'Velmora sample'

function Client.init()
  g_window.setTitle(Client.title)
  g_window.resize({width = 800, height = 600})
  -- The world pane, and with it the whole loop, at most 60 times a second: an idle client then sleeps
  -- between frames whatever the display does.
  g_app.setBackgroundPaneMaxFps(60)
  g_logger.info(string.format('Sample: %s, %s build for %s on %s', g_app.getName(), g_app.getBuildType(),
                              g_app.getBuildArch(), g_app.getOs()))
  g_logger.info(string.format('Sample: drawing with %s (%s, %s)', g_graphics.getRenderer(), g_graphics.getVendor(),
                              g_graphics.getVersion()))
  g_fonts.importFont('/ui/sample')
  -- Creatures' names and the words said over the map are drawn in the font of this name, ringed in black
  -- so that they read on any ground.
  g_fonts.importFont('/ui/map-text')
  g_fonts.setDefaultFont('sample')
  connect(g_app, 'onClose', Client.onClose)
  Login.show()
end

function Client.terminate()
  disconnect(g_app, 'onClose', Client.onClose)
  Login.hide()
end

-- The player ends the game: Ctrl+L logs out, closing the window forces it. The game's end is then no news
-- for the login window.
function Client.logout(force)
  if not g_game.isOnline() then
    return
  end
  Client.loggingOut = true
  if force then
    g_game.forceLogout()
  else
    g_game.safeLogout()
  end
end

-- The window's close button (and SIGINT or SIGTERM) ends the program. A real client would ask first
-- while a game is running; returning true tells the engine that the close was handled.
function Client.onClose()
  g_logger.info('Sample: the window was closed, goodbye')
  Client.logout(true)
  g_app.exit()
  return true
end

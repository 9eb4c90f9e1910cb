GameInterface = {}

function GameInterface.init()
  connect(g_app, 'onRun', GameInterface.onRun)
  connect(g_game, 'onGameStart', GameInterface.onGameStart)
  connect(g_game, 'onMapKnown', GameInterface.onMapKnown)
  connect(g_game, 'onLoginError', GameInterface.onLoginError)
  connect(g_game, 'onGameEnd', GameInterface.onGameEnd)
end

function GameInterface.terminate()
  disconnect(g_app, 'onRun', GameInterface.onRun)
  disconnect(g_game, 'onGameStart', GameInterface.onGameStart)
  disconnect(g_game, 'onMapKnown', GameInterface.onMapKnown)
  disconnect(g_game, 'onLoginError', GameInterface.onLoginError)
  disconnect(g_game, 'onGameEnd', GameInterface.onGameEnd)
end

function GameInterface.onRun()
  g_window.show()
  local size = g_window.getSize()
  g_logger.info(string.format('Sample: the window "%s" is shown, %dx%d', Client.title, size.width, size.height))

  local host, port = SampleWorld.address()
  if host then
    g_logger.info(string.format('Sample: logging in to %s:%d', host, port))
    -- The sample's world takes any account; a real client asks the player for one.
    g_game.loginWorld('sample', 'sample', SampleWorld.name, host, port, SampleWorld.character)
  end
end

function GameInterface.onGameStart()
  local player = g_game.getLocalPlayer()
  g_logger.info(string.format('Sample: in the world "%s" as %s', g_game.getWorldName(), player:getName()))
end

-- The first map description places the player.
function GameInterface.onMapKnown()
  local player = g_game.getLocalPlayer()
  g_logger.info(string.format('Sample: %s stands at %s', player:getName(),
                              SampleWorld.describePosition(player:getPosition())))
end

function GameInterface.onLoginError(message)
  g_logger.info('Sample: the login failed: ' .. message)
end

function GameInterface.onGameEnd()
  g_logger.info('Sample: left the world')
end

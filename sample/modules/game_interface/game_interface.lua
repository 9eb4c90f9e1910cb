-- The game's events and the screens they switch between: the login window until the world places the
-- player, the game screen while it plays, and the login window again once the game ends, saying why
-- when the player did not log out.
GameInterface = {}

function GameInterface.init()
  connect(g_app, 'onRun', GameInterface.onRun)
  connect(g_game, 'onGameStart', GameInterface.onGameStart)
  connect(g_game, 'onMapKnown', GameInterface.onMapKnown)
  connect(g_game, 'onLoginError', GameInterface.onLoginError)
  connect(g_game, 'onConnectionError', GameInterface.onConnectionError)
  connect(g_game, 'onGameEnd', GameInterface.onGameEnd)
  Console.init()
  Containers.init()
end

function GameInterface.terminate()
  Containers.terminate()
  Console.terminate()
  GameScreen.hide()
  disconnect(g_app, 'onRun', GameInterface.onRun)
  disconnect(g_game, 'onGameStart', GameInterface.onGameStart)
  disconnect(g_game, 'onMapKnown', GameInterface.onMapKnown)
  disconnect(g_game, 'onLoginError', GameInterface.onLoginError)
  disconnect(g_game, 'onConnectionError', GameInterface.onConnectionError)
  disconnect(g_game, 'onGameEnd', GameInterface.onGameEnd)
end

function GameInterface.onRun()
  g_window.show()
  g_logger.info(string.format('Sample: the window "%s" is shown', Client.title))
end

function GameInterface.onGameStart()
  local player = g_game.getLocalPlayer()
  g_logger.info(string.format('Sample: in the world "%s" as %s', g_game.getWorldName(), player:getName()))
end

-- The first map description places the player: the game screen replaces the login window.
function GameInterface.onMapKnown()
  local player = g_game.getLocalPlayer()
  g_logger.info(string.format('Sample: %s stands at %s', player:getName(),
                              SampleWorld.describePosition(player:getPosition())))
  Login.hide()
  GameScreen.show(player)
end

-- A refused login ends the connection, so that the login window can try again at once.
function GameInterface.onLoginError(message)
  g_logger.info('Sample: the login failed: ' .. message)
  g_game.cancelLogin()
  Login.showProblem(message)
end

-- Before the game, the world could not be reached; during it, the game ends right after this.
function GameInterface.onConnectionError(message, code)
  g_logger.info(string.format('Sample: the connection failed: %s (%d)', message, code))
  if g_game.isOnline() then
    GameInterface.connectionError = message
  else
    Login.showProblem('Could not connect: ' .. message)
  end
end

function GameInterface.onGameEnd()
  GameScreen.hide()
  g_logger.info('Sample: left the world')
  local problem
  if GameInterface.connectionError then
    problem = 'Connection lost: ' .. GameInterface.connectionError
  elseif not Client.loggingOut then
    problem = Login.closedByWorld
  end
  Client.loggingOut = false
  GameInterface.connectionError = nil
  Login.show(problem)
end

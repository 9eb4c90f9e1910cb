-- The login window: an account, a password that shows as stars, the world's address (filled in from
-- "--world HOST:PORT" on the command line) and a button. Enter in any field logs in too; Tab and
-- Shift+Tab move between the three fields (the text edits do that themselves, and nothing else in the
-- window takes the focus). The line above the button says why the last login failed or the last game
-- ended, and "Logging in..." while the client waits for the world.
Login = {}

-- What the window says when the world ends the connection unasked, before or during a game.
Login.closedByWorld = 'The world closed the connection.'

local waitingColor, problemColor = '#dddddd', '#ff8080'
local waitingText = 'Logging in...'

-- The game tells of a refused login and of a connection error, but not of a world that closes the
-- connection before the game starts: while the window says it waits, it looks whether the client still
-- does.
local function stopWatching()
  if Login.watch then
    Login.watch:cancel()
    Login.watch = nil
  end
end

local function watchLogin()
  if g_game.isLogging() then
    return
  end
  stopWatching()
  if not g_game.isOnline() then
    Login.showProblem(Login.closedByWorld)
  end
end

local function showStatus(text, color)
  if not Login.window then
    return
  end
  local status = Login.window:getChildById('loginStatus')
  status:setColor(color)
  status:setText(text)
  if text ~= '' then
    g_logger.info(string.format('Sample: the login window shows "%s"', text))
  end
end

-- `problem`, when given, is why the player is back at the login window.
function Login.show(problem)
  if Login.window then
    return
  end
  local window = g_ui.displayUI('login_window.qvui')
  Login.window = window
  local world = window:getChildById('worldEdit')
  local host, port = SampleWorld.address()
  world:setText(host and string.format('%s:%d', host, port) or SampleWorld.defaultAddress)
  window:getChildById('loginButton').onClick = Login.submit
  window.onKeyDown = function(_, keyCode)
    if keyCode == Keys.Enter then
      Login.submit()
      return true
    end
    return false
  end
  window:focus()
  window:getChildById('accountEdit'):focus()
  g_logger.info('Sample: the login window is shown')
  if problem then
    Login.showProblem(problem)
  end
end

function Login.hide()
  stopWatching()
  if Login.window then
    Login.window:destroy()
    Login.window = nil
  end
end

-- Why a login failed: what the world or the connection said. The client no longer waits.
function Login.showProblem(text)
  stopWatching()
  showStatus(text, problemColor)
end

-- Reads the fields and asks the game to log in; the game screen takes over once the world answers.
function Login.submit()
  local window = Login.window
  if not window or g_game.isOnline() or g_game.isLogging() then
    return
  end
  local account = window:getChildById('accountEdit'):getText()
  local password = window:getChildById('passwordEdit'):getText()
  local host, port = window:getChildById('worldEdit'):getText():match('^%s*([%w%.%-]+):(%d+)%s*$')
  if account == '' or password == '' then
    Login.showProblem('Type an account and a password.')
    return
  end
  if not host then
    Login.showProblem('The world is HOST:PORT.')
    return
  end
  -- The password goes to the game alone, never to the log.
  g_logger.info(string.format('Sample: logging in to %s:%s as %s', host, port, account))
  g_game.loginWorld(account, password, SampleWorld.name, host, tonumber(port), SampleWorld.character)
  -- A login that ended inside the call has told why already.
  if g_game.isLogging() then
    showStatus(waitingText, waitingColor)
    Login.watch = g_dispatcher.cycleEvent(watchLogin, 100)
  end
end

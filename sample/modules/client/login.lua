-- The login window: an account, a password that shows as stars, the world's address (filled in from
-- "--world HOST:PORT" on the command line) and a button. Enter in any field logs in too; Tab moves on
-- (the text edits do that themselves).
Login = {}

function Login.show()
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
  window:getChildById('accountEdit'):focus()
  g_logger.info('Sample: the login window is shown')
end

function Login.hide()
  if Login.window then
    Login.window:destroy()
    Login.window = nil
  end
end

function Login.setStatus(text)
  if Login.window then
    Login.window:getChildById('loginStatus'):setText(text)
  end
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
    Login.setStatus('Type an account and a password.')
    return
  end
  if not host then
    Login.setStatus('The world is HOST:PORT.')
    return
  end
  Login.setStatus('Logging in...')
  -- The password goes to the game alone, never to the log.
  g_logger.info(string.format('Sample: logging in to %s:%s as %s', host, port, account))
  g_game.loginWorld(account, password, SampleWorld.name, host, tonumber(port), SampleWorld.character)
end

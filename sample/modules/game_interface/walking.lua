-- How the player moves: the arrow keys and the keypad walk a step, a left click on the map walks to that
-- square along a path the client finds, a right click uses (or opens) the top thing of a square, L
-- switches the lights and Ctrl+L logs out.
Walking = {}

local stepKeys = {
  [Keys.Up] = Directions.North,
  [Keys.Right] = Directions.East,
  [Keys.Down] = Directions.South,
  [Keys.Left] = Directions.West,
  [Keys.Numpad8] = Directions.North,
  [Keys.Numpad6] = Directions.East,
  [Keys.Numpad2] = Directions.South,
  [Keys.Numpad4] = Directions.West,
  [Keys.Numpad9] = Directions.NorthEast,
  [Keys.Numpad3] = Directions.SouthEast,
  [Keys.Numpad1] = Directions.SouthWest,
  [Keys.Numpad7] = Directions.NorthWest,
}

local MouseLeftButton, MouseRightButton = 1, 2

function Walking.attach(map, player)
  player.onWalkFinish = function(walker)
    g_logger.info(string.format('Sample: %s walked to %s', walker:getName(),
                                SampleWorld.describePosition(walker:getPosition())))
  end
  player.onAutoWalkFail = function(_, status)
    g_logger.info('Sample: no way there (' .. tostring(status) .. ')')
  end
  -- The root hears the keys that no focused widget took, such as the arrows while the talk line is
  -- empty of focus.
  g_ui.getRootWidget().onKeyDown = function(_, keyCode, modifiers)
    return Walking.onKeyDown(map, keyCode, modifiers)
  end
  map.onMousePress = function(self, mousePos, button)
    return Walking.onMapPress(self, player, mousePos, button)
  end
end

function Walking.detach()
  g_ui.getRootWidget().onKeyDown = nil
  local player = g_game.getLocalPlayer()
  if player then
    player.onWalkFinish = nil
    player.onAutoWalkFail = nil
  end
end

function Walking.onKeyDown(map, keyCode, modifiers)
  if keyCode == Keys.L and modifiers == KeyModifiers.Ctrl then
    g_logger.info('Sample: logging out')
    Client.logout(false)
    return true
  end
  if modifiers ~= KeyModifiers.None then
    return false
  end
  -- Letters belong to the talk line while it has the focus.
  if keyCode == Keys.L and not Console.isTyping() then
    map:setDrawLights(not map:isDrawingLights())
    g_logger.info('Sample: lights ' .. (map:isDrawingLights() and 'on' or 'off'))
    return true
  end
  local direction = stepKeys[keyCode]
  if not direction then
    return false
  end
  g_game.walk(direction, false)
  return true
end

function Walking.onMapPress(map, player, mousePos, button)
  local position = map:getPosition(mousePos)
  local tile = map:getTile(mousePos)
  g_logger.info(string.format('Sample: the map shows %s under (%d, %d)%s', SampleWorld.describePosition(position),
                              mousePos.x, mousePos.y, tile and ', a tile to click' or ''))
  if not tile then
    return true
  end
  if button == MouseRightButton then
    local thing = tile:getTopUseThing()
    if thing and thing:isContainer() then
      g_game.open(thing, nil)
    elseif thing then
      g_game.use(thing)
    end
  elseif button == MouseLeftButton then
    player:autoWalk(position, false, false)
  end
  return true
end

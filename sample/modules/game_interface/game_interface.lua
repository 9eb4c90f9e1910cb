GameInterface = {}

function GameInterface.init()
  connect(g_app, 'onRun', GameInterface.onRun)
  connect(g_game, 'onGameStart', GameInterface.onGameStart)
  connect(g_game, 'onMapKnown', GameInterface.onMapKnown)
  connect(g_game, 'onLoginError', GameInterface.onLoginError)
  connect(g_game, 'onGameEnd', GameInterface.onGameEnd)
end

function GameInterface.terminate()
  GameInterface.hideGameWidgets()
  GameInterface.hideMap()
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

-- The first map description places the player, and the map follows it from then on.
function GameInterface.onMapKnown()
  local player = g_game.getLocalPlayer()
  GameInterface.showMap(player)
  g_logger.info(string.format('Sample: %s stands at %s', player:getName(),
                              SampleWorld.describePosition(player:getPosition())))
  GameInterface.showGameWidgets(player)
end

-- The minimap around the player, the item the player holds in the left hand, and the player itself.
function GameInterface.showGameWidgets(player)
  GameInterface.hideGameWidgets()
  local widgets = g_ui.displayUI('game_widgets.qvui')
  GameInterface.widgets = widgets
  widgets:getChildById('minimap'):setCameraPosition(player:getPosition())
  widgets:getChildById('playerCreature'):setCreature(player)
  local item = widgets:getChildById('inventoryItem')
  player.onInventoryChange = function(_, slot, newItem)
    if slot == SampleWorld.shownSlot then
      item:setItem(newItem)
    end
  end
  player.onPositionChange = function(_, position)
    if position then
      widgets:getChildById('minimap'):setCameraPosition(position)
    end
  end
  item.onItemChange = function(_, _, newItem)
    if newItem then
      g_logger.info(string.format('Sample: slot %d holds %d of item %d', SampleWorld.shownSlot, newItem:getCount(),
                                  newItem:getId()))
    end
  end
  item:setItem(player:getInventoryItem(SampleWorld.shownSlot))
  g_logger.info('Sample: the minimap, the held item and the player are shown')
end

function GameInterface.hideGameWidgets()
  if GameInterface.widgets then
    GameInterface.widgets:destroy()
    GameInterface.widgets = nil
  end
end

-- The world around the player, 15 by 11 squares at 32 pixels each; a click names the square under it.
function GameInterface.showMap(player)
  if GameInterface.map then
    return
  end
  local map = UIMap.create()
  g_ui.getRootWidget():addChild(map)
  map:setRect({x = 110, y = 120, width = 482, height = 354})
  map:followCreature(player)
  player.onWalkFinish = function(walker)
    g_logger.info(string.format('Sample: %s walked to %s', walker:getName(),
                                SampleWorld.describePosition(walker:getPosition())))
  end
  -- The arrow keys walk (the key codes of Up, Down, Left and Right, to North, South, West and East);
  -- L switches the lights.
  g_ui.getRootWidget().onKeyDown = function(self, keyCode, modifiers)
    if keyCode == 76 then
      map:setDrawLights(not map:isDrawingLights())
      g_logger.info('Sample: lights ' .. (map:isDrawingLights() and 'on' or 'off'))
      return true
    end
    local direction = ({[14] = 0, [15] = 2, [16] = 3, [17] = 1})[keyCode]
    if not direction then
      return false
    end
    g_game.walk(direction, false)
    return true
  end
  map.onMousePress = function(self, mousePos, button)
    local tile = self:getTile(mousePos)
    g_logger.info(string.format('Sample: the map shows %s under (%d, %d)%s',
                                SampleWorld.describePosition(self:getPosition(mousePos)), mousePos.x, mousePos.y,
                                tile and ', a tile to click' or ''))
    return true
  end
  GameInterface.map = map
end

function GameInterface.hideMap()
  g_ui.getRootWidget().onKeyDown = nil
  if GameInterface.map then
    GameInterface.map:destroy()
    GameInterface.map = nil
  end
end

function GameInterface.onLoginError(message)
  g_logger.info('Sample: the login failed: ' .. message)
end

function GameInterface.onGameEnd()
  GameInterface.hideMap()
  GameInterface.hideGameWidgets()
  g_logger.info('Sample: left the world')
end

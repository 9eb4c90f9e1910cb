-- The game screen: the map following the player, 15 by 11 squares, with the player's portrait, name,
-- health and mana, the minimap around it, its inventory, the container window and the console around
-- the map. The screen follows the window's size (game_screen.qvui): a larger window shows the same
-- squares larger, and a wider console.
GameScreen = {}

function GameScreen.show(player)
  if GameScreen.widget then
    return
  end
  local screen = g_ui.displayUI('game_screen.qvui')
  GameScreen.widget = screen

  local map = screen:getChildById('map')
  map:followCreature(player)
  GameScreen.map = map
  local console = screen:getChildById('console')
  map.onGeometryChange = function()
    g_logger.info(string.format('Sample: the game screen is %dx%d: the map %dx%d, the console %d wide',
                                screen:getWidth(), screen:getHeight(), map:getWidth(), map:getHeight(),
                                console:getWidth()))
  end

  screen:getChildById('playerCreature'):setCreature(player)
  screen:getChildById('playerName'):setText(player:getName())
  GameScreen.showInventory(player)
  GameScreen.followStatistics(player)
  Walking.attach(map, player)
  Console.attach(console, screen:getChildById('talkLine'))
  Containers.attach(screen:getChildById('containerWindow'))
  -- The keys walk until the talk line is clicked.
  map:focus()
  g_logger.info('Sample: the game screen is shown')
end

function GameScreen.hide()
  if not GameScreen.widget then
    return
  end
  local player = g_game.getLocalPlayer()
  if player then
    player.onInventoryChange = nil
    player.onPositionChange = nil
    player.onHealthChange = nil
    player.onManaChange = nil
  end
  Containers.detach()
  Console.detach()
  Walking.detach()
  GameScreen.widget:destroy()
  GameScreen.widget = nil
  GameScreen.map = nil
end

-- One UIItem per inventory slot, from the head down; the slots follow what the server puts there.
function GameScreen.showInventory(player)
  local column = GameScreen.widget:getChildById('inventory')
  local slots = {}
  for slot = SampleWorld.firstSlot, SampleWorld.lastSlot do
    local widget = g_ui.createWidget('SampleSlot', column)
    widget:setId('slot' .. slot)
    slots[slot] = widget
  end
  slots[SampleWorld.shownSlot].onItemChange = function(_, _, item)
    if item then
      g_logger.info(string.format('Sample: slot %d holds %d of item %d', SampleWorld.shownSlot, item:getCount(),
                                  item:getId()))
    end
  end
  -- What the server put there before the screen was shown, then each change.
  for slot, widget in pairs(slots) do
    widget:setItem(player:getInventoryItem(slot))
  end
  player.onInventoryChange = function(_, slot, item)
    if slots[slot] then
      slots[slot]:setItem(item)
    end
  end
end

-- A bar's fill is as wide as the value's share of its maximum.
local function setBar(bar, value, maximum)
  local fill = bar:getChildById('fill')
  local share = maximum > 0 and math.max(0, math.min(1, value / maximum)) or 0
  fill:setWidth(math.floor((bar:getWidth() - 2) * share))
end

function GameScreen.followStatistics(player)
  local screen = GameScreen.widget
  local minimap = screen:getChildById('minimap')
  local health, mana = screen:getChildById('healthBar'), screen:getChildById('manaBar')
  setBar(health, player:getHealth(), player:getMaxHealth())
  setBar(mana, player:getMana(), player:getMaxMana())
  minimap:setCameraPosition(player:getPosition())
  player.onHealthChange = function(_, value, maximum)
    setBar(health, value, maximum)
  end
  player.onManaChange = function(_, value, maximum)
    setBar(mana, value, maximum)
  end
  player.onPositionChange = function(_, position)
    if position then
      minimap:setCameraPosition(position)
    end
  end
end

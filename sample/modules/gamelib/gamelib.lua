-- The thing types of the sample's Velmora.dat, by id (tools/sample/README.md lists them). Items start at
-- 100; creatures, effects and missiles at 1.
SampleThings = {
  Grass = 100,
  StoneFloor = 101,
  Water = 102,
  Sand = 103,
  StoneWall = 108,
  Chest = 109,
  GoldCoins = 110,
  Torch = 111,
  Apple = 112,
  Adventurer = 1,
  Slime = 2,
  Spark = 1,
  Bolt = 1,
}

-- The world that "--world HOST:PORT" on the command line names (scripts/run --world starts the
-- project's test server and passes it), and the character the sample logs in with there.
SampleWorld = {
  name = 'Sample',
  character = 'Sample Knight',
  -- The inventory slot whose item the sample logs: the left hand.
  shownSlot = 5,
  -- The inventory slots the game screen shows, from the head down.
  firstSlot = 1,
  lastSlot = 10,
  -- The login window's world when the command line names none: the test server's default port.
  defaultAddress = '127.0.0.1:7172',
}

-- The engine's key codes that the sample's screens answer to.
Keys = {
  Escape = 1,
  Tab = 2,
  Enter = 5,
  Up = 14,
  Down = 15,
  Left = 16,
  Right = 17,
  L = 76,
  Numpad1 = 142,
  Numpad2 = 143,
  Numpad3 = 144,
  Numpad4 = 145,
  Numpad6 = 147,
  Numpad7 = 148,
  Numpad8 = 149,
  Numpad9 = 150,
}

-- Keyboard modifiers as the engine passes them to onKeyDown.
KeyModifiers = {
  None = 0,
  Ctrl = 1,
  Alt = 2,
  Shift = 4,
}

-- The talk modes that the sample tells apart, as onTalk passes them.
MessageModes = {
  Say = 1,
  Whisper = 2,
  Yell = 3,
}

-- The game's directions, as g_game.walk takes them.
Directions = {
  North = 0,
  East = 1,
  South = 2,
  West = 3,
  NorthEast = 4,
  SouthEast = 5,
  SouthWest = 6,
  NorthWest = 7,
}

-- The host and port of the world named on the command line, or nil when the command line names none.
function SampleWorld.address()
  local host, port = g_app.getStartupOptions():match('%-%-world%s+([%w%.%-]+):(%d+)')
  if host then
    return host, tonumber(port)
  end
end

-- A position as the log shows it.
function SampleWorld.describePosition(position)
  if not position then
    return 'nowhere yet'
  end
  return string.format('(%d, %d, %d)', position.x, position.y, position.z)
end

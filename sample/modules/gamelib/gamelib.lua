-- The thing types of the sample's Velmora.dat, by id. Items start at 100; creatures, effects and
-- missiles at 1.
SampleThings = {
  Grass = 100,
  Cobblestone = 101,
  Apple = 102,
  Creature = 1,
  Spark = 1,
  Bolt = 1,
}

-- The world that "--world HOST:PORT" on the command line names (scripts/run --world starts the
-- project's test server and passes it), and the character the sample logs in with there.
SampleWorld = {
  name = 'Sample',
  character = 'Sample Knight',
  -- The inventory slot the sample shows: the left hand (slots count from 0, the head).
  shownSlot = 5,
}

-- The host and port of that world, or nil when the command line names none.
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

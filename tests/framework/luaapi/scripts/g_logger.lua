-- g_logger: levels, the log file and the script handler.

local function count(lines, part)
  local found = 0
  for _, line in ipairs(lines) do
    if line:find(part, 1, true) then found = found + 1 end
  end
  return found
end

-- Levels: Debug writes nothing, any other number writes a line, unknown ones as "Unknown".
local before = #test.log()
g_logger.debug('quiet')
g_logger.log(0, 'quiet too')
assert(#test.log() == before)
for _, case in ipairs({
  { function() g_logger.info('hello {}') end, '[Info] hello {}' },
  { function() g_logger.warning('careful') end, '[Warn] careful' },
  { function() g_logger.error('broken') end, '[Error] broken' },
  { function() g_logger.log(3, 'three') end, '[Error] three' },
  { function() g_logger.log(4, 'four') end, '[Lua Error] four' },
  { function() g_logger.log(6, 'six') end, '[Protocol] six' },
  { function() g_logger.log(7, 'seven') end, '[Unknown] seven' },
  { function() g_logger.log(-1, 'negative') end, '[Unknown] negative' },
  { function() g_logger.log(2147483647, 'huge') end, '[Unknown] huge' },
}) do
  before = #test.log()
  case[1]()
  local lines = test.logSince(before)
  assert(#lines == 1 and lines[1]:sub(-#case[2]) == case[2], lines[1])
end
local ok, message = pcall(g_logger.log, 'abc', 'text')
assert(not ok and message:find('Fw::LogLevel', 1, true), message)
assert(not pcall(g_logger.log, {}, 'text'))

-- The log file.
g_logger.setLogFile(g_resources.getWriteDir() .. 'test.log')
g_logger.info('into the file')
assert(g_resources.readFileContents('/test.log'):find('[Info] into the file', 1, true))
before = #test.log()
g_logger.setLogFile(test.tempDir() .. 'no-such-folder/test.log')
assert(count(test.logSince(before), "[Error] Unable to save log to '") == 1)

-- The handler gets level, line and time through the dispatcher.
local received = {}
local handler = function(level, line, time) received[#received + 1] = { level, line, time } end
g_logger.setOnLog(handler)
g_logger.warning('to the handler')
assert(#received == 0)
test.poll()
assert(#received == 1 and received[1][1] == 2 and received[1][2]:find('to the handler', 1, true))
assert(type(received[1][3]) == 'number' and received[1][3] > 1600000000)
received = {}
g_logger.fireOldMessages()
assert(#received == #test.log())
assert(not pcall(g_logger.setOnLog, 5))
g_logger.setOnLog(nil)
g_logger.info('nobody listens')
test.poll()
assert(#received == #test.log() - 1)

-- A handler that replays the history from inside itself is not called again while it runs.
local calls = 0
local replaying = function()
  calls = calls + 1
  g_logger.fireOldMessages()
end
g_logger.setOnLog(replaying)
g_logger.fireOldMessages()
assert(calls == #test.log())
g_logger.setOnLog(nil)

-- A failing handler is dropped after its first failure instead of being handed its own error.
calls = 0
local failing = function()
  calls = calls + 1
  error('handler failed')
end
g_logger.setOnLog(failing)
before = #test.log()
g_logger.info('first')
for _ = 1, 5 do test.poll() end
g_logger.info('second')
for _ = 1, 5 do test.poll() end
assert(calls == 1)
assert(count(test.logSince(before), '[Error] lua function callback failed: ') == 1)

-- So is a handler whose function was collected.
g_logger.setOnLog(function() calls = calls + 100 end)
collectgarbage('collect')
collectgarbage('collect')
before = #test.log()
g_logger.info('third')
for _ = 1, 5 do test.poll() end
g_logger.info('fourth')
for _ = 1, 5 do test.poll() end
local lines = test.logSince(before)
assert(calls == 1)
assert(count(lines, '[Error] lua function callback failed: ') == 1)
assert(count(lines, 'expired lua function') == 1)

-- A handler set later works again.
received = {}
g_logger.setOnLog(handler)
g_logger.info('back again')
test.poll()
assert(#received == 1)

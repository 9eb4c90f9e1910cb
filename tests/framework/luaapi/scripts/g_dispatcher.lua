-- g_dispatcher, Event and ScheduledEvent; the test polls the dispatcher and moves the clock.

-- A queued event runs once, at the next poll.
local ran = 0
local once = function() ran = ran + 1 end
local event = g_dispatcher.addEvent(once, false)
assert(event:getClassName() == 'Event')
assert(not event:isExecuted() and not event:isCanceled())
test.poll()
assert(ran == 1 and event:isExecuted())
event:execute()
test.poll()
assert(ran == 1 and event:isExecuted())

-- Pushed to the front, an event runs before those queued earlier.
local order = {}
local first = function() order[#order + 1] = 'first' end
local second = function() order[#order + 1] = 'second' end
g_dispatcher.addEvent(first)
g_dispatcher.addEvent(second, true)
test.poll()
assert(order[1] == 'second' and order[2] == 'first')

-- Cancelled events never run; a script may also run an event itself.
local cancelled = g_dispatcher.addEvent(once)
cancelled:cancel()
assert(cancelled:isCanceled())
test.poll()
assert(ran == 1)
local direct = g_dispatcher.addEvent(once)
direct:execute()
assert(ran == 2)
test.poll()
assert(ran == 2)

-- A scheduled event runs once, no earlier than its delay.
local scheduled = g_dispatcher.scheduleEvent(once, 100)
assert(scheduled:getClassName() == 'ScheduledEvent')
assert(scheduled:maxCycles() == 1 and scheduled:delay() == 100 and scheduled:cyclesExecuted() == 0)
assert(scheduled:remainingTicks() == 100 and type(scheduled:ticks()) == 'number')
test.advance(99)
test.poll()
assert(ran == 2 and scheduled:remainingTicks() == 1)
test.advance(1)
test.poll()
assert(ran == 3 and scheduled:cyclesExecuted() == 1 and scheduled:isExecuted())
test.advance(500)
test.poll()
assert(ran == 3)
assert(scheduled:nextCycle() == false)

-- A cycled event runs every delay until it is cancelled.
local runs = 0
local cycle
local cycled = function()
  runs = runs + 1
  if runs == 3 then cycle:cancel() end
end
cycle = g_dispatcher.cycleEvent(cycled, 50)
assert(cycle:maxCycles() == 0)
for _ = 1, 10 do
  test.advance(50)
  test.poll()
end
assert(runs == 3 and cycle:isCanceled() and cycle:cyclesExecuted() == 3)

-- execute on a scheduled event is its own: it counts the cycle.
local counted = 0
local count = function() counted = counted + 1 end
local manual = g_dispatcher.scheduleEvent(count, 1000)
manual:execute()
assert(counted == 1 and manual:cyclesExecuted() == 1)

-- Events without a function do nothing.
local empty = g_dispatcher.addEvent(nil, false)
assert(empty:getClassName() == 'Event')
empty:execute()
test.poll()

-- A failing function is logged and the dispatcher goes on.
local before = #test.log()
local failing = function() error('callback failed') end
g_dispatcher.addEvent(failing)
g_dispatcher.addEvent(once)
test.poll()
assert(ran == 4)
local lines = test.logSince(before)
assert(#lines == 1 and lines[1]:find('[Error] lua function callback failed: ', 1, true)
  and lines[1]:find('callback failed', 1, true))

-- The dispatcher holds the function only weakly: one the script dropped does not run.
before = #test.log()
g_dispatcher.addEvent(function() ran = ran + 100 end)
collectgarbage('collect')
collectgarbage('collect')
test.poll()
assert(ran == 4)
lines = test.logSince(before)
assert(#lines == 1 and lines[1]:find('lua function callback failed: ', 1, true)
  and lines[1]:find('expired lua function', 1, true))

-- Arguments the casts refuse, and methods without an event.
assert(not pcall(g_dispatcher.addEvent, 5))
assert(not pcall(g_dispatcher.scheduleEvent, once, 'soon'))
assert(not pcall(g_dispatcher.cycleEvent, once, {}))
local ok, message = pcall(Event.cancel)
assert(not ok and message:find('passed object is nil', 1, true))
assert(not pcall(ScheduledEvent.delay, event))

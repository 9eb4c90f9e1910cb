-- g_clock: the frame clock (moved by the test) and the system time.

local micros, millis = g_clock.micros(), g_clock.millis()
test.advance(1500)
assert(g_clock.micros() - micros == 1500000)
assert(g_clock.millis() - millis == 1500)
assert(math.abs(g_clock.seconds() - (millis + 1500) / 1000) < 1e-3)

local systemMillis = g_clock.systime_millis()
assert(systemMillis > 1600000000000)
assert(math.abs(g_clock.systime_micros() / 1000 - systemMillis) < 60000)

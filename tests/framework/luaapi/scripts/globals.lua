-- The framework's global functions.

local function castErrors(text)
  local _, count = text:gsub('CAST ERROR: failed to cast value of type \'', '')
  return count
end

-- Text to value: a text that does not parse in full gives the default and one line on stderr.
local rect = torect('10 20 30 40')
assert(rect.x == 10 and rect.y == 20 and rect.width == 30 and rect.height == 40)
for _, case in ipairs({
  { torect, '10 20 30 40 ', { x = 0, y = 0, width = 0, height = 0 } },
  { topoint, '', { x = 0, y = 0 } },
  { tosize, 'abc', { width = -1, height = -1 } },
  { tocolor, 'nosuchcolor', { r = 255, g = 255, b = 255, a = 255 } },
  { torect, nil, { x = 0, y = 0, width = 0, height = 0 } },
}) do
  test.captureStderr()
  local value = case[1](case[2])
  local stderr = test.capturedStderr()
  for key, expected in pairs(case[3]) do
    assert(value[key] == expected, tostring(case[2]) .. ': ' .. key .. ' is ' .. tostring(value[key]))
  end
  assert(castErrors(stderr) == 1, stderr)
end
local point = topoint('3 -4')
assert(point.x == 3 and point.y == -4)
local size = tosize('7 8')
assert(size.width == 7 and size.height == 8)
local color = tocolor('#ff000080')
assert(color.r == 255 and color.g == 0 and color.b == 0 and color.a == 128)
assert(tocolor('#ff0000').a == 255)
-- The text of a text-to-value function is not a UI variable name.
test.captureStderr()
assert(tocolor('$var-accent').g == 255)
assert(castErrors(test.capturedStderr()) == 1)

-- UI variables.
assert(tovar('$var-accent') == '#ff0000')
assert(tovar('accent') == '#ff0000')
assert(tovar('$var-nothing') == '$var-nothing')
assert(tovar('plain text') == 'plain text')

-- Value to text: tables, texts (through the UI variables) and nil.
assert(colortostring(tocolor('#0a0B0c0D')) == '#0a0b0c0d')
assert(colortostring('$var-accent') == '#ff0000ff')
assert(colortostring(nil) == '#ffffffff')
assert(recttostring({ x = 1, y = 2, width = 3, height = 4 }) == '1 2 3 4')
assert(recttostring('1 2 3 4') == '1 2 3 4')
assert(recttostring(nil) == '0 0 0 0')
assert(pointtostring({ x = 5, y = -6 }) == '5 -6')
assert(pointtostring(nil) == '0 0')
assert(sizetostring({ width = 9 }) == '9 0')
assert(sizetostring(nil) == '-1 -1')
for _, bad in ipairs({ { recttostring, true }, { pointtostring, '1 2 ' }, { sizetostring, function() end },
                       { colortostring, 'nosuchcolor' } }) do
  assert(not pcall(bad[1], bad[2]))
end

-- Addresses: the first octet in the least significant byte.
assert(iptostring(16777343) == '127.0.0.1')
assert(stringtoip('127.0.0.1') == 16777343)
assert(stringtoip('10.0.0.1') == 16777226)
assert(stringtoip('255.255.255.255') == 4294967295)
assert(iptostring(4294967295) == '255.255.255.255')
assert(not pcall(stringtoip, 'not an address'))
assert(not pcall(stringtoip, '1.2.3'))
assert(not pcall(iptostring, 'abc'))
assert(not pcall(iptostring, {}))

local address = stringtoip('192.168.1.77')
local subnet = listSubnetAddresses(address, 24)
assert(#subnet == 254)
assert(iptostring(subnet[1]) == '192.168.1.1' and iptostring(subnet[254]) == '192.168.1.254')
subnet = listSubnetAddresses(address, 30)
assert(#subnet == 4 and iptostring(subnet[1]) == '192.168.1.76' and iptostring(subnet[4]) == '192.168.1.79')
subnet = listSubnetAddresses(stringtoip('10.1.2.0'), 32)
assert(#subnet == 1 and iptostring(subnet[1]) == '10.1.2.0')
subnet = listSubnetAddresses(stringtoip('10.1.2.255'), 31)
assert(#subnet == 1 and iptostring(subnet[1]) == '10.1.2.254')
subnet = listSubnetAddresses(address, 16)
assert(#subnet == 65024)
assert(iptostring(subnet[1]) == '192.168.0.1' and iptostring(subnet[#subnet]) == '192.168.255.254')
-- Shorter prefixes would list up to 2^32 addresses: none, and a warning (256 keeps its low 8 bits: 0).
for _, prefix in ipairs({ 15, 8, 0, 256 }) do
  local before = #test.log()
  assert(#listSubnetAddresses(address, prefix) == 0)
  local lines = test.logSince(before)
  assert(#lines == 1 and lines[1]:find('[Warn] listSubnetAddresses: prefix length', 1, true), lines[1])
end

-- Text helpers.
assert(ucwords('hello big world') == 'Hello Big World')
assert(ucwords('a  b') == 'A  B')
assert(ucwords('') == '')
assert(translateAlignment(' TopLeft ') == 5)
assert(translateAlignment('bottomright') == 10)
assert(translateAlignment('center') == 48)
assert(translateAlignment('middle') == 0)

-- Regular expressions.
local matches = regexMatch('a1b22', '([a-z])(\\d+)')
assert(#matches == 2)
assert(matches[1][1] == 'a1' and matches[1][2] == 'a' and matches[1][3] == '1')
assert(matches[2][1] == 'b22' and matches[2][2] == 'b' and matches[2][3] == '22')
assert(#regexMatch('abc', 'x(y)?') == 0)
matches = regexMatch('ab', 'a(x)?')
assert(#matches == 1 and matches[1][2] == '')

local before = #test.log()
assert(#regexMatch('', 'a') == 0 and #regexMatch('abc', '') == 0)
assert(#test.logSince(before) == 0)

matches = regexMatch('abc', 'z*')
assert(#matches == 10000 and #matches[1] == 1 and matches[1][1] == '')
local lines = test.logSince(before)
assert(#lines == 1 and lines[1]:find("[Warn] regexMatch: match limit reached for expression 'z*'", 1, true))

before = #test.log()
assert(#regexMatch('abc', '(') == 0)
lines = test.logSince(before)
assert(#lines == 1 and lines[1]:find("[Warn] regexMatch: failed to match expression '", 1, true), lines[1])

-- OutputMessage, InputMessage and Protocol as scripts use them, without a connection.

local out = OutputMessage.create('surplus', 1)
assert(out:getClassName() == 'OutputMessage')
assert(out:getMessageSize() == 0 and out:getWritePos() == 8)
out:addU8(0xFF)
out:addU16(0xFFFE)
out:addU32(4294967295)
out:addU64(2 ^ 53)
out:addString('hi')
out:addPaddingBytes(3, 0x7F)
assert(out:getMessageSize() == 1 + 2 + 4 + 8 + 4 + 3, out:getMessageSize())
assert(out:getWritePos() == 8 + 22)

local input = InputMessage.create()
input:setBuffer(out:getBuffer())
assert(input:getMessageSize() == 22 and input:getUnreadSize() == 22 and not input:eof())
-- The byte 0xFF reads as 255 unsigned and as -1 signed; a peek leaves the position.
assert(input:peekU8() == 255 and input:peekS8() == -1 and input:getReadSize() == 0)
assert(input:getS8() == -1 and input:getReadSize() == 1)
assert(input:peekS16() == -2 and input:getU16() == 65534)
assert(input:peekU32() == 4294967295 and input:getU32() == 4294967295)
assert(input:peekU64() == 2 ^ 53 and input:getU64() == 2 ^ 53)
assert(input:getString() == 'hi')
input:skipBytes(2)
assert(input:getU8() == 0x7F and input:eof() and input:getUnreadSize() == 0)

-- Reads past the end are native errors that reach the script as Lua errors.
for _, read in ipairs({ 'getU8', 'getU16', 'getU32', 'getU64', 'getS8', 'getS16', 'getS32', 'getS64', 'getString',
                        'peekU8', 'peekU16', 'peekU32', 'peekU64', 'peekS8', 'peekS16', 'peekS32', 'peekS64' }) do
    local ok, err = pcall(input[read], input)
    assert(not ok and err:find('InputMessage eof reached', 1, true), read .. ': ' .. tostring(err))
end
-- So is a skip past the end, which moves nothing.
local skipped, skipError = pcall(input.skipBytes, input, 2147483647)
assert(not skipped and skipError:find('InputMessage eof reached', 1, true), tostring(skipError))
assert(input:getReadSize() == 22)

input:setBuffer(string.rep('\255', 14))
assert(input:getS16() == -1 and input:getS32() == -1 and input:peekS64() == -1 and input:getS64() == -1)
assert(input:getBuffer() == string.rep('\255', 14))

-- Writing past the capacity, and a buffer larger than a message can be.
out:setWritePos(65535)
assert(out:getWritePos() == 65535)
local ok, err = pcall(out.addU16, out, 1)
assert(not ok and err:find('OutputMessage max buffer size reached', 1, true), err)
out:reset()
assert(out:getWritePos() == 8 and out:getMessageSize() == 0 and out:getBuffer() == '')
out:setMessageSize(2)
assert(out:getMessageSize() == 2)
ok, err = pcall(input.setBuffer, input, string.rep('x', 65536))
assert(not ok and err:find('InputMessage max buffer size reached', 1, true), err)

-- Arguments the casts refuse, and calls without a proper object.
ok, err = pcall(out.addU8, out, 'abc')
assert(not ok and err:find("attempt to cast a 'string' lua value to", 1, true), err)
ok, err = pcall(out.addU32, out, {})
assert(not ok and err:find("attempt to cast a 'table' lua value to", 1, true), err)
ok, err = pcall(OutputMessage.addU8, nil, 1)
assert(not ok and err:find('the passed object is nil', 1, true), err)
ok, err = pcall(InputMessage.getU8, out)
assert(not ok and err:find('the passed object is nil', 1, true), err)
ok, err = pcall(InputMessage.getU8, 42)
assert(not ok and err:find("attempt to cast a 'number' lua value to", 1, true), err)

-- A protocol made by a script starts unconnected; sending without a connection drops the message.
local protocol = Protocol.create('host', 7171)
assert(protocol:getClassName() == 'Protocol')
assert(not protocol:isConnected() and not protocol:isConnecting() and protocol:getConnection() == nil)
protocol:setXteaKey(1, 2, 3, 4)
local key = protocol:getXteaKey()
assert(#key == 4 and key[1] == 1 and key[2] == 2 and key[3] == 3 and key[4] == 4)
protocol:setXteaKey(4294967295, 0, 0, 2147483648)
key = protocol:getXteaKey()
assert(key[1] == 4294967295 and key[4] == 2147483648)
protocol:generateXteaKey()
assert(#protocol:getXteaKey() == 4)
local message = OutputMessage.create()
message:addU8(1)
protocol:send(message)
assert(message:getMessageSize() == 0)
protocol:recv()
protocol:disconnect()
ok, err = pcall(protocol.send, protocol, 'not a message')
assert(not ok and err:find("attempt to cast a 'string' lua value to", 1, true), err)

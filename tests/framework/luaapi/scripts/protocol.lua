-- A protocol of the script's own against the test's echo server on 127.0.0.1 (global `port`): what it
-- sends comes back as its next frame. Checksum and XTEA are on, so the frame makes the whole trip.

protocol = Protocol.create()
protocol:setXteaKey(0x01234567, 0x89abcdef, 0xfedcba98, 0x76543210)
protocol:enableChecksum()
protocol:enableXteaEncryption()

protocol.onConnect = checked(function(self)
    assert(self == protocol)
    assert(self:isConnected())
    local connection = self:getConnection()
    assert(connection:getClassName() == 'Connection')
    -- 127.0.0.1 with its first octet in the lowest byte.
    assert(connection:getIp() == 16777343, connection:getIp())

    local message = OutputMessage.create()
    message:addU8(200)
    message:addU16(40000)
    message:addU32(3000000000)
    message:addU64(1234567890123)
    message:addString('echo')
    self:send(message)
    self:recv()
end)

protocol.onRecv = checked(function(self, message)
    assert(self == protocol and message:getClassName() == 'InputMessage')
    assert(message:getU8() == 200)
    assert(message:getU16() == 40000)
    assert(message:getU32() == 3000000000)
    assert(message:getU64() == 1234567890123)
    assert(message:getString() == 'echo')
    self:disconnect()
    assert(not self:isConnected())
    done = true
end)

protocol.onError = checked(function(self, text, code)
    error('connection failed: ' .. text .. ' (' .. code .. ')')
end)

protocol:connect('127.0.0.1', port)
assert(protocol:isConnecting())

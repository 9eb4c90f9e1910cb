-- g_http against the test's servers on 127.0.0.1: downloads from `url` (one saved into the write
-- directory, one whose target climbs out of it, which saveFile refuses), a get, and a websocket at
-- `wsUrl` that `cancel` closes as `wsClose` would. Events arrive on the table g_http itself.

local pending = {}
local function finish(what)
    pending[what] = nil
    if next(pending) == nil then done = true end
end

g_http.setUserAgent('VelmoraScript/1')

g_http.onDownload = checked(function(id, from, err, path, checksum)
    assert(err == '', err)
    assert(from == url .. '/file', from)
    if path == 'file.bin' then
        assert(g_http.saveFile(path))
        -- Saved once: the download is forgotten.
        assert(not g_http.saveFile(path))
    else
        assert(path == '../escape.bin', path)
        assert(not g_http.saveFile(path))
    end
    finish(id)
end)

g_http.onGet = checked(function(id, from, err, body)
    assert(err == '' and body == 'file contents', err)
    finish(id)
end)

local socketId
g_http.onWsOpen = checked(function(id)
    assert(id == socketId)
    assert(g_http.wsSend(id, 'ping'))
end)
g_http.onWsMessage = checked(function(id, message)
    assert(id == socketId and message == 'ping', message)
    assert(g_http.cancel(id))
end)
g_http.onWsClose = checked(function(id)
    assert(id == socketId)
    finish(id)
end)
g_http.onWsError = checked(function(id, message)
    error('websocket failed: ' .. message)
end)

local first = g_http.download(url .. '/file', 'file.bin', 0)
pending[first] = true
pending[g_http.download(url .. '/file', '../escape.bin', 0)] = true
pending[g_http.get(url .. '/file', 0)] = true
socketId = g_http.ws(wsUrl, 0)
pending[socketId] = true
assert(socketId == first + 3)

-- An empty post takes no operation id.
assert(g_http.post(url .. '/file', '', 0, false) == -1)

local ok, err = pcall(g_http.get, url, {})
assert(not ok and err:find("attempt to cast a 'table' lua value to", 1, true), err)

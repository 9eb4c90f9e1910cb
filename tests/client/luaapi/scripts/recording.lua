-- The recorder from a script: names outside the rule are refused, a recording reads back, and no
-- failure raises into the script.

assert(not g_game.isRecording())
for _, name in ipairs({"", "../out.velcam", "sub/out.velcam", "out.txt"}) do
  g_game.startRecording(name, "x")
  assert(not g_game.isRecording(), name)
  assert(next(g_game.getRecordingInfo(name)) == nil, name)
  assert(g_game.saveRecordingToDisk(name) == false, name)
end

g_game.startRecording("lua.velcam", "From Lua")
assert(g_game.isRecording())
g_game.finishRecording() -- offline: stops at once
assert(not g_game.isRecording())

local info = g_game.getRecordingInfo("lua.velcam")
assert(info.camVersion == "4" and info.name == "From Lua" and info.packets == "0", info.name)
assert(info.signed == "unverified" and info.signedPackets == "0" and info.differs == "")
assert(next(g_game.getRecordingInfo("missing.velcam")) == nil)
-- This platform has no file export.
assert(g_game.saveRecordingToDisk("lua.velcam") == false)

assert(g_game.getRecordingPublicKey() == "")
g_game.setRecordingPublicKey("C0FFEE")
assert(g_game.getRecordingPublicKey() == "C0FFEE")
assert(g_game.getRecordingInfo("lua.velcam").signed == "unverified")

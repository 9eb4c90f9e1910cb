-- g_platform: files, processes and facts of the system.

local dir = test.tempDir()
local from, copy, moved = dir .. 'from.txt', dir .. 'copy.txt', dir .. 'moved.txt'
assert(g_resources.writeFileContents('/from.txt', 'text'))
assert(g_platform.copyFile(g_resources.getRealPath('/from.txt'), from))
assert(g_platform.fileExists(from) and not g_platform.fileExists(dir .. 'nothing.txt'))
assert(not g_platform.fileExists(dir))
assert(g_platform.copyFile(from, copy))
assert(g_platform.renameFile(copy, moved))
assert(not g_platform.fileExists(copy) and g_platform.fileExists(moved))
assert(g_platform.removeFile(moved) and not g_platform.fileExists(moved))
assert(not g_platform.removeFile(moved))
assert(not g_platform.copyFile(dir .. 'nothing.txt', copy))
assert(g_platform.getFileModificationTime(from) > 1600000000)
assert(g_platform.getFileModificationTime(dir .. 'nothing.txt') == 0)

local temp = g_platform.getTempPath()
assert(type(temp) == 'string' and temp:sub(-1) == '/')

-- Processes: the argument list must be a table.
assert(g_platform.getProcessId() > 0)
assert(not pcall(g_platform.spawnProcess, '/bin/true', nil))
assert(not pcall(g_platform.spawnProcess, '/bin/true', 'arg'))
assert(g_platform.spawnProcess('/bin/true', { 'one', 'two' }))
assert(not g_platform.spawnProcess(dir .. 'no-such-program', {}))
assert(g_platform.isProcessRunning('no-such-window-class') == false)
assert(g_platform.killProcess('no-such-window-class') == false)

-- Folders open only when they exist; nothing is opened at once here.
assert(g_platform.openDir(dir .. 'no-such-folder', false) == false)

-- System facts.
assert(type(g_platform.getCPUName()) == 'string')
assert(g_platform.getTotalSystemMemory() > 0)
assert(type(g_platform.getOSName()) == 'string')
g_platform.setMachineId('0123abcd')
assert(g_platform.getMachineId() == '0123abcd')

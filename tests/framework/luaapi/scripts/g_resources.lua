-- g_resources over a temporary write directory.

local function contains(list, value)
  for _, item in ipairs(list) do
    if item == value then return true end
  end
  return false
end

local writeDir = g_resources.getWriteDir()
assert(type(writeDir) == 'string' and writeDir:find('velmora', 1, true))
assert(type(g_resources.getWorkDir()) == 'string' and type(g_resources.getUserDir()) == 'string')
local paths = g_resources.getSearchPaths()
assert(type(paths) == 'table' and #paths >= 1)

-- Directories and files.
assert(g_resources.makeDir('/dir'))
assert(g_resources.directoryExists('/dir') and not g_resources.fileExists('/dir'))
assert(g_resources.writeFileContents('/dir/a.txt', 'hello'))
assert(g_resources.fileExists('/dir/a.txt'))
assert(g_resources.readFileContents('/dir/a.txt') == 'hello')
assert(g_resources.getFileSize('/dir/a.txt') == 5)
assert(g_resources.getFileTime('/dir/a.txt') > 0)
assert(g_resources.getFileHash('/dir/a.txt'):match('^%x+$') and #g_resources.getFileHash('/dir/a.txt') == 32)
assert(contains(g_resources.listDirectoryFiles('/dir'), 'a.txt'))
assert(g_resources.getRealPath('/dir/a.txt'):sub(-9) == 'dir/a.txt')
assert(type(g_resources.getRealDir('/dir/a.txt')) == 'string')
assert(g_resources.guessFilePath('/dir/a', 'txt') == '/dir/a.txt')
assert(g_resources.isFileType('/dir/a.txt', 'txt') and not g_resources.isFileType('/dir/a.txt', 'ogg'))
assert(g_resources.resolvePath('/dir/a.txt') == '/dir/a.txt')
assert(g_resources.move('/dir/a.txt', '/dir/b.txt'))
assert(not g_resources.fileExists('/dir/a.txt') and g_resources.readFileContents('/dir/b.txt') == 'hello')
assert(g_resources.createDirectory('/other'))
assert(g_resources.directoryExists('/other'))

-- Reading what is not there is a script error.
assert(not pcall(g_resources.readFileContents, '/missing.txt'))
assert(g_resources.getFileHash('/missing.txt') == '')

-- Operating-system listings and renames by ending.
local osDir = writeDir .. (writeDir:sub(-1) == '/' and '' or '/') .. 'dir'
assert(g_resources.writeFileContents('/dir/c.old', 'c'))
assert(g_resources.writeFileContents('/dir/d.tmp', 'd'))
local names = g_resources.getDirectoryFiles(osDir, true, false, false)
assert(contains(names, 'b.txt') and contains(names, 'c.old') and contains(names, 'd.tmp'))
g_resources.removeFilesByExt(osDir, '.tmp')
assert(not g_resources.fileExists('/dir/d.tmp'))
g_resources.renameFilesByExt(osDir, '.old', '.new')
assert(g_resources.fileExists('/dir/c.new') and not g_resources.fileExists('/dir/c.old'))

-- File signatures: little-endian values at an offset; 0 and one error for a file that cannot be read.
assert(g_resources.writeFileContents('/sig.bin', '\52\18\120\86\255'))
assert(g_resources.getFileSignature('/sig.bin', 0, false) == 0x1234)
assert(g_resources.getFileSignature('/sig.bin', 2, false) == 0x5678)
assert(type(g_resources.getFileSignature('/sig.bin', 0, true)) == 'number')
assert(g_resources.getFileSignature32('/sig.bin', 0) == 0x56781234)
assert(g_resources.getFileSignature32('/sig.bin', 1) == 0xff567812)
local before = #test.log()
assert(g_resources.getFileSignature32('/missing.bin', 0) == 0)
local lines = test.log()
assert(#lines == before + 1 and lines[#lines]:find("[Error] Failed to get file signature '", 1, true))

-- Quarantine, deletion and archives.
assert(g_resources.writeFileContents('/broken.qvml', 'x'))
assert(g_resources.quarantineFile('/broken.qvml'))
assert(not g_resources.fileExists('/broken.qvml'))
assert(g_resources.deleteFile('/dir/b.txt') and not g_resources.fileExists('/dir/b.txt'))
assert(g_resources.extractArchive('/missing.tar.gz', 'out') == false)

/*
 * Gives scripts the global table g_resources, which forwards file and directory work to the one
 * ResourceManager object. Queries, reads and changes to files share this table, so a script that
 * can look up a path here can also write, move or delete. The members are bound directly, without
 * a wrapper that adapts arguments or results.
 */
#include "framework/luaapi/FrameworkLuaApiSegments.h"

#include "framework/lua/LuaBinder.h"
#include "framework/lua/LuaInterface.h"
#include "framework/resources/ResourceManager.h"

namespace luaapi {

void registerResources(LuaInterface& lua)
{
    using Rm = ResourceManager;
    lua.registerGlobalTable("g_resources");
    // A member pointer carries no default arguments, so a default declared in C++ is not visible
    // to the binder. The name must also stand for a single function: after an overload is added, a
    // bare pointer like this no longer says which one is meant, and a cast or lambda is needed.
    lua.bindSingletonFunction("g_resources", "fileExists", &Rm::fileExists, &g_resources);
    lua.bindSingletonFunction("g_resources", "directoryExists", &Rm::directoryExists, &g_resources);
    lua.bindSingletonFunction("g_resources", "getRealDir", &Rm::getRealDir, &g_resources);
    lua.bindSingletonFunction("g_resources", "getWorkDir", &Rm::getWorkDir, &g_resources);
    lua.bindSingletonFunction("g_resources", "getUserDir", &Rm::getUserDir, &g_resources);
    lua.bindSingletonFunction("g_resources", "getWriteDir", &Rm::getWriteDir, &g_resources);
    lua.bindSingletonFunction("g_resources", "getSearchPaths", &Rm::getSearchPaths, &g_resources);
    lua.bindSingletonFunction("g_resources", "getRealPath", &Rm::getRealPath, &g_resources);
    // listDirectoryFiles and getDirectoryFiles are separate members with their own parameters and
    // results; a script cannot swap one name for the other without checking both.
    lua.bindSingletonFunction("g_resources", "listDirectoryFiles", &Rm::listDirectoryFiles, &g_resources);
    lua.bindSingletonFunction("g_resources", "getDirectoryFiles", &Rm::getDirectoryFiles, &g_resources);
    lua.bindSingletonFunction("g_resources", "readFileContents", &Rm::readFileContents, &g_resources);
    lua.bindSingletonFunction("g_resources", "writeFileContents", &Rm::writeFileContents, &g_resources);
    lua.bindSingletonFunction("g_resources", "guessFilePath", &Rm::guessFilePath, &g_resources);
    lua.bindSingletonFunction("g_resources", "isFileType", &Rm::isFileType, &g_resources);
    lua.bindSingletonFunction("g_resources", "getFileTime", &Rm::getFileTime, &g_resources);
    lua.bindSingletonFunction("g_resources", "makeDir", &Rm::makeDir, &g_resources);
    lua.bindSingletonFunction("g_resources", "deleteFile", &Rm::deleteFile, &g_resources);
    lua.bindSingletonFunction("g_resources", "quarantineFile", &Rm::quarantineFile, &g_resources);
    lua.bindSingletonFunction("g_resources", "getFileSize", &Rm::getFileSize, &g_resources);
    lua.bindSingletonFunction("g_resources", "getFileHash", &Rm::getFileHash, &g_resources);
    lua.bindSingletonFunction("g_resources", "createDirectory", &Rm::createDirectory, &g_resources);
    lua.bindSingletonFunction("g_resources", "resolvePath", &Rm::resolvePath, &g_resources);
    lua.bindSingletonFunction("g_resources", "move", &Rm::move, &g_resources);
    lua.bindSingletonFunction("g_resources", "getFileSignature", &Rm::getFileSignature, &g_resources);
    // Separate from getFileSignature above: values from the two functions come from different
    // members and should not be compared with each other.
    lua.bindSingletonFunction("g_resources", "getFileSignature32", &Rm::getFileSignature32, &g_resources);
    lua.bindSingletonFunction("g_resources", "extractArchive", &Rm::extractArchive, &g_resources);
    // This and renameFilesByExt pick files by extension, so one call can affect many files, unlike
    // deleteFile and move.
    lua.bindSingletonFunction("g_resources", "removeFilesByExt", &Rm::removeFilesByExt, &g_resources);
    lua.bindSingletonFunction("g_resources", "renameFilesByExt", &Rm::renameFilesByExt, &g_resources);
}

} // namespace luaapi

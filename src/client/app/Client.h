#pragma once

#include <string>
#include <vector>

/// The game client's part of the program's start-up and shut-down.
class Client
{
public:
    /// Brings up the game's singletons, in the order the rest of the start-up relies on.
    static void init(std::vector<std::string>& args);
    static void terminate();
    /// The game's Lua API; the first step of init, after the framework's own registration.
    static void registerLuaFunctions();

    /// Loads the thing-type and sprite files and stores the digests of the four data files in
    /// g_game (a missing file gives an empty digest).
    static void loadDataFiles();
    /// Ends the program when the sprite or thing-type file did not load.
    static void checkDataFiles();
};

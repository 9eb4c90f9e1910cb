#pragma once

#include <cstdint>
#include <string>

/// Where a client map file was made; written to its header, ignored when loading.
struct ClientMapOrigin
{
    uint16_t clientVersion = 0;
    std::string worldName;
};

/// The client map file: the items of every tile the map knows, by client id and count, so that a
/// script can store what was seen and put it back on the map later.
class ClientMapFile
{
public:
    /// Writes every non-empty tile of `g_map` into a file of the write directory; failures are
    /// only logged.
    static void saveQvcm(const std::string& fileName, const ClientMapOrigin& origin = {});
    /// Replaces the tiles of every square in the file; true when the whole file was read. Tiles read
    /// before a failure stay.
    static bool loadQvcm(const std::string& fileName);
};

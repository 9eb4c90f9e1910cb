#pragma once

// The Lua forms of the game's value types that scripts pass in: a position is read from a table
// {x, y, z}, an outfit from a table of its 24 script keys (the colours follow the indexes, the
// category is always creature). The pushing side lives next to the world objects, which raise
// events with these values.

#include "client/world/WorldLuaValues.h"

bool luavalue_cast(int index, Position& out);
bool luavalue_cast(int index, Outfit& out);

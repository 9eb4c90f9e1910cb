#pragma once

// The Lua forms of the game's value types that scripts pass in: a position is read from a table
// {x, y, z}, an outfit from a table of its 24 script keys (the colours follow the indexes, the
// category is always creature). The pushing side lives next to the world objects, which raise
// events with these values.

#include "client/world/WorldLuaValues.h"

struct EveryPathStep;

bool luavalue_cast(int index, Position& out);
bool luavalue_cast(int index, Outfit& out);

/// A square reached by the every-path search, as the array {cost, steps, direction, previous key}.
int push_luavalue(const EveryPathStep& step);

#pragma once

// The Lua forms of the world's value types, for the events the world raises: a position is a
// table {x, y, z} (nil for the invalid position), an outfit a table of its 24 script keys, a light
// {color, intensity}, a market entry its six keys.

class Position;
class Outfit;
struct Light;
struct MarketData;

int push_luavalue(const Position& position);
int push_luavalue(const Outfit& outfit);
int push_luavalue(const Light& light);
int push_luavalue(const MarketData& market);

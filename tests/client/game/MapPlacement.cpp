#include "MapPlacement.h"

#include "client/world/Map.h"

// Kept apart: the map's header and the test server's records both name an aware range.
void placeOnMap(const ThingPtr& thing, const Position& position)
{
    g_map.addThing(thing, position);
}

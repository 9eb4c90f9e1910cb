#include "TestItems.h"

#include "client/world/Map.h"
#include "client/world/ThingTypeManager.h"

#include "framework/resources/FileStream.h"
#include "support/DatWriter.h"

bool loadTestItemTypes()
{
    DatWriter dat;
    dat.item().group({});
    dat.item().flag(5).group({});
    dat.item().flag(10).group({});
    g_things.init();
    return g_things.loadDat(std::make_shared<FileStream>("items.dat", dat.plain()), "items.dat");
}

// Kept apart from the tests: the map's header and the test server's records both name an aware range.
void placeOnMap(const ThingPtr& thing, const Position& position)
{
    g_map.addThing(thing, position);
}

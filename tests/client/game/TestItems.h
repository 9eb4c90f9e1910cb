#pragma once

#include "client/common/Position.h"
#include "client/world/Declarations.h"

/// Loads item types 100 (plain), 101 (stackable) and 102 (fluid container); false when the file
/// does not load.
bool loadTestItemTypes();

/// Puts a thing on top of the map's square.
void placeOnMap(const ThingPtr& thing, const Position& position);

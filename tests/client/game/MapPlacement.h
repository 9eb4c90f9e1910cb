#pragma once

#include "client/common/Position.h"
#include "client/world/Declarations.h"

/// Puts a thing on top of the map's square.
void placeOnMap(const ThingPtr& thing, const Position& position);

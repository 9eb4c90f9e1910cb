#pragma once

#include "client/draw/DrawFlags.h"
#include "client/world/Declarations.h"

#include "framework/util/point.h"
#include "framework/util/rect.h"

#include <cstdint>

namespace creaturedraw {

/// The information over a creature centred on `point`, each part kept inside `parentRect`: the health,
/// mana and progress bars, the title, name and health percentage, the race and status pictures and
/// the text below; with `useGray` in grey. A creature at 0 % health shows nothing unless its bars are
/// hidden. The local player adds its companion's name.
void drawInformation(Creature& creature, const Point& point, const Rect& parentRect, bool useGray, uint32_t drawFlags);

/// The widgets scripts attached to the creature, centred on `point`: the bottom ones, the directional
/// ones while it faces or steps straight North, East, South or West, then the top ones.
void drawWidgets(Creature& creature, const Point& point);

} // namespace creaturedraw

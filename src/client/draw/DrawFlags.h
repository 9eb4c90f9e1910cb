#pragma once

#include <cstdint>

/// What the map view asks of the drawing passes of its tiles and of the information over creatures.
enum DrawFlags : uint32_t
{
    DrawGround = 0x1,
    DrawGroundBorders = 0x2,
    DrawOnBottom = 0x4,
    DrawOnTop = 0x8,
    DrawItems = 0x10,
    DrawCreatures = 0x20,
    DrawEffects = 0x40,
    DrawMissiles = 0x80,
    /// Things animate; walking creatures are drawn by the tiles they cross.
    DrawAnimations = 0x800,
    DrawBars = 0x1000,
    /// Names, titles and the texts below creatures.
    DrawNames = 0x2000,
    /// The local player's mana bar.
    DrawManaBar = 0x8000,
    /// The local player's bars are shown as arcs elsewhere: none over it.
    DrawArcs = 0x10000,
    DrawManaBarOthers = 0x20000,
    DrawTooltipMarker = 0x40000,
    /// Everything a tile widget shows.
    DrawAll = 0x7FFFF,
};

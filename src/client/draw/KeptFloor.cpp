#include "client/draw/KeptFloor.h"

void KeptFloor::addTile(Pass pass, size_t tile, const Point& dest, const TileDrawList* list, Walks walks)
{
    const TileRole role = m_roles[tile];
    if (role == Absent)
        return;
    Entry entry;
    entry.tile = uint32_t(tile);
    entry.pass = pass;
    if (role == Live) {
        m_entries.push_back(entry);
        return;
    }
    for (const TileDrawList::Walk walk : walks) {
        for (const TileDrawList::Step& step : list->getSteps(walk)) {
            if (step.isPlain()) {
                entry.texture = &step.texture;
                entry.step = nullptr;
                entry.source = step.source;
                entry.x = dest.x + step.offsetX;
                entry.y = dest.y + step.offsetY;
            } else {
                entry.texture = nullptr;
                entry.step = &step;
            }
            m_entries.push_back(entry);
        }
    }
}

#include "client/draw/KeptFloor.h"

void KeptFloor::addTile(Pass pass, size_t tile, const Point& dest, const TileDrawList* list, Walks walks)
{
    const TileRole role = m_roles[tile];
    if (role == Absent)
        return;
    if (role == Live) {
        m_breaks.push_back({m_frames.size(), nullptr, uint32_t(tile), pass});
        return;
    }
    for (const TileDrawList::Walk walk : walks) {
        for (const TileDrawList::Step& step : list->getSteps(walk)) {
            if (!step.isPlain()) {
                m_breaks.push_back({m_frames.size(), &step, uint32_t(tile), pass});
                continue;
            }
            const Rect source(step.source[0], step.source[1], step.source[2], step.source[3]);
            m_frames.push_back({Rect(Point(dest.x + step.offsetX, dest.y + step.offsetY), source.size()), source,
                                step.texture.get(), &step.texture});
        }
    }
}

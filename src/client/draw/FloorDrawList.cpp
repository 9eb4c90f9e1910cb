/*
 * Flattens the draw lists of a floor's tiles into two arrays, grounds and borders, in tile order.
 * While they are current, an update returns at once.
 */
#include "client/draw/FloorDrawList.h"

void FloorDrawList::update()
{
    if (m_current)
        return;
    for (size_t walk = 0; walk < m_quads.size(); ++walk) {
        std::vector<Quad>& quads = m_quads[walk];
        quads.clear();
        const auto steps = walk == 0 ? TileDrawList::Grounds : TileDrawList::Borders;
        for (size_t i = 0; i < m_lists.size(); ++i) {
            if (!m_lists[i])
                continue;
            for (const TileDrawList::Step& step : m_lists[i]->getSteps(steps)) {
                Quad quad;
                quad.tile = uint32_t(i);
                if (step.isPlain()) {
                    // Points into the tile's list instead of copying, so a rebuilt list must be
                    // reported through invalidate() before the next draw.
                    quad.texture = &step.texture;
                    quad.source = step.source;
                    quad.offsetX = step.offsetX;
                    quad.offsetY = step.offsetY;
                } else {
                    quad.special = &step;
                }
                quads.push_back(quad);
            }
        }
    }
    m_current = true;
}

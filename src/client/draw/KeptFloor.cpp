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

void KeptFloor::moveParts(Pass pass, size_t previous, size_t previousCount, size_t first, size_t count,
                          const Point& moved)
{
    const size_t from = size_t(pass) * previousCount + previous;
    const Begin begin = m_previousBegins[from], end = m_previousBegins[from + count];
    const uint32_t firstFrame = uint32_t(m_frames.size()), firstBreak = uint32_t(m_breaks.size());
    const size_t to = size_t(pass) * m_roles.size() + first;
    for (size_t i = 0; i < count; ++i) {
        const Begin& part = m_previousBegins[from + i];
        m_begins[to + i] = {part.frame - begin.frame + firstFrame, part.brk - begin.brk + firstBreak};
    }
    m_frames.insert(m_frames.end(), m_previousFrames.begin() + begin.frame, m_previousFrames.begin() + end.frame);
    if (!moved.isNull()) {
        for (size_t i = firstFrame; i < m_frames.size(); ++i)
            m_frames[i].dest.translate(moved);
    }
    for (uint32_t i = begin.brk; i < end.brk; ++i) {
        Break entry = m_previousBreaks[i];
        entry.frame = entry.frame - begin.frame + firstFrame;
        entry.tile = uint32_t(entry.tile - previous + first);
        m_breaks.push_back(entry);
    }
}

#include "client/draw/KeptFloor.h"

#include "client/draw/ThingTypeDrawing.h"
#include "client/world/Animator.h"
#include "client/world/Item.h"
#include "client/world/Tile.h"

#include "framework/graphics/Batcher.h"

namespace {

/// The rectangle a kept frame covers on the frame buffer.
Rect coveredBy(const BatchQuad& frame)
{
    return {Point(int(frame.left), int(frame.top)), Point(int(frame.right) - 1, int(frame.bottom) - 1)};
}

} // namespace

void KeptFloor::addLight(LightView& target, const BatchQuad& frame, const Point& offset, const Light& light)
{
    // A frame that shows nothing adds no light: the phase it stands for has none to draw.
    if (frame.right <= frame.left)
        return;
    if (LightSink* sink = thingdraw::lightSink()) {
        Rect screen = coveredBy(frame);
        screen.translate(offset);
        sink->addLightSource(target, Point((screen.left() + screen.right()) / 2, (screen.top() + screen.bottom()) / 2),
                             1.0f, light);
    }
}

void KeptFloor::showPhases(bool animate)
{
    // Animators lie apart in memory: asked for a few items ahead, they arrive meanwhile.
    constexpr size_t kAhead = 4;
    std::vector<Animated>& items = m_parts.animated;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i + kAhead < items.size() && items[i + kAhead].animator)
            __builtin_prefetch(items[i + kAhead].animator);
        const Animated& item = items[i];
        // Asked as the item's own draw asks it, once a frame: an animator moves on when asked.
        const int phase = Item::animationPhase(item.phases, animate, item.animator);
        BatchQuad& frame = m_parts.frames[item.frame];
        if (phase >= 0 && phase < item.phases) {
            frame = m_parts.variants[item.variants + uint32_t(phase)];
        } else {
            // The phase has no frame: nothing of the item is drawn.
            frame.right = frame.left;
        }
    }
}

bool KeptFloor::keepStep(const TileDrawList::Step& step, size_t index, Tile& tile, const Point& dest,
                         const TileDrawList& list)
{
    BatchQuad frame;
    if (step.texture) {
        if (!Batcher::prepareQuad(step.destAt(dest), step.texture, step.sourceRect(), frame))
            return false;
    } else {
        // An item that only animates, kept when every phase can be; the frame of the moment is chosen as the
        // floor is drawn.
        const std::span<const TileDrawList::Frame> phases = list.getPhaseFrames(step);
        const TileStack& things = tile.getThings();
        if (phases.empty() || step.stackIndex >= things.size() || !things[step.stackIndex]->isItem())
            return false;
        const size_t first = m_parts.variants.size();
        for (const TileDrawList::Frame& phase : phases) {
            if (!Batcher::prepareQuad(phase.destAt(dest), phase.texture, phase.sourceRect(),
                                      m_parts.variants.emplace_back())) {
                m_parts.variants.resize(first);
                return false;
            }
        }
        const AnimatorPtr& animator = things[step.stackIndex]->getAnimator();
        m_parts.animated.push_back(
            {uint32_t(m_parts.frames.size()), uint32_t(first), animator.get(), uint8_t(phases.size())});
        frame = m_parts.variants[first];
    }
    if (step.light.intensity != 0)
        m_parts.lights.push_back(
            {uint32_t(m_parts.breaks.size()), uint32_t(index), uint32_t(m_parts.frames.size()), step.light});
    m_parts.frames.push_back(frame);
    return true;
}

void KeptFloor::addTile(Pass pass, size_t index, Tile& tile, const Point& dest, const TileDrawList* list, Walks walks)
{
    const TileRole role = m_roles[index];
    if (role == Absent)
        return;
    if (role == Live) {
        m_parts.breaks.push_back({m_parts.frames.size(), nullptr, uint32_t(index), pass});
        return;
    }
    for (const TileDrawList::Walk walk : walks) {
        for (const TileDrawList::Step& step : list->getSteps(walk)) {
            // What the batch does not take is drawn the way the painter draws it, in its place.
            if (!keepStep(step, index, tile, dest, *list))
                m_parts.breaks.push_back({m_parts.frames.size(), &step, uint32_t(index), pass});
        }
    }
}

void KeptFloor::moveParts(Pass pass, size_t previous, size_t previousCount, size_t first, size_t count)
{
    const size_t from = size_t(pass) * previousCount + previous;
    const Begin begin = m_previousBegins[from], end = m_previousBegins[from + count];
    const Begin to = m_parts.ends();
    const size_t at = size_t(pass) * m_roles.size() + first;
    for (size_t i = 0; i < count; ++i) {
        const Begin& part = m_previousBegins[from + i];
        m_begins[at + i] = {part.frame - begin.frame + to.frame, part.brk - begin.brk + to.brk,
                            part.light - begin.light + to.light, part.animated - begin.animated + to.animated,
                            part.variant - begin.variant + to.variant};
    }
    const Parts& old = m_previousParts;
    m_parts.frames.insert(m_parts.frames.end(), old.frames.begin() + begin.frame, old.frames.begin() + end.frame);
    m_parts.variants.insert(m_parts.variants.end(), old.variants.begin() + begin.variant,
                            old.variants.begin() + end.variant);
    const auto tileOf = [&](uint32_t tile) { return uint32_t(tile - previous + first); };
    for (uint32_t i = begin.brk; i < end.brk; ++i) {
        Break entry = old.breaks[i];
        entry.frame = entry.frame - begin.frame + to.frame;
        entry.tile = tileOf(entry.tile);
        m_parts.breaks.push_back(entry);
    }
    for (uint32_t i = begin.light; i < end.light; ++i) {
        KeptLight light = old.lights[i];
        light.brk = light.brk - begin.brk + to.brk;
        light.frame = light.frame - begin.frame + to.frame;
        light.tile = tileOf(light.tile);
        m_parts.lights.push_back(light);
    }
    for (uint32_t i = begin.animated; i < end.animated; ++i) {
        Animated item = old.animated[i];
        item.frame = item.frame - begin.frame + to.frame;
        item.variants = item.variants - begin.variant + to.variant;
        m_parts.animated.push_back(item);
    }
}

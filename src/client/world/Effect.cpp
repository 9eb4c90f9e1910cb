/*
 * Plays the idle animation of an effect type and times its end. Setting the id fixes the type and,
 * through its animator, the duration; appearing on a square restarts the timer and schedules the
 * removal from the map. Drawing stores no phase but derives it from the time elapsed, so
 * restarting the timer starts the animation over, which is what the loop's repeating event does.
 */
#include "client/world/Effect.h"

#include "client/world/Animator.h"
#include "client/world/Map.h"
#include "client/world/ThingPool.h"
#include "client/world/ThingType.h"
#include "client/world/ThingTypeManager.h"
#include "client/world/WorldSeams.h"
#include "client/world/WorldTime.h"

#include "framework/core/EventDispatcher.h"
#include "framework/core/ScheduledEvent.h"

namespace {

// Brings a pattern index into 0 to count - 1, also for negative input, where C++ leaves a negative
// remainder: -1 of 4 gives rest -1 and so 3.
int wrapPattern(int value, int count)
{
    if (count <= 0)
        return 0;
    const int rest = value % count;
    return rest < 0 ? rest + count : rest;
}

} // namespace

Effect::Effect() : m_timer(world::clock()) {}

Effect::~Effect()
{
    cancelLoop();
}

EffectPtr Effect::createPooled()
{
    return makePooled<Effect>();
}

void Effect::setId(uint32_t id)
{
    const uint32_t low = id & 0xFFFF;
    // An id of 0x10005 is cut to 5 before the range check. Id 0 stands for no effect, and
    // drawEffect skips it.
    m_id = low != 0 && low < g_things.getThingTypes(ThingCategoryEffect).size() ? uint16_t(low) : 0;
    if (const AnimatorPtr animator = idleAnimator())
        m_duration = animator->getTotalDuration();
}

const ThingTypePtr& Effect::getThingType() const
{
    return g_things.getThingType(m_id, ThingCategoryEffect);
}

ThingType* Effect::rawGetThingType() const
{
    const auto& types = g_things.getThingTypes(ThingCategoryEffect);
    return m_id < types.size() && types[m_id] ? types[m_id].get() : g_things.getNullThingType().get();
}

AnimatorPtr Effect::idleAnimator() const
{
    return rawGetThingType()->getAnimator(FrameGroupIdle);
}

void Effect::updateDuration()
{
    if (const AnimatorPtr animator = idleAnimator())
        m_duration = animator->getTotalDuration();
}

void Effect::onAppear()
{
    const AnimatorPtr animator = idleAnimator();
    if (!animator)
        return;
    m_timer.restart();
    m_duration = animator->getTotalDuration();
    // A custom duration wins over the animation's: with 2000 against 600 the removal waits for
    // 2000, and the phases repeat meanwhile.
    const int64_t delay = m_customDuration != 0 ? m_customDuration : m_duration;
    // The event owns a reference, so the effect is still there to remove when the delay ends.
    auto self = selfAs<Effect>();
    world::dispatcher().scheduleEvent([self] { g_map.removeThing(self); }, int(delay));
}

void Effect::onDisappear()
{
    cancelLoop();
}

void Effect::loop()
{
    const AnimatorPtr animator = idleAnimator();
    if (!animator)
        return;
    cancelLoop();
    // Held weakly: the cycle must not keep alive an effect that the map or a widget has let go of.
    std::weak_ptr<Effect> self = selfAs<Effect>();
    m_loopEvent = world::dispatcher().cycleEvent(
        [self] {
            if (const EffectPtr effect = self.lock())
                effect->m_timer.restart();
        },
        int(uint32_t(animator->getTotalDuration())));
}

void Effect::cancelLoop()
{
    if (const auto cycle = m_loopEvent.lock())
        cycle->cancel();
    m_loopEvent.reset();
}

void Effect::drawEffect(const Point& dest, float scaleFactor, bool animate, int xPattern, int yPattern,
                        LightView* lightView)
{
    WorldPainter* painter = world::painter();
    if (m_id == 0 || !painter)
        return;
    ThingType* type = rawGetThingType();
    const FrameGroup* group = type->getFrameGroup(FrameGroupIdle);
    if (!group || !group->animator)
        return;

    WorldPainter::ThingDraw draw;
    // The test for a positive duration also keeps the remainder below from dividing by zero. With
    // a duration of 800 and 1900 elapsed, the phase is the one at 300.
    if (animate && m_duration > 0)
        draw.animationPhase = group->animator->getPhaseAt(m_timer.ticksElapsed() % m_duration);
    draw.dest = dest;
    draw.scaleFactor = scaleFactor;
    draw.xPattern = wrapPattern(xPattern, group->patternX);
    draw.yPattern = wrapPattern(yPattern, group->patternY);
    draw.lightView = lightView;
    painter->drawThingType(*type, draw);
}

#pragma once

#include "client/common/Const.h"
#include "client/world/Thing.h"

#include "framework/core/Timer.h"

#include <cstdint>
#include <memory>

class ScheduledEvent;

/// A magic effect: one run of an effect type's idle animation on a square or on a creature. On a
/// square it removes itself once the animation, or the duration the server gave, is over.
class Effect : public Thing
{
public:
    Effect();
    ~Effect() override;

    /// An effect from the pool the protocol draws from.
    static EffectPtr createPooled();

    /// Keeps the low 16 bits when they name an effect type, else 0.
    void setId(uint32_t id) override;
    uint32_t getId() const override { return m_id; }
    bool isEffect() const override { return true; }
    const ThingTypePtr& getThingType() const override;
    ThingType* rawGetThingType() const override;
    void onAppear() override;
    /// Leaving a square ends the loop.
    void onDisappear() override;

    void updateDuration();
    void restartTimer() { m_timer.restart(); }
    bool isExpired() const { return m_timer.ticksElapsed() >= m_duration; }
    /// Restarts the animation every time it ends, until the effect leaves its square or is freed.
    /// Called again, it replaces its earlier cycle.
    void loop();

    void drawEffect(const Point& dest, float scaleFactor, bool animate, int xPattern, int yPattern,
                    LightView* lightView = nullptr);

    int64_t getDuration() const { return m_duration; }
    int64_t getCustomDuration() const { return m_customDuration; }
    /// 0 removes the effect when its animation ends.
    void setCustomDuration(int64_t duration) { m_customDuration = duration; }
    Qvc::EffectSource getSource() const { return m_source; }
    void setSource(Qvc::EffectSource source) { m_source = source; }
    const Timer& getTimer() const { return m_timer; }

private:
    AnimatorPtr idleAnimator() const;
    void cancelLoop();

    Timer m_timer;
    /// The cycle of `loop`; it and the effect refer to each other weakly, so neither keeps the other.
    std::weak_ptr<ScheduledEvent> m_loopEvent;
    int64_t m_duration = 0;
    int64_t m_customDuration = 0;
    uint16_t m_id = 0;
    Qvc::EffectSource m_source = Qvc::EffectSourceNeutral;
};

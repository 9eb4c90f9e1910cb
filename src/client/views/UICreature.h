#pragma once

#include "client/common/Const.h"
#include "client/world/Declarations.h"

#include "framework/ui/UIWidget.h"

class Outfit;

/// Shows a creature's outfit fitted into the padding rect, in the widget's image colour. Without a
/// creature, an outfit (set by script or by the outfit style keys) makes one for the widget.
class UICreature : public UIWidget
{
public:
    void drawSelf(Fw::DrawPane drawPane) override;

    /// Stores the creature; nothing else changes.
    void setCreature(const CreaturePtr& creature);
    /// Makes a creature when there is none, gives it the widget's direction, animation and walk speed,
    /// then the outfit.
    void setOutfit(const Outfit& outfit);
    void setDirection(Qvc::Direction direction);
    /// With a creature, also its walking animation in place at the widget's walk speed.
    void setAnimate(bool animate);
    void setFixedCreatureSize(bool fixed);
    /// Below 2 gives 1; with a creature, also its animation speed.
    void setWalkSpeed(int speed);

    const CreaturePtr& getCreature() const { return m_creature; }
    Qvc::Direction getDirection() const { return m_direction; }
    bool isAnimating() const { return m_animate; }
    bool isFixedCreatureSize() const { return m_fixedCreatureSize; }
    int getWalkSpeed() const { return m_walkSpeed; }

protected:
    void onStyleApply(const std::string& styleName, const QvMLNodePtr& styleNode) override;

private:
    /// The outfit of the creature, or a default one without creature, changed by `change`, then set.
    template <typename Change> void changeOutfit(Change change);

    CreaturePtr m_creature;
    bool m_fixedCreatureSize = false;
    Qvc::Direction m_direction = Qvc::South;
    bool m_animate = false;
    int m_walkSpeed = 100;
};

using UICreaturePtr = std::shared_ptr<UICreature>;

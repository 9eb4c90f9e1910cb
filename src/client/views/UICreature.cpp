/*
 * Draws a creature's outfit over the base widget. Direction, animation and walk speed are kept in
 * the widget and passed on by their setters when there is a creature; `setOutfit` passes all three
 * again, so values set earlier reach a creature made later. The style keys run through the same
 * setters, in the order of the style's children.
 */
#include "client/views/UICreature.h"

#include "client/draw/CreatureDrawing.h"
#include "client/views/GameStyleKey.h"
#include "client/world/Creature.h"
#include "client/world/Outfit.h"

#include "framework/graphics/Painter.h"
#include "framework/ui/UIManager.h"
#include "framework/ui/UIStyleValues.h"

#include <algorithm>

namespace {

/// The walk speed as the creature takes it: at least 1, and 1 for anything below 2.
int effectiveWalkSpeed(int speed)
{
    return speed < 2 ? 1 : speed;
}

} // namespace

void UICreature::drawSelf(Fw::DrawPane drawPane)
{
    UIWidget::drawSelf(drawPane);
    if (!(drawPane & Fw::ForegroundPane) || !g_painter)
        return;
    // Held while it draws: a script run from the drawing may replace it.
    if (const CreaturePtr creature = m_creature) {
        // Set right before drawing, since the base widget's drawing may have left another colour
        // on the painter.
        g_painter->setColor(getImageColor());
        creaturedraw::drawOutfit(*creature, getPaddingRect(), !m_fixedCreatureSize, m_animate);
    }
}

void UICreature::setCreature(const CreaturePtr& creature)
{
    // The creature keeps its own direction and speed until one of the setters runs. Null is
    // accepted: the widget then draws no outfit, and the next `setOutfit` makes a new creature.
    m_creature = creature;
    g_ui.notifyUiChanged();
}

void UICreature::setOutfit(const Outfit& outfit)
{
    // An existing creature is changed in place, so whoever shares it sees the new outfit too.
    if (!m_creature)
        m_creature = std::make_shared<Creature>();
    m_creature->setDirection(m_direction);
    m_creature->setAnimateInPlace(m_animate);
    m_creature->setAnimationSpeedPercent(effectiveWalkSpeed(m_walkSpeed));
    m_creature->setOutfit(outfit);
    g_ui.notifyUiChanged();
}

void UICreature::setDirection(Qvc::Direction direction)
{
    m_direction = direction;
    if (m_creature)
        m_creature->setDirection(direction);
    g_ui.notifyUiChanged();
}

void UICreature::setAnimate(bool animate)
{
    m_animate = animate;
    if (m_creature) {
        m_creature->setAnimateInPlace(animate);
        // Sent along because `setCreature` does not pass on the widget's speed.
        m_creature->setAnimationSpeedPercent(effectiveWalkSpeed(m_walkSpeed));
    }
    g_ui.notifyUiChanged();
}

void UICreature::setFixedCreatureSize(bool fixed)
{
    m_fixedCreatureSize = fixed;
    g_ui.notifyUiChanged();
}

void UICreature::setWalkSpeed(int speed)
{
    // Stored already limited, so limiting it again in the other setters changes nothing: 0 is
    // stored as 1 and stays 1.
    m_walkSpeed = effectiveWalkSpeed(speed);
    if (m_creature)
        m_creature->setAnimationSpeedPercent(m_walkSpeed);
}

template <typename Change> void UICreature::changeOutfit(Change change)
{
    // Works on a copy and sets it back whole. With "outfit-id" followed by "outfit-head", the
    // first key makes the creature and the second starts from the outfit just set, so the parts
    // add up.
    Outfit outfit = m_creature ? m_creature->getOutfit() : Outfit();
    change(outfit);
    setOutfit(outfit);
}

void UICreature::onStyleApply(const std::string& styleName, const QvMLNodePtr& styleNode)
{
    UIWidget::onStyleApply(styleName, styleNode);
    // Built on the first call and shared by all widgets of this class.
    static const GameStyleKey fixedSizeKey("fixed-creature-size");
    static const GameStyleKey directionKey("direction");
    static const GameStyleKey outfitIdKey("outfit-id");
    static const GameStyleKey headKey("outfit-head");
    static const GameStyleKey bodyKey("outfit-body");
    static const GameStyleKey legsKey("outfit-legs");
    static const GameStyleKey feetKey("outfit-feet");
    static const GameStyleKey walkSpeedKey("walk-speed");
    forEachStyleChild(*styleNode, [this](const QvMLNodePtr& node) {
        const std::string_view tag = node->tag();
        if (fixedSizeKey.matches(tag))
            setFixedCreatureSize(node->value<bool>());
        else if (directionKey.matches(tag))
            setDirection(Qvc::Direction(node->value<int>()));
        else if (outfitIdKey.matches(tag))
            changeOutfit([id = node->value<int>()](Outfit& outfit) { outfit.setId(id); });
        else if (headKey.matches(tag))
            changeOutfit([index = node->value<int>()](Outfit& outfit) { outfit.setHead(index); });
        else if (bodyKey.matches(tag))
            changeOutfit([index = node->value<int>()](Outfit& outfit) { outfit.setBody(index); });
        else if (legsKey.matches(tag))
            changeOutfit([index = node->value<int>()](Outfit& outfit) { outfit.setLegs(index); });
        else if (feetKey.matches(tag))
            changeOutfit([index = node->value<int>()](Outfit& outfit) { outfit.setFeet(index); });
        else if (walkSpeedKey.matches(tag))
            setWalkSpeed(node->value<int>());
    });
}

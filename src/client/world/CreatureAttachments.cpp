// What the server and scripts attach to a creature beside its outfit: the title's colour, font and
// shader, the text below it, the special, static and timed squares and the attached effects.

#include "client/world/Creature.h"

#include "client/world/Effect.h"
#include "client/world/Outfit.h"
#include "client/world/StaticText.h"
#include "client/world/WorldHooks.h"

#include "framework/core/EventDispatcher.h"

void Creature::setTitleColorIndex(uint8_t colorIndex)
{
    m_titleColor = getOutfitColor(colorIndex);
}

void Creature::setTitleStyling(const std::string& font)
{
    m_titleFont = font.empty() ? kDefaultTitleFont : font;
}

void Creature::setTitleShader(const std::string& name)
{
    const WorldHooks* hooks = worldHooks();
    m_titleShader = name.empty() || !hooks ? std::string() : hooks->findTitleShader(name);
}

void Creature::clearTitle()
{
    setTitle(std::string());
    m_titleColor = Color::white;
}

void Creature::setText(const std::string& text, const Color& color)
{
    StaticText::setLabel(m_staticText, text, color);
}

std::string Creature::getText() const
{
    return StaticText::labelText(m_staticText);
}

void Creature::clearText()
{
    setText(std::string(), Color::white);
}

void Creature::setSpecialSquareColor(const Color& color)
{
    m_specialSquareColor = color;
    m_showSpecialSquare = true;
}

void Creature::showStaticSquare(const Color& color)
{
    m_staticSquareColor = color;
    m_showStaticSquare = true;
}

void Creature::addTimedSquare(uint8_t colorIndex)
{
    m_showTimedSquare = true;
    m_timedSquareColor = Color::from8bit(colorIndex);
    // Not kept: an earlier square's hide also hides a square shown after it.
    auto self = selfAs<Creature>();
    dispatcher().scheduleEvent([self] { self->m_showTimedSquare = false; }, kTimedSquareMs);
}

void Creature::addEffect(uint16_t effectId)
{
    ++m_attachedEffectCounter;
    const EffectPtr effect = Effect::createPooled();
    effect->setId(effectId);
    effect->restartTimer();
    effect->updateDuration();
    m_attachedEffects[m_attachedEffectCounter % kAttachedEffectSlots] = effect;
}

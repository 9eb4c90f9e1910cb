// What the server and scripts attach to a creature beside its outfit: the title's colour, font and
// shader, the text below it, the special, static and timed squares, the attached effects, the widgets
// that follow it and the status pictures.

#include "client/world/Creature.h"

#include "client/world/Effect.h"
#include "client/world/Outfit.h"
#include "client/world/StaticText.h"
#include "client/world/WorldHooks.h"
#include "client/world/WorldSeams.h"

#include "framework/core/EventDispatcher.h"
#include "framework/ui/UIWidget.h"

#include <algorithm>

// Stores what is drawn around a creature besides its outfit. The setters mostly write fields, and
// what ends by itself does so in one of two ways: the timed square and the shield blink through
// dispatcher events that hold a reference to the creature, attached effects through a sweep that
// empties their slots. Widgets live in lists passed in by the caller, and the shared helpers take
// a widget out of its list before destroying it.
void Creature::setTitleColorIndex(uint8_t colorIndex)
{
    m_titleColor = getOutfitColor(colorIndex);
}

void Creature::setTitle(const std::string& title, const std::string& font, const Color& color)
{
    // An empty font keeps the current one, whereas setTitleStyling() turns an empty font into the
    // default.
    if (!font.empty())
        m_titleFont = font;
    m_titleColor = color;
    m_title = title;
}

void Creature::setTitleStyling(const std::string& font)
{
    m_titleFont = font.empty() ? kDefaultTitleFont : font;
}

void Creature::setTitleShader(const std::string& name)
{
    const WorldHooks* hooks = worldHooks();
    // Without a name or without hooks the program becomes null, so an earlier shader does not
    // linger.
    m_titleShader = name.empty() || !hooks ? nullptr : hooks->getTitleShaderProgram(name);
}

void Creature::clearTitle()
{
    setTitle(std::string());
    // Has to follow setTitle(), which overwrites the colour with its own default argument.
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
    // The counter walks the slots in a ring, so a new effect replaces the one added longest ago,
    // even when another slot has already been emptied.
    m_attachedEffects[m_attachedEffectCounter % kAttachedEffectSlots] = effect;
}

void Creature::dropExpiredEffects()
{
    for (EffectPtr& effect : m_attachedEffects) {
        // Only the slot is emptied and the container keeps its size, so readers must expect null
        // entries.
        if (effect && effect->isExpired())
            effect = nullptr;
    }
}

void Creature::addWidget(std::vector<UIWidgetPtr>& list, const UIWidgetPtr& widget)
{
    if (widget && std::find(list.begin(), list.end(), widget) == list.end())
        list.push_back(widget);
}

void Creature::removeWidget(std::vector<UIWidgetPtr>& list, const UIWidgetPtr& widget)
{
    if (!widget)
        return;
    // Taken out before destroying: a widget's destroy events may reach back into this list.
    const auto removed = std::remove(list.begin(), list.end(), widget);
    // A widget that is not in this list is left alone, not destroyed.
    if (removed == list.end())
        return;
    list.erase(removed, list.end());
    widget->destroy();
}

void Creature::clearWidgetList(std::vector<UIWidgetPtr>& list)
{
    std::vector<UIWidgetPtr> taken;
    // The destroy events see an empty list, and a widget they add stays in it instead of being
    // destroyed by this loop.
    taken.swap(list);
    for (const auto& widget : taken)
        widget->destroy();
}

void Creature::clearWidgets()
{
    clearTopWidgets();
    clearBottomWidgets();
    clearDirectionalWidgets();
}

void Creature::setStatusPicture(StatusImage image, const std::string& fileName)
{
    StatusPicture& picture = m_statusPictures[image];
    // Reset first, so a missing source or a failed load leaves no picture rather than the previous
    // one.
    picture = {};
    TextureSource* source = world::textureSource();
    if (!source)
        return;
    Size size;
    picture.texture = source->getTexture(fileName, size);
    if (picture.texture && size.width() > 0 && size.height() > 0)
        picture.quad = Rect(0, 0, size.width(), size.height());
}

void Creature::setShieldTexture(const std::string& fileName, bool blink)
{
    setStatusPicture(ShieldImage, fileName);
    m_showShieldTexture = true;
    // Only the change from steady to blinking starts a chain of events; a shield that already
    // blinks keeps the chain it has.
    if (blink && !m_shieldBlink)
        scheduleShieldBlink();
    m_shieldBlink = blink;
}

void Creature::scheduleShieldBlink()
{
    auto self = selfAs<Creature>();
    dispatcher().scheduleEvent([self] { self->updateShield(); }, kShieldBlinkMs);
}

void Creature::updateShield()
{
    m_showShieldTexture = !m_showShieldTexture;
    if (m_shield != 0) {
        if (m_shieldBlink)
            scheduleShieldBlink();
        else
            m_showShieldTexture = true;
    } else if (!m_shieldBlink) {
        m_showShieldTexture = true;
    }
}

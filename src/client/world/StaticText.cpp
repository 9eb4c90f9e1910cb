/*
 * Collects the lines of a speech bubble, composes them into wrapped text and takes them away as
 * they expire. One pending event at a time serves the oldest line: addMessage starts it, and
 * update drops that line, then composes and schedules again or asks the map to remove the bubble.
 * Plain labels skip this and set their text directly. Every change of text or font measures the
 * text again, as getTextRect relies on that size.
 */
#include "client/world/StaticText.h"

#include "client/world/Map.h"
#include "client/world/WorldSeams.h"

#include "framework/core/Clock.h"
#include "framework/core/EventDispatcher.h"
#include "framework/core/Logger.h"

#include <algorithm>

bool StaticText::addMessage(const std::string& name, Qvc::MessageMode mode, const std::string& text)
{
    if (!m_messages.empty()) {
        if (m_name != name || m_mode != mode)
            return false;
        // The twelfth line pushes out the oldest. The pending event was timed for that line and
        // would remove the next one too early, so it is cancelled and scheduled anew below.
        if (m_messages.size() >= size_t(kMaxLines)) {
            m_messages.pop_front();
            if (m_updateEvent) {
                m_updateEvent->cancel();
                m_updateEvent.reset();
            }
        }
    } else {
        m_name = name;
        m_mode = mode;
    }

    // 60 ms for each byte, at least 3 seconds: 100 bytes last 6000 ms, and 12000 ms when yelled.
    // The mode must be set before this, as isYell reads it.
    int64_t lifetime = std::max<int64_t>(3000, 60 * int64_t(text.size()));
    if (isYell())
        lifetime *= 2;
    m_messages.push_back({text, g_clock.millis() + lifetime});

    compose();
    // An event still pending belongs to the front line, which a line added at the back does not
    // change.
    if (!m_updateEvent)
        scheduleUpdate();
    return true;
}

void StaticText::setText(const std::string& text)
{
    m_text = text;
    measure();
}

void StaticText::setLabel(std::shared_ptr<StaticText>& label, const std::string& text, const Color& color)
{
    if (!label)
        label = std::make_shared<StaticText>();
    label->setText(text);
    label->setColor(color);
}

std::string StaticText::labelText(const std::shared_ptr<StaticText>& label)
{
    return label ? label->getText() : std::string();
}

void StaticText::setFont(const std::string& font)
{
    m_font = font;
    measure();
}

void StaticText::measure()
{
    m_textSize = world::textMetrics().textSize(m_text, m_font);
}

void StaticText::compose()
{
    std::string text;
    switch (m_mode) {
    case Qvc::MessageSay:
    case Qvc::MessageNpcFrom:
        text = m_name + " says:\n";
        break;
    case Qvc::MessageWhisper:
        text = m_name + " whispers:\n";
        break;
    case Qvc::MessageYell:
        text = m_name + " yells:\n";
        break;
    case Qvc::MessageGamemasterBroadcast:
        text = m_name + " says:\n";
        // Set on each compose, so it replaces a colour given through setColor.
        m_color = Color(95, 247, 247);
        break;
    case Qvc::MessageBarkLow:
    case Qvc::MessageBarkLoud:
    case Qvc::MessageMonsterSay:
    case Qvc::MessageMonsterYell:
        break;
    default:
        g_logger.warning("Unknown speak type: {}", int(m_mode));
        break;
    }

    for (size_t i = 0; i < m_messages.size(); ++i) {
        if (i > 0)
            text += '\n';
        text += m_messages[i].text;
    }
    m_text = world::textMetrics().wrapText(text, m_font, kWrapWidth);
    measure();
}

void StaticText::scheduleUpdate()
{
    if (m_messages.empty())
        return;
    // The difference on the low 32 bits, as the dispatcher's own due times.
    const int32_t left = int32_t(uint32_t(m_messages.front().expiry) - uint32_t(g_clock.millis()));
    auto self = selfAs<StaticText>();
    // A short line may expire while it waits behind a longer one; its time left is then negative,
    // and it goes with a delay of 0.
    m_updateEvent = g_dispatcher.scheduleEvent([self] { self->update(); }, std::max(0, left));
}

void StaticText::update()
{
    // This event has run; forgetting it lets addMessage schedule a new one.
    m_updateEvent.reset();
    if (!m_messages.empty())
        m_messages.pop_front();
    if (!m_messages.empty()) {
        compose();
        scheduleUpdate();
        return;
    }
    auto self = selfAs<StaticText>();
    // The removal is queued as an event of its own instead of running inside update.
    g_dispatcher.addEvent([self] { g_map.removeThing(self); });
}

Rect StaticText::getTextRect(const Point& dest, const Rect& parent) const
{
    const int w = m_textSize.width();
    const int h = m_textSize.height();
    // With dest (100, 100) and a text of 60 x 14, the rectangle starts at (90, 76) and ends 10
    // pixels above dest.
    Rect rect(dest.x - w / 2 + 20, dest.y - h - 10, w, h);
    // A text without width or height shows nothing, so it may stay where it is.
    rect.bind(parent);
    return rect;
}

void StaticText::drawText(const Point& dest, const Rect& parent)
{
    if (WorldPainter* painter = world::painter())
        painter->drawText(m_text, m_font, getTextRect(dest, parent), m_color);
}

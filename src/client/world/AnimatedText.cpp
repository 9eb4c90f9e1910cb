/*
 * Runs a short-lived text on the map: onAppear restarts the timer that both the merge window and
 * the movement read, and schedules the removal. Merging adds another text's number to this one, so
 * that several numbers can show as one sum. Drawing takes its place from the elapsed time, the
 * mode and the size measured in setText, and shows nothing when that place is not visible.
 */
#include "client/world/AnimatedText.h"

#include "client/world/Item.h"
#include "client/world/Map.h"
#include "client/world/Outfit.h"
#include "client/world/ThingPool.h"
#include "client/world/WorldSeams.h"
#include "client/world/WorldTime.h"

#include "framework/core/EventDispatcher.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <fmt/format.h>

namespace {

constexpr int kRiseLifetimeMs = 1000;
constexpr int kBobLifetimeMs = 5000;
constexpr uint8_t kModeRise = 0;
constexpr uint8_t kModeBob = 2;

bool sameChannels(const Color& a, const Color& b)
{
    return a.rByte() == b.rByte() && a.gByte() == b.gByte() && a.bByte() == b.bByte() && a.aByte() == b.aByte();
}

} // namespace

AnimatedText::AnimatedText() : m_timer(world::clock()) {}

AnimatedTextPtr AnimatedText::createPooled()
{
    return makePooled<AnimatedText>();
}

void AnimatedText::onAppear()
{
    m_timer.restart();
    // The event holds a shared pointer, so the text stays alive until it is removed. The mode is
    // read now, so it must be set before the text appears; a later change does not alter the
    // lifetime.
    auto self = selfAs<AnimatedText>();
    world::dispatcher().scheduleEvent([self] { g_map.removeThing(self); },
                                      m_mode == kModeBob ? kBobLifetimeMs : kRiseLifetimeMs);
}

void AnimatedText::setColorIndex(uint8_t colorIndex)
{
    m_color = getOutfitColor(colorIndex);
}

void AnimatedText::setText(const std::string& text)
{
    m_text = text;
    // Measured here once, so that getTextRect can centre the text without measuring it on every
    // draw.
    m_textSize = world::textMetrics().textSize(m_text, kFont);
}

std::optional<int64_t> AnimatedText::parseWholeNumber(const std::string& text)
{
    size_t start = 0;
    while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start])))
        ++start;
    const char* first = text.data() + start;
    const char* last = text.data() + text.size();
    // from_chars takes no plus sign; a stream read would.
    if (first != last && *first == '+')
        ++first;
    int64_t value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    // The whole rest of the text must be digits with an optional sign: "+25" gives 25, while
    // "12a", "25 ", an empty text and a number beyond int64_t give nothing.
    if (error != std::errc() || end != last || first == last)
        return std::nullopt;
    return value;
}

std::string AnimatedText::formatNumber(int64_t value)
{
    // Each limit belongs to the smaller form: 1000 stays "1000", 1001 becomes "1.0k" and 1000000
    // is "1000.0k". Negative numbers are written in full.
    if (value <= 1000)
        return std::to_string(value);
    if (value <= 1000000)
        return fmt::format("{:.1f}k", float(value) / 1000.0f);
    return fmt::format("{:.1f}m", float(value) / 1000000.0f);
}

bool AnimatedText::merge(const AnimatedText& other)
{
    // The window counts from this text's own appearance, and merging does not restart it.
    if (!sameChannels(m_color, other.m_color) || m_item != other.m_item || m_timer.ticksElapsed() > kMergeWindowMs ||
        m_mode != other.m_mode || m_value == 0)
        return false;
    const std::optional<int64_t> number = parseWholeNumber(other.m_text);
    if (!number)
        return false;
    // Wrapping, not overflowing, on absurd sums from a hostile server.
    const int64_t sum = int64_t(uint64_t(m_value) + uint64_t(*number));
    // The text may be shortened while m_value keeps the exact sum: 900 and 300 show "1.2k", and
    // the next number is added to 1200.
    setText(formatNumber(sum));
    m_value = sum;
    return true;
}

std::optional<Rect> AnimatedText::getTextRect(const Point& dest, const Rect& visibleRect) const
{
    const float t = float(m_timer.ticksElapsed());
    int y = dest.y;
    // Rising starts 8 pixels below the given point and climbs 48 pixels a second, so after 500 ms
    // it is 16 above. Bobbing swings 10 pixels either way, about once every 942 ms.
    if (m_mode == kModeRise)
        y = int(float(dest.y) + 8.0f - t * 48.0f / 1000.0f);
    else if (m_mode == kModeBob)
        y = int(float(dest.y) - std::sin(t / 150.0f) * 10.0f);
    y += m_offset.y;
    int x = dest.x - m_textSize.width() / 2 + 24 + m_offset.x;
    // Moves the text right to make room for the item drawn on its left.
    if (m_item)
        x += 32;
    const Rect rect(x, y, m_textSize.width(), m_textSize.height());
    // Both corners must be inside, so a text that is partly cut off is not shown; a bobbing text
    // skips this test.
    if (m_mode != kModeBob && !(visibleRect.contains(Point(rect.left(), rect.top())) &&
                                visibleRect.contains(Point(rect.right(), rect.bottom()))))
        return std::nullopt;
    return rect;
}

void AnimatedText::drawText(const Point& dest, const Rect& visibleRect)
{
    const std::optional<Rect> rect = getTextRect(dest, visibleRect);
    WorldPainter* painter = world::painter();
    if (!rect || !painter)
        return;
    if (m_item) {
        const int size = m_item->getExactSize();
        painter->setOpacity(1.0f);
        m_item->draw(Point(rect->x() - size, rect->y() - size / 3), 0.9f, true, nullptr);
    }
    painter->drawText(m_text, kFont, *rect, m_color);
}

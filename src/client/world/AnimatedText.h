#pragma once

#include "client/world/Thing.h"

#include "framework/core/Timer.h"
#include "framework/util/rect.h"
#include "framework/util/size.h"

#include <cstdint>
#include <optional>
#include <string>

/// A short coloured text that floats over a square (damage, healing, experience) and leaves the map
/// by itself. Numbers arriving on one square in quick succession merge into one shortened sum.
class AnimatedText : public Thing
{
public:
    static constexpr const char* kFont = "verdana-11px-rounded";
    /// How long a text may be on its square and still take in another number.
    static constexpr int kMergeWindowMs = 100;

    AnimatedText();

    /// A text from the pool the protocol draws from.
    static AnimatedTextPtr createPooled();

    bool isAnimatedText() const override { return true; }
    void onAppear() override;

    /// The colour of an outfit colour index.
    void setColorIndex(uint8_t colorIndex);
    void setColor(const Color& color) { m_color = color; }
    void setText(const std::string& text);
    void setMode(uint8_t mode) { m_mode = mode; }
    void setItem(const ItemPtr& item) { m_item = item; }
    void setOffset(const Point& offset) { m_offset = offset; }
    void setValue(int64_t value) { m_value = value; }

    const Color& getColor() const { return m_color; }
    const std::string& getText() const { return m_text; }
    const Size& getTextSize() const { return m_textSize; }
    uint8_t getMode() const { return m_mode; }
    const ItemPtr& getItem() const { return m_item; }
    const Point& getOffset() const { return m_offset; }
    int64_t getValue() const { return m_value; }
    const Timer& getTimer() const { return m_timer; }

    /// Adds a newer numeric text on the same square to this one; false, unchanged, when the two
    /// differ in look or mode, this one is too old, or either is no number.
    bool merge(const AnimatedText& other);
    /// Where the text is drawn for an anchor; empty when the text would leave `visibleRect` (a
    /// bobbing text is always drawn).
    std::optional<Rect> getTextRect(const Point& dest, const Rect& visibleRect) const;
    void drawText(const Point& dest, const Rect& visibleRect);

    /// The text as a whole number: an optional sign and decimal digits after leading white space,
    /// nothing else after them.
    static std::optional<int64_t> parseWholeNumber(const std::string& text);
    /// A number as shown: plain up to 1000, "1.1k" up to a million, "1.2m" above.
    static std::string formatNumber(int64_t value);

private:
    Color m_color = Color::white;
    Timer m_timer;
    std::string m_text;
    Size m_textSize;
    Point m_offset;
    ItemPtr m_item;
    uint8_t m_mode = 0;
    int64_t m_value = 0;
};

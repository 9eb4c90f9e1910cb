#pragma once

#include "client/common/Const.h"
#include "client/world/Thing.h"

#include "framework/core/ScheduledEvent.h"
#include "framework/util/rect.h"
#include "framework/util/size.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

/// A speech bubble over a square: the lines one speaker said there in one mode, under a header that
/// names the speaker. Each line expires on its own; the bubble leaves the map with its last line.
/// Creatures and tiles also use one as a plain label through setText.
class StaticText : public Thing
{
public:
    static constexpr int kMaxLines = 11;
    static constexpr int kWrapWidth = 275;
    static constexpr const char* kDefaultFont = "verdana-11px-rounded";

    bool isStaticText() const override { return true; }

    /// Joins a line to the bubble; false, unchanged, for another speaker or mode.
    bool addMessage(const std::string& name, Qvc::MessageMode mode, const std::string& text);
    /// Sets the shown text directly, leaving the lines alone.
    void setText(const std::string& text);
    /// Shows the text in the colour on a plain label, making the label on first use.
    static void setLabel(std::shared_ptr<StaticText>& label, const std::string& text, const Color& color);
    /// The label's text; empty without a label.
    static std::string labelText(const std::shared_ptr<StaticText>& label);
    void setFont(const std::string& font);
    void setColor(const Color& color) { m_color = color; }
    const Color& getColor() const { return m_color; }

    /// Draws the text centred above `dest`, moved inside `parent` unless that is the null rectangle.
    void drawText(const Point& dest, const Rect& parent);
    /// Where drawText puts the text.
    Rect getTextRect(const Point& dest, const Rect& parent) const;

    const std::string& getName() const { return m_name; }
    Qvc::MessageMode getMessageMode() const { return m_mode; }
    /// The newest line, empty without lines.
    std::string getFirstMessage() const { return m_messages.empty() ? std::string() : m_messages.back().text; }
    /// The composed text as shown (wrapped).
    const std::string& getText() const { return m_text; }
    const std::string& getFont() const { return m_font; }
    const Size& getTextSize() const { return m_textSize; }
    int getMessageCount() const { return static_cast<int>(m_messages.size()); }
    bool isYell() const { return m_mode == Qvc::MessageYell || m_mode == Qvc::MessageBarkLoud; }

private:
    struct Line
    {
        std::string text;
        int64_t expiry = 0; ///< ms of the frame clock
    };

    void compose();
    void scheduleUpdate();
    void update();
    void measure();

    std::deque<Line> m_messages;
    std::string m_name;
    Qvc::MessageMode m_mode = Qvc::MessageNone;
    Color m_color = Color::white;
    std::string m_text;
    std::string m_font = kDefaultFont;
    Size m_textSize;
    ScheduledEventPtr m_updateEvent;
};

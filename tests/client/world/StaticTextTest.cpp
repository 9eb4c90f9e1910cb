/*
 * Tests the speech bubble: how long its lines live, which messages it joins, its header and
 * colour, and how it wraps and is placed. The fixture installs text metrics of ten pixels a
 * character and 14 a line, so sizes in the tests can be worked out from string lengths. Expiry is
 * driven by advance(), which also runs a frame when given 0 ms. The last test checks the metrics
 * class alone, since the bubble tests lean on it.
 */
#include "MapFixture.h"

#include <gmock/gmock.h>

namespace {

/// Ten pixels a byte, 14 a line, wrapped as the fixed-width stand-in does.
class TenPixelMetrics : public FixedWidthTextMetrics
{
public:
    TenPixelMetrics() : FixedWidthTextMetrics(10, 14) {}
};

class StaticTextTest : public MapTest
{
protected:
    void SetUp() override
    {
        MapTest::SetUp();
        world::setTextMetrics(&m_metrics);
    }
    void TearDown() override
    {
        // The metrics object is a member of the fixture and dies with it, so the pointer set in
        // SetUp() must be withdrawn before that.
        world::setTextMetrics(nullptr);
        MapTest::TearDown();
    }

    TenPixelMetrics m_metrics;
};

TEST_F(StaticTextTest, LinesLiveByTheirLengthAndTwiceAsLongYelled)
{
    const struct
    {
        size_t length;
        Qvc::MessageMode mode;
        int64_t lifetime;
    } cases[] = {
        {10, Qvc::MessageSay, 3000},
        {100, Qvc::MessageSay, 6000},
        {100, Qvc::MessageYell, 12000},
        {10, Qvc::MessageBarkLoud, 6000},
    };
    for (const auto& c : cases) {
        auto text = std::make_shared<StaticText>();
        ASSERT_TRUE(text->addMessage("Ann", c.mode, std::string(c.length, 'a')));
        // Stops one millisecond short, so the two checks pin the exact moment of expiry.
        advance(c.lifetime - 1);
        EXPECT_EQ(text->getMessageCount(), 1) << c.length << " " << int(c.mode);
        advance(1);
        EXPECT_EQ(text->getMessageCount(), 0) << c.length << " " << int(c.mode);
    }
}

TEST_F(StaticTextTest, ABubbleJoinsOneSpeakerAndModeAndHoldsElevenLines)
{
    auto text = std::make_shared<StaticText>();
    EXPECT_TRUE(text->addMessage("Ann", Qvc::MessageSay, "one"));
    EXPECT_TRUE(text->addMessage("Ann", Qvc::MessageSay, "two"));
    EXPECT_FALSE(text->addMessage("Bob", Qvc::MessageSay, "three"));
    EXPECT_FALSE(text->addMessage("Ann", Qvc::MessageWhisper, "three"));
    EXPECT_EQ(text->getText(), "Ann says:\none\ntwo");

    // Ten more lines make twelve in all. The limit is eleven, so the oldest, "one", is dropped and
    // the header stays.
    for (int i = 3; i <= 12; ++i)
        text->addMessage("Ann", Qvc::MessageSay, std::to_string(i));
    EXPECT_EQ(text->getMessageCount(), 11);
    EXPECT_THAT(text->getText(), ::testing::StartsWith("Ann says:\ntwo\n3\n"));
    EXPECT_THAT(text->getText(), ::testing::EndsWith("\n12"));

    // The drop cancelled the pending expiry; the new one still removes the lines, one per frame
    // once they are all due.
    advance(3000);
    EXPECT_EQ(text->getMessageCount(), 10);
    for (int frame = 0; frame < 10; ++frame)
        advance(0);
    EXPECT_EQ(text->getMessageCount(), 0);
}

TEST_F(StaticTextTest, HeadersAndColoursByMode)
{
    const struct
    {
        Qvc::MessageMode mode;
        const char* text;
    } cases[] = {
        {Qvc::MessageSay, "Ann says:\nhi"},
        {Qvc::MessageWhisper, "Ann whispers:\nhi"},
        {Qvc::MessageYell, "Ann yells:\nhi"},
        {Qvc::MessageNpcFrom, "Ann says:\nhi"},
        {Qvc::MessageBarkLow, "hi"},
        {Qvc::MessageBarkLoud, "hi"},
        {Qvc::MessageMonsterSay, "hi"},
        {Qvc::MessageMonsterYell, "hi"},
        {Qvc::MessageGamemasterBroadcast, "Ann says:\nhi"},
    };
    for (const auto& c : cases) {
        // A new bubble for each mode, because one that already has a mode refuses messages of
        // another.
        auto text = std::make_shared<StaticText>();
        text->addMessage("Ann", c.mode, "hi");
        EXPECT_EQ(text->getText(), c.text) << int(c.mode);
        EXPECT_EQ(text->getColor(), c.mode == Qvc::MessageGamemasterBroadcast ? Color(95, 247, 247) : Color::white);
    }

    auto unknown = std::make_shared<StaticText>();
    // A mode without a rule still shows its text, with no header, and leaves a warning.
    unknown->addMessage("Ann", Qvc::MessageLook, "hi");
    EXPECT_EQ(unknown->getText(), "hi");
    EXPECT_THAT(logged(Fw::LogWarning), ::testing::Contains("Unknown speak type: 20"));
}

TEST_F(StaticTextTest, LongLinesWrapAtTheBubbleWidth)
{
    auto text = std::make_shared<StaticText>();
    text->addMessage("Ann", Qvc::MessageBarkLow, std::string(20, 'a') + " " + std::string(20, 'b'));
    // The line break takes the place of the space. Each line is 20 * 10 = 200 pixels wide, and two
    // lines are 28 high.
    EXPECT_EQ(text->getText(), std::string(20, 'a') + "\n" + std::string(20, 'b'));
    EXPECT_EQ(text->getTextSize(), Size(200, 28));
}

TEST_F(StaticTextTest, TextRectangleSitsAboveThePointAndInsideTheParent)
{
    auto text = std::make_shared<StaticText>();
    text->setText("0123456789");
    ASSERT_EQ(text->getTextSize(), Size(100, 14));
    // Without a parent the rectangle is centred 20 pixels right of the point, 500 - 50 + 20 = 470,
    // and its lower edge is 10 above it, 300 - 14 - 10 = 276. A parent then pushes it inside: a
    // right edge at 521 gives x = 421.
    const struct
    {
        Rect parent;
        Rect expected;
    } cases[] = {
        {Rect(), Rect(470, 276, 100, 14)},
        {Rect(0, 0, 521, 1000), Rect(421, 276, 100, 14)},
        {Rect(480, 280, 200, 200), Rect(480, 280, 100, 14)},
        {Rect(400, 0, 50, 1000), Rect(400, 276, 100, 14)}, // narrower than the text: the left edge wins
    };
    for (const auto& c : cases)
        EXPECT_EQ(text->getTextRect(Point(500, 300), c.parent), c.expected) << c.parent;

    PainterRecorder painter;
    world::setPainter(&painter);
    text->setColor(Color::red);
    text->drawText(Point(500, 300), Rect());
    // Withdrawn before the ASSERT below, which can leave the function early while the painter is a
    // local object.
    world::setPainter(nullptr);
    ASSERT_EQ(painter.texts.size(), 1u);
    EXPECT_EQ(painter.texts[0].rect, Rect(470, 276, 100, 14));
    EXPECT_EQ(painter.texts[0].color, Color::red);
}

TEST(FixedWidthTextMetricsTest, WrapsAtSpacesElseMidWord)
{
    const FixedWidthTextMetrics metrics(10, 14);
    const struct
    {
        const char* text;
        int width;
        const char* wrapped;
    } cases[] = {
        {"", 50, ""},
        {"abc def", 50, "abc\ndef"},
        {"abcdefgh", 50, "abcde\nfgh"},
        {"ab\ncd", 50, "ab\ncd"},
        {"a b c", 10, "a\nb\nc"},
        {"abc", 0, "a\nb\nc"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(metrics.wrapText(c.text, "", c.width), c.wrapped) << c.text;
    EXPECT_EQ(metrics.textSize("ab\nabcd", ""), Size(40, 28));
    EXPECT_EQ(metrics.textSize("", ""), Size(0, 0));
}

} // namespace

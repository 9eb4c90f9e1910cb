/*
 * Checks a progress rectangle in three ways: the number it keeps, the pixels it draws and the
 * triangles it computes. The pixel test sets a percent, renders and then probes points, since a
 * probe reads what the last render drew. The triangle test calls a static function with a
 * rectangle and a percent, so it needs neither a widget nor a render.
 */
#include "GameWidgetFixture.h"

#include "client/views/UIProgressRect.h"

#include <limits>

namespace {

using UIProgressRectTest = GameWidgetTest;

TEST_F(UIProgressRectTest, ThePercentStaysWithinZeroAndAHundred)
{
    const auto widget = std::make_shared<UIProgressRect>();
    // NaN compares false with both limits, so a clamp that only replaces values found below 0 or
    // above 100 would let it through; it has to come out as 0.
    const std::pair<float, float> cases[] = {{42.5f, 42.5f},
                                             {150.0f, 100.0f},
                                             {-5.0f, 0.0f},
                                             {std::numeric_limits<float>::quiet_NaN(), 0.0f},
                                             {std::numeric_limits<float>::infinity(), 100.0f}};
    for (const auto& [given, kept] : cases) {
        widget->setPercent(given);
        EXPECT_EQ(widget->getPercent(), kept) << given;
    }
    widget->applyStyle(styleNode("ProgressRect\n  percent: 250\n"));
    EXPECT_EQ(widget->getPercent(), 100.0f);
}

TEST_F(UIProgressRectTest, WhatIsLeftEmptiesClockwiseFromTwelveOClock)
{
    // A 40 x 40 red rectangle at (100, 100); each quarter is probed at its middle.
    const auto widget = this->widget<UIProgressRect>(root, Rect(100, 100, 40, 40));
    widget->setBackgroundColor(Color(255, 0, 0));
    // The centre is (120, 120), so each probe is 10 pixels from it on both axes and stays clear of
    // the cut edge at the multiples of 25 used below.
    const Point topRight(130, 110), bottomRight(130, 130), bottomLeft(110, 130), topLeft(110, 110);
    const struct
    {
        float percent;
        std::vector<Point> done;
        std::vector<Point> left;
    } cases[] = {
        {0, {}, {topRight, bottomRight, bottomLeft, topLeft}},   {25, {topRight}, {bottomRight, bottomLeft, topLeft}},
        {50, {topRight, bottomRight}, {bottomLeft, topLeft}},    {75, {topRight, bottomRight, bottomLeft}, {topLeft}},
        {100, {topRight, bottomRight, bottomLeft, topLeft}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.percent);
        widget->setPercent(c.percent);
        render();
        for (const Point& p : c.done)
            EXPECT_TRUE(shows(p.x, p.y, kTransparentBlack)) << p.x << "," << p.y;
        for (const Point& p : c.left)
            EXPECT_TRUE(shows(p.x, p.y, kRed)) << p.x << "," << p.y;
    }
    // At 0 the whole rectangle to its edges, and nothing beyond them.
    widget->setPercent(0);
    render();
    // Forty pixels from 100 end at 139, so 140 is the first one outside. (120, 100) is at twelve
    // o'clock, where the first and last pieces meet.
    for (const Point& p : {Point(100, 100), Point(139, 100), Point(139, 139), Point(100, 139), Point(120, 100)})
        EXPECT_TRUE(shows(p.x, p.y, kRed)) << p.x << "," << p.y;
    for (const Point& p : {Point(99, 120), Point(140, 120), Point(120, 99), Point(120, 140)})
        EXPECT_TRUE(shows(p.x, p.y, kTransparentBlack)) << p.x << "," << p.y;
}

TEST_F(UIProgressRectTest, TheFirstPieceShrinksTowardTwelveOClock)
{
    // Rect (0, 0)-(40, 40), centre (20, 20): at 10 percent the top-right piece ends at x 20 + 20 * 10 / 12.5.
    const auto triangles = UIProgressRect::remainingTriangles(Rect(Point(0, 0), Point(40, 40)), 10.0f);
    // This check is fatal because indexes 0 and 4 are read next, which a shorter vector would not
    // hold.
    ASSERT_EQ(triangles.size(), 5u);
    EXPECT_EQ(triangles[0], (UIProgressRect::Triangle{{20, 20}, {41, 0}, {36, 0}}));
    EXPECT_EQ(triangles[4], (UIProgressRect::Triangle{{20, 20}, {20, 0}, {0, 0}}));
    // Past a piece's limit it is gone: at 90 only the last piece, cut at x 0 + 20 * 2 / 12.5.
    EXPECT_EQ(UIProgressRect::remainingTriangles(Rect(Point(0, 0), Point(40, 40)), 90.0f),
              (std::vector<UIProgressRect::Triangle>{{{20, 20}, {20, 0}, {3, 0}}}));
}

} // namespace

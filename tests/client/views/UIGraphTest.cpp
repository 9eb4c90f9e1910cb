#include "GameWidgetFixture.h"

#include "client/views/UIGraph.h"

#include "framework/window/InputEvent.h"

#include <functional>

namespace {

/// A graph widget "stats" over (100, 100)-(300, 200) with no padding: 201 x 101 pixels.
class UIGraphTest : public GameWidgetTest
{
protected:
    void SetUp() override
    {
        GameWidgetTest::SetUp();
        graph = widget<UIGraph>(root, Rect(100, 100, 201, 101));
        graph->setId("stats");
    }

    std::vector<int> values(uint32_t index) const
    {
        const auto& kept = graph->getGraphs().at(index - 1).values;
        return {kept.begin(), kept.end()};
    }

    void hover(const Point& pos)
    {
        InputEvent event;
        event.reset(Fw::MouseMoveInputEvent);
        event.mousePos = pos;
        g_ui.inputEvent(event);
        g_ui.updateHoveredWidget(true);
    }

    std::shared_ptr<UIGraph> graph;
};

TEST_F(UIGraphTest, GraphsCountFromOneAndOtherIndexesAreLoggedWithTheWidgetId)
{
    EXPECT_EQ(graph->createGraph(), 1u);
    EXPECT_EQ(graph->createGraph(), 2u);
    EXPECT_EQ(graph->getGraphsCount(), 2u);

    const std::pair<const char*, std::function<void(uint32_t)>> operations[] = {
        {"addValue", [this](uint32_t i) { graph->addValue(i, 7, false); }},
        {"setGraphVisible", [this](uint32_t i) { graph->setGraphVisible(i, false); }},
        {"setInfoLineColor", [this](uint32_t i) { graph->setInfoLineColor(i, Color::red); }},
        {"setInfoText", [this](uint32_t i) { graph->setInfoText(i, "Ping: "); }},
        {"setLineColor", [this](uint32_t i) { graph->setLineColor(i, Color::red); }},
        {"setLineWidth", [this](uint32_t i) { graph->setLineWidth(i, 4); }},
        {"setTextBackground", [this](uint32_t i) { graph->setTextBackground(i, Color::red); }},
    };
    for (const auto& [name, operation] : operations) {
        for (const uint32_t index : {0u, 3u}) {
            operation(index);
            EXPECT_EQ(countLogged(fmt::format("[UIGraph::{} (stats)] Graph of index {} out of bounds.", name, index)),
                      1)
                << name << " " << index;
        }
    }
    for (const UIGraph::Graph& g : graph->getGraphs()) {
        EXPECT_TRUE(g.values.empty());
        EXPECT_TRUE(g.visible);
        EXPECT_EQ(g.lineWidth, 1);
        EXPECT_EQ(g.infoText, "Value: ");
    }

    graph->clear();
    EXPECT_EQ(graph->getGraphsCount(), 0u);
    EXPECT_EQ(graph->createGraph(), 1u);
}

TEST_F(UIGraphTest, GraphsKeepTheirLatestValuesUpToTheCapacity)
{
    graph->createGraph();
    graph->setCapacity(3);
    for (int value : {1, 2, 3, 4})
        graph->addValue(1, value, false);
    EXPECT_EQ(values(1), (std::vector<int>{2, 3, 4}));

    graph->setCapacity(0);
    EXPECT_EQ(graph->getCapacity(), 1);
    EXPECT_EQ(values(1).size(), 3u); // until the next value
    graph->addValue(1, 5, false);
    EXPECT_EQ(values(1), (std::vector<int>{5}));

    graph->applyStyle(styleNode("Graph\n  capacity: -4\n  title: Ping\n  show-labels: false\n  show-info: true\n"));
    EXPECT_EQ(graph->getCapacity(), 1);
    EXPECT_EQ(graph->getTitle(), "Ping");
    EXPECT_FALSE(graph->isShowingLabels());
    EXPECT_TRUE(graph->isShowingInfo());
}

TEST_F(UIGraphTest, RunsOfSmallValuesKeepOneInElevenWithOneCountForAllGraphs)
{
    graph->createGraph();
    graph->createGraph();
    graph->setCapacity(100);
    graph->addValue(1, 1, true); // the first value is always kept
    for (int i = 0; i < 10; ++i)
        graph->addValue(1, 0, true);
    EXPECT_EQ(values(1), (std::vector<int>{1}));
    graph->addValue(1, 0, true); // the eleventh
    EXPECT_EQ(values(1), (std::vector<int>{1, 0}));

    // A larger value is kept and starts the count again.
    for (int i = 0; i < 5; ++i)
        graph->addValue(1, 2, true);
    graph->addValue(1, 3, true);
    graph->addValue(1, 3, true);
    EXPECT_EQ(values(1), (std::vector<int>{1, 0, 3, 3}));

    // One count for both graphs: ten small values dropped between them, the eleventh kept.
    graph->addValue(1, 1, true);
    graph->addValue(2, 0, true); // the first of its graph
    for (int i = 0; i < 10; ++i)
        graph->addValue(1 + i % 2, 0, true);
    EXPECT_EQ(values(1), (std::vector<int>{1, 0, 3, 3, 1}));
    EXPECT_EQ(values(2), (std::vector<int>{0}));
    graph->addValue(2, 0, true);
    EXPECT_EQ(values(2), (std::vector<int>{0, 0}));
    // Without the switch every value is kept and the count is left alone.
    graph->addValue(1, 0, false);
    EXPECT_EQ(values(1).back(), 0);
}

TEST_F(UIGraphTest, PolylinesSpanThePaddingRectAndLabelsComeFromTheFirstGraph)
{
    graph->createGraph();
    graph->createGraph();
    graph->addValue(2, 42, false);
    render();
    // The first graph is empty: its labels read 0.
    EXPECT_EQ(graph->getMinValueText(), "0");
    EXPECT_EQ(graph->getMaxValueText(), "0");
    EXPECT_EQ(graph->getLastValueText(), "0");
    // One value: on the left edge, one pixel below the bottom.
    EXPECT_EQ(graph->getGraphs()[1].points, (std::vector<Point>{{100, 201}}));

    for (int value : {10, 20, 0})
        graph->addValue(1, value, false);
    render();
    EXPECT_FALSE(graph->needsUpdate());
    // Columns 201 / 2 = 100.5 apart; rows 101 pixels per range of 20.
    EXPECT_EQ(graph->getGraphs()[0].points, (std::vector<Point>{{100, 150}, {200, 100}, {301, 201}}));
    EXPECT_EQ(graph->getMinValueText(), "0");
    EXPECT_EQ(graph->getMaxValueText(), "20");
    EXPECT_EQ(graph->getLastValueText(), "0");

    // Values that are all equal lie one pixel below the bottom, the last one a pixel right of the right edge;
    // the padding rect moves them.
    graph->setPadding(10);
    graph->addValue(2, 42, false);
    render();
    EXPECT_EQ(graph->getGraphs()[1].points, (std::vector<Point>{{110, 191}, {291, 191}}));
}

TEST_F(UIGraphTest, LinesAreDrawnAsThickAsTheirWidthAndOneWideLinesShow)
{
    graph->createGraph();
    graph->addValue(1, 5, false);
    graph->addValue(1, 5, false); // along row 201
    graph->setLineColor(1, Color(255, 0, 0));
    render();
    EXPECT_TRUE(shows(150, 201, kRed));
    EXPECT_TRUE(shows(150, 200, kTransparentBlack));
    EXPECT_TRUE(shows(150, 202, kTransparentBlack));

    graph->setLineWidth(1, 3);
    render();
    for (int y : {200, 201, 202})
        EXPECT_TRUE(shows(150, y, kRed)) << y;
    EXPECT_TRUE(shows(150, 199, kTransparentBlack));
    EXPECT_TRUE(shows(150, 203, kTransparentBlack));

    graph->setGraphVisible(1, false);
    render();
    EXPECT_TRUE(shows(150, 201, kTransparentBlack));
}

TEST_F(UIGraphTest, InformationBoxesOfTwoGraphsNeverOverlap)
{
    // Two graphs with the same values, so their boxes start at the same place. In the test font a box is
    // 16 high (8 + 8) and 24 pixels wider than its text.
    importTestFont();
    graph->setFont("test");
    graph->setShowInfo(true);
    for (uint32_t index : {graph->createGraph(), graph->createGraph()}) {
        graph->addValue(index, 0, false);
        graph->addValue(index, 100, false);
    }
    const struct
    {
        const char* name;
        Point mouse;
        Rect first, second;
    } cases[] = {
        // Value 0 at x 100, "Value:  0" 58 pixels wide: the box would stand on row 201 (193 to 208); the first
        // goes up inside the rect, the second with its bottom 2 pixels above the first one's top.
        {"the lowest value", {100, 150}, {110, 185, 82, 16}, {110, 168, 82, 16}},
        // Value 100 at x 301, past the middle, so left of the line: the box would stand above the rect; the
        // first goes down into it, the second, kept out of the rect above, goes below the first with its top
        // 2 pixels below the first one's bottom.
        {"the highest value", {300, 150}, {198, 100, 94, 16}, {198, 117, 94, 16}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hover(c.mouse);
        ASSERT_TRUE(graph->isHovered());
        render();
        const auto& graphs = graph->getGraphs();
        EXPECT_EQ(graphs[0].infoBox, c.first);
        EXPECT_EQ(graphs[1].infoBox, c.second);
        const Rect& a = graphs[0].infoBox;
        const Rect& b = graphs[1].infoBox;
        EXPECT_TRUE(a.bottom() < b.top() || b.bottom() < a.top());
        EXPECT_EQ(graphs[0].infoValue, graphs[0].infoIndex == 0 ? "Value:  0" : "Value:  100");
        // The legend square is centred in the box that moved, the text's rectangle too.
        EXPECT_EQ(graphs[1].legendRect.top(), c.second.top() + 3);
        EXPECT_EQ(graphs[1].infoTextRect.top(), c.second.top() + 4);
        EXPECT_EQ(graphs[1].infoTextRect.right(), c.second.right() - 4);
    }
}

} // namespace

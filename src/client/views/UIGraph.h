#pragma once

#include "framework/ui/UIWidget.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

/// Plots series of integer values ("graphs", addressed from 1) as polylines across the padding rect,
/// each keeping its latest values up to a shared capacity. While hovered with its information shown,
/// every visible graph marks the value nearest to the mouse column with a line, a marker and a box
/// of text; the boxes are moved apart so that they do not overlap. A title and three labels of the
/// first graph (smallest, largest, latest value) can be written over it.
class UIGraph : public UIWidget
{
public:
    struct Graph
    {
        /// The polyline in screen pixels, one point per value; rebuilt before a draw that needs it.
        std::vector<Point> points;
        std::deque<int> values; ///< oldest first
        Point infoLineStart;
        Point infoLineEnd;
        /// The box as placed for the hovered value, before the boxes were moved apart.
        Rect savedInfoBox;
        Rect infoTextRect;
        Rect infoBox;
        Rect legendRect{0, 0, 10, 10};
        Rect innerMarker{0, 0, 5, 5};
        Rect outerMarker{0, 0, 7, 7};
        std::string infoValue;
        std::string infoText = "Value: ";
        Color infoLineColor = Color::white;
        Color textBackground{0, 0, 0, 100};
        Color lineColor = Color::white;
        int lineWidth = 1;
        /// The value index the information was placed for; -1 before the first hover.
        int infoIndex = -1;
        bool visible = true;
    };

    void drawSelf(Fw::DrawPane drawPane) override;

    /// Appends a graph; the new number of graphs, which is its index.
    uint32_t createGraph();
    uint32_t getGraphsCount() const { return uint32_t(m_graphs.size()); }
    /// Removes every graph; the labels stay.
    void clear() { m_graphs.clear(); }
    /// Values below 1 give 1; longer graphs shrink at their next value.
    void setCapacity(int capacity);
    void setTitle(const std::string& title);
    void setShowLabels(bool showLabels);
    void setShowInfo(bool showInfo);

    // Per graph, by index from 1; an index without a graph changes nothing and is logged.
    /// With `ignoreSmallValues`, a value of 2 or less after such a value is dropped, ten in a row at
    /// most (one count for the whole widget).
    void addValue(uint32_t index, int value, bool ignoreSmallValues);
    void setLineWidth(uint32_t index, int width);
    void setLineColor(uint32_t index, const Color& color);
    void setInfoText(uint32_t index, const std::string& text);
    void setInfoLineColor(uint32_t index, const Color& color);
    void setTextBackground(uint32_t index, const Color& color);
    void setGraphVisible(uint32_t index, bool visible);

    const std::vector<Graph>& getGraphs() const { return m_graphs; }
    int getCapacity() const { return m_capacity; }
    const std::string& getTitle() const { return m_title; }
    const std::string& getMinValueText() const { return m_minValueText; }
    const std::string& getMaxValueText() const { return m_maxValueText; }
    const std::string& getLastValueText() const { return m_lastValueText; }
    bool isShowingLabels() const { return m_showLabels; }
    bool isShowingInfo() const { return m_showInfo; }
    bool needsUpdate() const { return m_needsUpdate; }

protected:
    void onStyleApply(const std::string& styleName, const QvMLNodePtr& styleNode) override;
    void onGeometryChange(const Rect& oldRect, const Rect& newRect) override;
    void onLayoutUpdate() override;
    void onVisibilityChange(bool visible) override;

private:
    /// The graph of a 1-based index; null, with the warning of `operation`, when there is none.
    Graph* graphAt(uint32_t index, const char* operation);
    /// The polylines of every graph and the labels of the first, for the current padding rect.
    void rebuildCache();
    /// Places the graph's information for the value under the mouse; true when it changed.
    bool updateInfo(Graph& graph);
    /// Moves the information boxes apart, graph by graph, within the padding rect.
    void separateInfoBoxes();
    void drawInfo();

    std::vector<Graph> m_graphs;
    std::string m_minValueText;
    std::string m_maxValueText;
    std::string m_lastValueText;
    std::string m_title;
    int m_capacity = 100;
    uint32_t m_ignoredValues = 0; ///< small values dropped in a row, over all graphs
    bool m_needsUpdate = false;
    bool m_showLabels = true;
    bool m_showInfo = false;
};

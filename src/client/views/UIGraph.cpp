/*
 * Draws series of values as lines scaled to the padding rect, with a title, labels and, under the
 * mouse, an information box per graph. New values and changes of capacity or geometry only raise
 * `m_needsUpdate`; the next draw with a valid rect then recomputes the points and label texts.
 * While hovered, `drawInfo` lets `updateInfo` find each graph's value at the mouse and, if one
 * changed, has `separateInfoBoxes` spread the boxes. Callers name graphs by an index that starts
 * at 1, which `graphAt` checks.
 */
#include "client/views/UIGraph.h"

#include "client/views/GameStyleKey.h"
#include "client/views/GameWidgetDrawing.h"

#include "framework/core/Logger.h"
#include "framework/graphics/BitmapFont.h"
#include "framework/graphics/Painter.h"
#include "framework/ui/UIManager.h"
#include "framework/ui/UIStyleValues.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

namespace {

/// The smallest value and the distance to the largest (1 when all are equal), in 64 bits: the values
/// may span the whole range of int.
struct ValueSpan
{
    int64_t min = 0;
    int64_t max = 0;
    int64_t range = 1;
};

// Needs at least one value, as the iterators are dereferenced unchecked; callers skip empty graphs
// first.
ValueSpan spanOf(const std::deque<int>& values)
{
    const auto [least, most] = std::minmax_element(values.begin(), values.end());
    ValueSpan span{*least, *most, int64_t(*most) - *least};
    // Keeps `rowOf` from dividing by zero; equal values then all land on the lowest row.
    if (span.range == 0)
        span.range = 1;
    return span;
}

/// The row of a value: the largest on the top row, the smallest one below the bottom one.
float rowOf(int64_t value, const ValueSpan& span, int top, int height)
{
    // With top 10, height 100 and values from 0 to 50, the value 50 gives row 10, 25 gives 60 and
    // 0 gives 110.
    return float(top + height) - float(value - span.min) / float(span.range) * float(height);
}

/// Pixels between two values' columns.
float columnStep(int width, size_t count)
{
    // Five values over 100 pixels lie 25 apart, the last at offset 100. A single value counts as
    // one step, which avoids a division by zero.
    return float(width) / float(std::max<int64_t>(1, int64_t(count) - 1));
}

// Edges are inclusive, so rects sharing a single row and column overlap. An invalid rect overlaps
// nothing, which `separateInfoBoxes` relies on for boxes not yet placed.
bool overlaps(const Rect& a, const Rect& b)
{
    return a.isValid() && b.isValid() && a.left() <= b.right() && b.left() <= a.right() && a.top() <= b.bottom() &&
           b.top() <= a.bottom();
}

/// `inner` moved, keeping its size, to the vertical middle of `box`.
void centreVertically(Rect& inner, const Rect& box)
{
    // An inner height of 14 in a box of height 22 at row 20 gives 10 - 6 + 20 = 24, which leaves 4
    // rows free on either side.
    inner.moveTo(inner.left(), (box.height() - 1) / 2 - (inner.height() - 1) / 2 + box.top());
}

// Text and legend hold widget coordinates of their own, so they must follow whenever the box
// moves.
void moveBoxTo(UIGraph::Graph& graph, int top)
{
    graph.infoBox.moveTo(graph.infoBox.left(), top);
    centreVertically(graph.infoTextRect, graph.infoBox);
    centreVertically(graph.legendRect, graph.infoBox);
}

/// A line `width` pixels thick as two filled triangles per segment. The half on each side is
/// rounded, not cut: cut, a line 1 pixel wide (the default, and every information line) would have
/// no thickness at all, and one 2 pixels wide none on its slanted segments.
template <typename Points> void drawThickLine(Painter& painter, const Points& points, int width, const Color& color)
{
    painter.setColor(color);
    const float thickness = float(std::max(1, width));
    const auto rounded = [](float value) { return int(std::floor(value + 0.5f)); };
    for (size_t i = 1; i < std::size(points); ++i) {
        const Point& p0 = points[i - 1];
        const Point& p1 = points[i];
        const float dx = float(p1.x - p0.x), dy = float(p1.y - p0.y);
        const float length = std::sqrt(dx * dx + dy * dy);
        // The points are whole pixels, so this skips repeated ones, which many values in a narrow
        // widget produce. Their length of 0 would be divided by below.
        if (length < 0.5f)
            continue;
        const float nx = -dy / length, ny = dx / length;
        const Point near(rounded(nx * thickness * 0.5f), rounded(ny * thickness * 0.5f));
        // The far side takes what the near side left of the rounded thickness, so both add up to
        // it: a level line of width 3 gets 2 and 1, one of width 1 gets 1 and 0.
        const Point far(rounded(nx * thickness) - near.x, rounded(ny * thickness) - near.y);
        // The two triangles share the diagonal from `p0 + near` to `p1 - far` and so fill the
        // segment's whole quad.
        painter.drawFilledTriangle(p0 + near, p0 - far, p1 - far);
        painter.drawFilledTriangle(p0 + near, p1 - far, p1 + near);
    }
}

} // namespace

void UIGraph::drawSelf(Fw::DrawPane drawPane)
{
    Painter* painter = g_painter;
    if (!(drawPane & Fw::ForegroundPane) || !painter)
        return;
    // The base `drawSelf` is not called: its parts are drawn separately, so that the graphs lie
    // over the background and under the border, icon and text.
    gamewidgets::drawBackgroundAndImage(*this);

    // With an invalid rect the flag stays raised, and the rebuild waits for a later draw.
    if (m_needsUpdate && getRect().isValid()) {
        rebuildCache();
        m_needsUpdate = false;
    }

    if (!m_graphs.empty()) {
        for (const Graph& graph : m_graphs)
            if (graph.visible)
                drawThickLine(*painter, graph.points, graph.lineWidth, graph.lineColor);
        if (m_showInfo && isHovered())
            drawInfo();

        if (const BitmapFontPtr& font = getFontPtr()) {
            const Rect padding = getPaddingRect();
            painter->setColor(getColor());
            if (!m_title.empty())
                font->drawText(m_title, padding, Fw::AlignTopCenter);
            if (m_showLabels) {
                font->drawText(m_lastValueText, padding, Fw::AlignTopRight);
                font->drawText(m_maxValueText, padding, Fw::AlignTopLeft);
                font->drawText(m_minValueText, padding, Fw::AlignBottomLeft);
            }
        }
    }
    gamewidgets::drawBorderIconAndText(*this);
}

void UIGraph::drawInfo()
{
    Painter& painter = *g_painter;
    bool changed = false;
    for (Graph& graph : m_graphs) {
        if (!graph.visible || graph.values.empty())
            continue;
        // `updateInfo` stands first so that it runs for each of these graphs; the other way round,
        // `||` would skip it after the first change.
        changed = updateInfo(graph) || changed;
        const Point line[] = {graph.infoLineStart, graph.infoLineEnd};
        drawThickLine(painter, line, 1, graph.infoLineColor);
    }
    if (changed)
        separateInfoBoxes();

    // Markers and boxes get passes of their own, so no graph's line covers another's marker and
    // the boxes lie over all markers.
    for (const Graph& graph : m_graphs) {
        if (!graph.visible)
            continue;
        painter.setColor(Color::white);
        painter.drawFilledRect(graph.outerMarker);
        painter.setColor(graph.lineColor);
        painter.drawFilledRect(graph.innerMarker);
    }
    const BitmapFontPtr& font = getFontPtr();
    for (const Graph& graph : m_graphs) {
        if (!graph.visible)
            continue;
        painter.setColor(graph.textBackground);
        painter.drawFilledRect(graph.infoBox);
        painter.setColor(graph.lineColor);
        painter.drawFilledRect(graph.legendRect);
        if (font) {
            painter.setColor(Color::black);
            font->drawText(graph.infoValue, graph.infoTextRect, Fw::AlignLeftCenter);
        }
    }
}

void UIGraph::rebuildCache()
{
    if (m_graphs.empty())
        return;
    const Rect padding = getPaddingRect();
    const int x1 = padding.left(), y1 = padding.top();
    const int width = padding.width(), height = padding.height();
    for (Graph& graph : m_graphs) {
        if (graph.values.empty())
            continue;
        graph.points.clear();
        const ValueSpan span = spanOf(graph.values);
        const float step = columnStep(width, graph.values.size());
        for (size_t i = 0; i < graph.values.size(); ++i)
            graph.points.emplace_back(int(float(x1) + float(i) * step), int(rowOf(graph.values[i], span, y1, height)));
    }

    // The labels describe the first graph only, though each line is scaled to its own span: values
    // from 1 to 10 and from 100 to 1000 both fill the full height.
    m_minValueText = m_maxValueText = m_lastValueText = "0";
    const Graph& first = m_graphs.front();
    if (!first.values.empty()) {
        const ValueSpan span = spanOf(first.values);
        m_minValueText = std::to_string(span.min);
        m_maxValueText = std::to_string(span.max);
        m_lastValueText = std::to_string(first.values.back());
    }
}

bool UIGraph::updateInfo(Graph& graph)
{
    const Rect padding = getPaddingRect();
    const int x1 = padding.left(), y1 = padding.top(), y2 = padding.bottom();
    const size_t count = graph.values.size();
    const float step = columnStep(padding.width(), count);
    // A padding rect of no width has all values in one column.
    const float column = step > 0.0f ? float(g_ui.getMousePosition().x - x1) / step + 0.5f : 0.0f;
    // Adding 0.5 picks the nearest column: with steps of 25, a mouse 40 pixels in gives 2.1 and so
    // index 2, at offset 50. Limiting the float before the cast keeps a mouse beside the graph on
    // the first or last value.
    const int index = int(std::clamp<float>(column, 0.0f, float(count - 1)));
    if (index == graph.infoIndex)
        return false;

    graph.infoIndex = index;
    const int value = graph.values[size_t(index)];
    const float x = float(x1) + float(index) * step;
    graph.infoLineStart = Point(int(x), y1);
    graph.infoLineEnd = Point(int(x), y2);
    graph.infoValue = fmt::format("{} {}", graph.infoText, value);
    const float y = rowOf(value, spanOf(graph.values), y1, padding.height());

    const BitmapFontPtr& font = getFontPtr();
    const Size textSize = font ? font->calculateTextRectSize(graph.infoValue) : Size(0, 0);
    // The text gets 4 rows above and below. Across, 4 columns stay free on its right and 20 on its
    // left, where the legend goes: a text of 60 by 14 makes a box of 84 by 22.
    const int boxHeight = textSize.height() + 8;
    const int boxWidth = textSize.width() + 24;
    const int boxTop = int(y - float(boxHeight) * 0.5f);
    const int middle = (padding.right() - x1) / 2 + x1;
    // The box opens towards the middle, 10 pixels from the line. In the right half, x = 200 and a
    // width of 84 give left 107, so the box ends at column 190.
    const int boxLeft = x < float(middle) ? int(x + 10.0f) : int(x - 10.0f) - boxWidth + 1;
    graph.infoBox = Rect(boxLeft, boxTop, boxWidth, boxHeight);

    // The row 0 is provisional; `centreVertically` sets the real one.
    graph.infoTextRect = Rect(graph.infoBox.right() - 4 - textSize.width() + 1, 0, textSize.width(), textSize.height());
    centreVertically(graph.infoTextRect, graph.infoBox);
    const Rect& box = graph.infoBox;
    // Centres the legend in a square as wide as the box is high: in a box of height 22, a legend
    // 10 wide starts 6 columns in.
    graph.legendRect.moveTo(box.left() + (box.height() - 1 - (graph.legendRect.width() - 1)) / 2,
                            graph.legendRect.top());
    centreVertically(graph.legendRect, box);

    Rect& inner = graph.innerMarker;
    inner.moveTo(int(x - 3.0f), int(y - 3.0f));
    Rect& outer = graph.outerMarker;
    // `moveTo` keeps both markers' sizes, so matching their midpoints centres the outer one on the
    // inner one.
    outer.moveTo((inner.left() + inner.right()) / 2 - (outer.right() - outer.left()) / 2,
                 (inner.top() + inner.bottom()) / 2 - (outer.bottom() - outer.top()) / 2);
    // The place before any shifting. `separateInfoBoxes` starts from it each time, so shifts don't
    // add up as the mouse moves.
    graph.savedInfoBox = graph.infoBox;
    return true;
}

void UIGraph::separateInfoBoxes()
{
    const Rect padding = getPaddingRect();
    // The boxes already placed; the others count as none.
    std::vector<Rect> placed(m_graphs.size());
    // Places the boxes in graph order, each one giving way to those placed before it.
    for (size_t i = 0; i < m_graphs.size(); ++i) {
        Graph& graph = m_graphs[i];
        graph.infoBox = graph.savedInfoBox;
        centreVertically(graph.infoTextRect, graph.infoBox);
        centreVertically(graph.legendRect, graph.infoBox);
        for (size_t j = 0; j < m_graphs.size(); ++j) {
            if (j == i)
                continue;
            const Rect& other = placed[j];
            Rect& box = graph.infoBox;
            // Above is tried first, leaving one row free: a box of height 22 over one whose top is
            // 50 moves to 27 and ends at 48.
            if (overlaps(box, other))
                moveBoxTo(graph, other.top() - 2 - (box.height() - 1));
            if (box.top() < padding.top())
                moveBoxTo(graph, padding.top());
            // Being pushed back inside the top edge can bring the overlap back, so the box then
            // goes below the other one.
            if (overlaps(box, other))
                moveBoxTo(graph, other.bottom() + 2);
            // Comes last, so staying above the bottom edge takes precedence over keeping the boxes
            // apart.
            if (box.bottom() > padding.bottom())
                moveBoxTo(graph, padding.bottom() - (box.height() - 1));
        }
        placed[i] = graph.infoBox;
    }
}

uint32_t UIGraph::createGraph()
{
    m_graphs.emplace_back();
    // The count after adding is the new graph's index, so the first one gets 1.
    return uint32_t(m_graphs.size());
}

UIGraph::Graph* UIGraph::graphAt(uint32_t index, const char* operation)
{
    // Index 0 is refused, and a negative number converted to unsigned becomes too large and is
    // refused as well.
    if (index < 1 || index > m_graphs.size()) {
        g_logger.warning("[UIGraph::{} ({})] Graph of index {} out of bounds.", operation, getId(), index);
        return nullptr;
    }
    return &m_graphs[index - 1];
}

void UIGraph::addValue(uint32_t index, int value, bool ignoreSmallValues)
{
    Graph* graph = graphAt(index, "addValue");
    if (!graph)
        return;
    if (ignoreSmallValues) {
        // Once a value of at most 2 is stored, the next ten such values are dropped and the
        // eleventh is stored, which starts the count again. The count belongs to the widget, so
        // its graphs share it.
        if (!graph->values.empty() && graph->values.back() <= 2 && value <= 2 && ++m_ignoredValues <= 10)
            return;
        m_ignoredValues = 0;
    }
    graph->values.push_back(value);
    // A loop, because `setCapacity` trims nothing itself: after it lowers the limit, several old
    // values may have to go at once.
    while (graph->values.size() > size_t(m_capacity))
        graph->values.pop_front();
    m_needsUpdate = true;
    g_ui.notifyUiChanged();
}

void UIGraph::setLineWidth(uint32_t index, int width)
{
    if (Graph* graph = graphAt(index, "setLineWidth")) {
        graph->lineWidth = width;
        m_needsUpdate = true;
    }
}

void UIGraph::setLineColor(uint32_t index, const Color& color)
{
    if (Graph* graph = graphAt(index, "setLineColor"))
        graph->lineColor = color;
}

void UIGraph::setInfoText(uint32_t index, const std::string& text)
{
    if (Graph* graph = graphAt(index, "setInfoText"))
        graph->infoText = text;
}

void UIGraph::setInfoLineColor(uint32_t index, const Color& color)
{
    if (Graph* graph = graphAt(index, "setInfoLineColor"))
        graph->infoLineColor = color;
}

void UIGraph::setTextBackground(uint32_t index, const Color& color)
{
    if (Graph* graph = graphAt(index, "setTextBackground"))
        graph->textBackground = color;
}

void UIGraph::setGraphVisible(uint32_t index, bool visible)
{
    if (Graph* graph = graphAt(index, "setGraphVisible"))
        graph->visible = visible;
}

void UIGraph::setCapacity(int capacity)
{
    // At least 1, so the newest value always survives the trimming in `addValue` and a graph that
    // has values never becomes empty.
    m_capacity = std::max(1, capacity);
    m_needsUpdate = true;
}

void UIGraph::setTitle(const std::string& title)
{
    m_title = title;
    g_ui.notifyUiChanged();
}

void UIGraph::setShowLabels(bool showLabels)
{
    m_showLabels = showLabels;
    g_ui.notifyUiChanged();
}

void UIGraph::setShowInfo(bool showInfo)
{
    m_showInfo = showInfo;
    g_ui.notifyUiChanged();
}

void UIGraph::onStyleApply(const std::string& styleName, const QvMLNodePtr& styleNode)
{
    UIWidget::onStyleApply(styleName, styleNode);
    static const GameStyleKey capacityKey("capacity");
    static const GameStyleKey titleKey("title");
    static const GameStyleKey showLabelsKey("show-labels");
    static const GameStyleKey showInfoKey("show-info");
    forEachStyleChild(*styleNode, [this](const QvMLNodePtr& node) {
        const std::string_view tag = node->tag();
        if (capacityKey.matches(tag))
            setCapacity(node->value<int>());
        else if (titleKey.matches(tag))
            setTitle(node->value<std::string>());
        else if (showLabelsKey.matches(tag))
            setShowLabels(node->value<bool>());
        else if (showInfoKey.matches(tag))
            setShowInfo(node->value<bool>());
    });
}

void UIGraph::onGeometryChange(const Rect& oldRect, const Rect& newRect)
{
    UIWidget::onGeometryChange(oldRect, newRect);
    // The cached points are widget coordinates, so a mere move outdates them as much as a new
    // size.
    m_needsUpdate = true;
}

void UIGraph::onLayoutUpdate()
{
    UIWidget::onLayoutUpdate();
    m_needsUpdate = true;
}

void UIGraph::onVisibilityChange(bool visible)
{
    UIWidget::onVisibilityChange(visible);
    // Hiding drops a pending rebuild; showing the widget raises the flag again, so the next draw
    // starts from fresh points.
    m_needsUpdate = visible;
}

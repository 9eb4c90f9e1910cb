/*
 * Places a widget's visible children on a grid of equal cells. The setters store a value and ask
 * for an update, which ends in internalUpdate(). That settles the column count first, then the
 * spacing, and then gives each visible child the next cell, row by row. With flow it writes the
 * counts it works out back into the fields that setNumColumns() and setNumLines() fill.
 */
#include "framework/ui/UIGridLayout.h"

#include "framework/core/EventDispatcher.h"
#include "framework/ui/UIWidget.h"

#include <cmath>

void UIGridLayout::applyStyle(const QvMLNodePtr& styleNode)
{
    // Tags apply in document order, so a cell-width after a cell-size changes the width alone.
    for (const QvMLNodePtr& node : styleNode->children()) {
        const std::string_view tag = node->tag();
        if (tag == "cell-size")
            setCellSize(node->value<Size>());
        else if (tag == "cell-width")
            setCellWidth(node->value<int>());
        else if (tag == "cell-height")
            setCellHeight(node->value<int>());
        else if (tag == "cell-spacing")
            setCellSpacing(node->value<int>());
        else if (tag == "num-columns")
            setNumColumns(node->value<int>());
        else if (tag == "num-lines")
            setNumLines(node->value<int>());
        else if (tag == "auto-spacing")
            setAutoSpacing(node->value<bool>());
        else if (tag == "fit-children")
            setFitChildren(node->value<bool>());
        else if (tag == "flow")
            setFlow(node->value<bool>());
    }
}

void UIGridLayout::setCellSize(const Size& size)
{
    m_cellSize = size;
    update();
}

void UIGridLayout::setCellWidth(int width)
{
    m_cellSize.setWidth(width);
    update();
}

void UIGridLayout::setCellHeight(int height)
{
    m_cellSize.setHeight(height);
    update();
}

void UIGridLayout::setCellSpacing(int spacing)
{
    m_cellSpacing = spacing;
    update();
}

void UIGridLayout::setNumColumns(int columns)
{
    m_numColumns = columns;
    update();
}

void UIGridLayout::setNumLines(int lines)
{
    m_numLines = lines;
    update();
}

void UIGridLayout::setAutoSpacing(bool autoSpacing)
{
    m_autoSpacing = autoSpacing;
    update();
}

void UIGridLayout::setFitChildren(bool fitChildren)
{
    m_fitChildren = fitChildren;
    update();
}

// Turning flow off does not bring back earlier counts, since flow writes its own into the same
// fields.
void UIGridLayout::setFlow(bool flow)
{
    m_flow = flow;
    update();
}

bool UIGridLayout::internalUpdate()
{
    const UIWidgetPtr parent = getParentWidget();
    if (!parent)
        return false;

    const UIWidgetList children = parent->getChildren();
    const Rect pad = parent->getPaddingRect();
    // 64 bits throughout: cell sizes, spacings and counts come from styles and scripts unchecked, and
    // their products may leave the int range.
    const int64_t padWidth = int64_t(pad.right()) - pad.left() + 1;
    const int64_t cellWidth = m_cellSize.width();
    const int64_t cellHeight = m_cellSize.height();

    int64_t columns = m_numColumns;
    if (m_flow && cellWidth > 0) {
        // A cell plus a negative spacing of its own width fits any number of times: one column then.
        const int64_t pitch = cellWidth + m_cellSpacing;
        // One spacing is added to the width because the last column has none after it: with width
        // 110, cells of 32 and spacing 2, 112 / 34 gives 3 columns.
        const int64_t fitting = pitch > 0 ? (padWidth + m_cellSpacing) / pitch : 0;
        if (fitting >= 1) {
            m_numColumns = int(std::min<int64_t>(fitting, INT32_MAX));
            // Hidden children count here too, so the limit below never cuts off a visible one: 7
            // children in 3 columns make 3 lines, room for 9.
            m_numLines = int(std::ceil(double(children.size()) / double(m_numColumns)));
            columns = m_numColumns;
        } else {
            columns = 1;
        }
    } else if (columns < 1) {
        columns = 1;
    }

    int64_t spacing = m_cellSpacing;
    // Shares the leftover width between the gaps: (110 - 3 * 32) / 2 = 7. The rows use this
    // spacing as well.
    if (m_autoSpacing && columns > 1)
        spacing = (padWidth - columns * cellWidth) / (columns - 1);

    const Point offset = parent->getVirtualOffset();
    // The stop test reads the stored counts, so num columns 0 with num lines 2 places one child.
    const bool limited = m_numLines > 0;
    const int64_t limit = int64_t(m_numLines) * m_numColumns;
    int64_t index = 0;
    int64_t bottom = 0;
    bool changed = false;
    for (const UIWidgetPtr& child : children) {
        if (!child->isExplicitlyVisible())
            continue;
        // Only visible children advance the index, so hidden ones leave no gap. With 3 columns,
        // index 4 is row 1, column 1.
        const int64_t row = index / columns;
        const int64_t column = index % columns;
        const int64_t cellX = pad.left() + column * (cellWidth + spacing) - offset.x;
        const int64_t cellY = pad.top() + row * (cellHeight + spacing) - offset.y;
        // Right and bottom edges are inclusive, hence the - 1: a cell of 32 at x 0 with side
        // margins of 2 gives 2 to 29.
        changed |= child->setRect(clampedUiRect(cellX + child->getMarginLeft(), cellY + child->getMarginTop(),
                                                cellX + cellWidth - child->getMarginRight() - 1,
                                                cellY + cellHeight - child->getMarginBottom() - 1));
        // Leaves out the scroll offset, so scrolling does not alter the fitted height.
        bottom = row * (cellHeight + spacing) + cellHeight;
        ++index;
        if (limited && index >= limit)
            break;
    }

    if (m_fitChildren) {
        const int height = clampUiCoordinate(bottom + parent->getPaddingTop() + parent->getPaddingBottom());
        if (height != parent->getHeight()) {
            // The parent is resized after this update, not during it.
            g_dispatcher.addEvent([parent, height] {
                // The rect is read when the event runs, so a move made since then is kept.
                const Rect rect = parent->getRect();
                parent->setRect(withUiHeight(rect, height));
            });
        }
    }
    return changed;
}

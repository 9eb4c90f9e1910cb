#pragma once

#include "framework/ui/UILayout.h"
#include "framework/util/size.h"

/// Places the visible children of its parent in cells of one size, row by row. With flow the number
/// of columns follows the parent's width; with auto spacing the columns spread over it; with
/// fit-children the parent's height follows the rows, at the dispatcher's next run.
class UIGridLayout : public UILayout
{
public:
    using UILayout::UILayout;

    void applyStyle(const QvMLNodePtr& styleNode) override;
    void addWidget(const UIWidgetPtr& widget) override { update(); }
    void removeWidget(const UIWidgetPtr& widget) override { update(); }
    bool isUIGridLayout() const override { return true; }

    void setCellSize(const Size& size);
    void setCellWidth(int width);
    void setCellHeight(int height);
    void setCellSpacing(int spacing);
    void setNumColumns(int columns);
    /// 0 (or less): no limit.
    void setNumLines(int lines);
    void setAutoSpacing(bool autoSpacing);
    void setFitChildren(bool fitChildren);
    void setFlow(bool flow);

    const Size& getCellSize() const { return m_cellSize; }
    int getCellSpacing() const { return m_cellSpacing; }
    int getNumColumns() const { return m_numColumns; }
    int getNumLines() const { return m_numLines; }
    bool isAutoSpacing() const { return m_autoSpacing; }
    bool isFitChildren() const { return m_fitChildren; }
    bool isFlow() const { return m_flow; }

protected:
    bool internalUpdate() override;

private:
    Size m_cellSize{16, 16};
    int m_cellSpacing = 0;
    int m_numColumns = 1;
    int m_numLines = 0;
    bool m_autoSpacing = false;
    bool m_fitChildren = false;
    bool m_flow = false;
};

/*
 * Draws the widget's own tile over the base widget's drawing, at scale 1 and full opacity, in the
 * foreground pane.
 */
#include "client/views/UITile.h"

#include "client/draw/DrawFlags.h"
#include "client/draw/TileDrawing.h"
#include "client/world/Tile.h"

#include "framework/graphics/Painter.h"

UITile::UITile() : m_tile(std::make_shared<Tile>(Position())) {}

void UITile::drawSelf(Fw::DrawPane drawPane)
{
    UIWidget::drawSelf(drawPane);
    if (!(drawPane & Fw::ForegroundPane) || !g_painter)
        return;
    const Rect& rect = getRect();
    // Half a cell back from the centre: edges 0 and 99 give 49 - 16 = 33.
    const Point dest((rect.left() + rect.right()) / 2 - 16, (rect.top() + rect.bottom()) / 2 - 16);
    constexpr tiledraw::EffectOpacities kOpaque = {1.0f, 1.0f, 1.0f, 1.0f};
    tiledraw::draw(*m_tile, dest, 1.0f, DrawAll, kOpaque, nullptr, nullptr);
}

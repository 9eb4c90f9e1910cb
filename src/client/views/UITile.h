#pragma once

#include "client/world/Declarations.h"

#include "framework/ui/UIWidget.h"

/// Shows a tile of its own, made with the widget at no map square, its 32-pixel cell centred in the
/// widget rect; scripts fill it through `getTile`.
class UITile : public UIWidget
{
public:
    UITile();

    void drawSelf(Fw::DrawPane drawPane) override;

    const TilePtr& getTile() const { return m_tile; }

private:
    TilePtr m_tile;
};

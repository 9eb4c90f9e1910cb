#pragma once

#include "client/world/Declarations.h"

#include "framework/ui/UIWidget.h"

/// Shows a missile of its own, made with the widget; scripts set it up through `getMissile`.
class UIMissile : public UIWidget
{
public:
    UIMissile();

    void drawSelf(Fw::DrawPane drawPane) override;

    const MissilePtr& getMissile() const { return m_missile; }

private:
    MissilePtr m_missile;
};

#pragma once

#include "client/world/Declarations.h"

#include "framework/ui/UIWidget.h"

/// Shows an effect of its own, made with the widget; scripts set it up through `getEffect`.
class UIEffect : public UIWidget
{
public:
    UIEffect();

    void drawSelf(Fw::DrawPane drawPane) override;

    const EffectPtr& getEffect() const { return m_effect; }

private:
    EffectPtr m_effect;
};

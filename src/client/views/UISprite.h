#pragma once

#include "framework/graphics/declarations.h"
#include "framework/ui/UIWidget.h"

#include <cstdint>

/// Shows one sprite of the sprite file stretched over the padding rect, tinted by its own colour.
class UISprite : public UIWidget
{
public:
    void drawSelf(Fw::DrawPane drawPane) override;

    /// Nothing at all while no sprite file is loaded. Otherwise keeps the id's low 16 bits and takes
    /// the picture of the id kept: none for 0, or for an id the file cannot give.
    void setSpriteId(int id);
    void clearSprite() { setSpriteId(0); }
    void setSpriteColor(const Color& color);
    void setSpriteVisible(bool visible);

    int getSpriteId() const { return m_spriteId; }
    const Color& getSpriteColor() const { return m_spriteColor; }
    bool isSpriteVisible() const { return m_spriteVisible; }
    bool hasSprite() const { return m_texture != nullptr; }
    const TexturePtr& getSpriteTexture() const { return m_texture; }

protected:
    void onStyleApply(const std::string& styleName, const QvMLNodePtr& styleNode) override;

private:
    TexturePtr m_texture;
    uint16_t m_spriteId = 0;
    Color m_spriteColor = Color::white;
    bool m_spriteVisible = true;
};

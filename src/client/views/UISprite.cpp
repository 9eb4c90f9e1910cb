/*
 * Keeps a texture for one sprite id and draws it between the widget's background and image below
 * and its border, icon and text above. The texture is built when the id is set, not while drawing,
 * so a draw needs no sprite lookup. Each setter notifies the UI of the change, and style values go
 * through the same setters.
 */
#include "client/views/UISprite.h"

#include "client/views/GameStyleKey.h"
#include "client/views/GameWidgetDrawing.h"
#include "client/world/SpriteManager.h"

#include "framework/graphics/Painter.h"
#include "framework/graphics/Texture.h"
#include "framework/image/Image.h"
#include "framework/ui/UIManager.h"
#include "framework/ui/UIStyleValues.h"

void UISprite::drawSelf(Fw::DrawPane drawPane)
{
    Painter* painter = g_painter;
    if (!(drawPane & Fw::ForegroundPane) || !painter)
        return;
    gamewidgets::drawBackgroundAndImage(*this);
    // Held while it draws, whatever a script changes meanwhile.
    if (const TexturePtr texture = m_texture; m_spriteVisible && texture) {
        painter->setColor(m_spriteColor);
        painter->drawTexturedRect(getPaddingRect(), texture, Rect(0, 0, texture->getWidth(), texture->getHeight()));
    }
    gamewidgets::drawBorderIconAndText(*this);
}

void UISprite::setSpriteId(int id)
{
    // An id given before the sprites are loaded is not remembered: the old id and texture stay,
    // and the caller has to set it again later.
    if (!g_sprites.isLoaded())
        return;
    // The cut to 16 bits comes before the test for 0, so 65541 shows sprite 5 and 65536 shows
    // none.
    m_spriteId = uint16_t(id);
    // Dropped first, so that id 0 or a missing image does not leave the previous sprite on screen.
    m_texture = nullptr;
    if (m_spriteId != 0) {
        if (const std::shared_ptr<Image> image = g_sprites.getSpriteImage(m_spriteId))
            m_texture = std::make_shared<Texture>(image, false);
    }
    g_ui.notifyUiChanged();
}

void UISprite::setSpriteColor(const Color& color)
{
    m_spriteColor = color;
    g_ui.notifyUiChanged();
}

void UISprite::setSpriteVisible(bool visible)
{
    m_spriteVisible = visible;
    g_ui.notifyUiChanged();
}

void UISprite::onStyleApply(const std::string& styleName, const QvMLNodePtr& styleNode)
{
    UIWidget::onStyleApply(styleName, styleNode);
    static const GameStyleKey idKey("sprite-id");
    static const GameStyleKey visibleKey("sprite-visible");
    static const GameStyleKey colorKey("sprite-color");
    forEachStyleChild(*styleNode, [this](const QvMLNodePtr& node) {
        const std::string_view tag = node->tag();
        if (idKey.matches(tag))
            setSpriteId(node->value<int>());
        else if (visibleKey.matches(tag))
            setSpriteVisible(node->value<bool>());
        else if (colorKey.matches(tag))
            setSpriteColor(node->value<Color>());
    });
}

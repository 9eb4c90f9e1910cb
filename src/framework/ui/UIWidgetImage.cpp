// The image keys and fields: what the widget's image shows and how it is placed. Drawing reads them.

#include "framework/ui/UIWidget.h"

#include "framework/graphics/Texture.h"
#include "framework/graphics/TextureManager.h"
#include "framework/ui/UIStyleKeys.h"
#include "framework/ui/UIStyleValues.h"

void UIWidget::parseImageStyle(const QvMLNodePtr& styleNode)
{
    forEachStyleChild(*styleNode, [this](const QvMLNodePtr& node) {
        switch (findStyleKey(*node)) {
        case StyleKey::ImageSource:
            setImageSource(stylePath(*node));
            break;
        case StyleKey::ImageOffsetX:
            setImageOffsetX(node->value<int>());
            break;
        case StyleKey::ImageOffsetY:
            setImageOffsetY(node->value<int>());
            break;
        case StyleKey::ImageOffset:
            setImageOffset(node->value<Point>());
            break;
        case StyleKey::ImageWidth:
            setImageWidth(node->value<int>());
            break;
        case StyleKey::ImageHeight:
            setImageHeight(node->value<int>());
            break;
        case StyleKey::ImageSize:
            setImageSize(node->value<Size>());
            break;
        case StyleKey::ImageRect:
            setImageRect(node->value<Rect>());
            break;
        case StyleKey::ImageClip:
            setImageClip(node->value<Rect>());
            break;
        case StyleKey::ImageFixedRatio:
            setImageFixedRatio(node->value<bool>());
            break;
        case StyleKey::ImageRepeated:
            setImageRepeated(node->value<bool>());
            break;
        case StyleKey::ImageSmooth:
            setImageSmooth(node->value<bool>());
            break;
        case StyleKey::ImageColor:
            setImageColor(node->value<Color>());
            break;
        case StyleKey::ImageBorderTop:
            setImageBorderTop(node->value<int>());
            break;
        case StyleKey::ImageBorderRight:
            setImageBorderRight(node->value<int>());
            break;
        case StyleKey::ImageBorderBottom:
            setImageBorderBottom(node->value<int>());
            break;
        case StyleKey::ImageBorderLeft:
            setImageBorderLeft(node->value<int>());
            break;
        case StyleKey::ImageBorder:
            setImageBorder(node->value<int>());
            break;
        case StyleKey::ImageAutoResize:
            setImageAutoResize(node->value<bool>());
            break;
        default:
            break;
        }
    });
}

void UIWidget::setImageSource(const std::string& source)
{
    m_imageTexture = source.empty() ? nullptr : g_textures.getTexture(source);
    if (m_imageTexture && (!m_rect.isValid() || m_imageAutoResize)) {
        const int width = m_imageAutoResize || getWidth() <= 0 ? m_imageTexture->getWidth() : getWidth();
        const int height = m_imageAutoResize || getHeight() <= 0 ? m_imageTexture->getHeight() : getHeight();
        setSize(Size(width, height));
    }
    m_imageMustRecache = true;
}

void UIWidget::setImageClip(const Rect& clip)
{
    m_imageClip = clip;
    m_imageMustRecache = true;
}

void UIWidget::setImageOffsetX(int x)
{
    m_imageRect = clampedUiRect(x, m_imageRect.top(), m_imageRect.right(), m_imageRect.bottom());
    m_imageMustRecache = true;
}

void UIWidget::setImageOffsetY(int y)
{
    m_imageRect = clampedUiRect(m_imageRect.left(), y, m_imageRect.right(), m_imageRect.bottom());
    m_imageMustRecache = true;
}

void UIWidget::setImageOffset(const Point& offset)
{
    m_imageRect = movedUiRect(m_imageRect, offset);
    m_imageMustRecache = true;
}

void UIWidget::setImageWidth(int width)
{
    m_imageRect = withUiWidth(m_imageRect, width);
    m_imageMustRecache = true;
}

void UIWidget::setImageHeight(int height)
{
    m_imageRect = withUiHeight(m_imageRect, height);
    m_imageMustRecache = true;
}

void UIWidget::setImageSize(const Size& size)
{
    m_imageRect = withUiSize(m_imageRect, size);
    m_imageMustRecache = true;
}

void UIWidget::setImageRect(const Rect& rect)
{
    m_imageRect = clampedUiRect(rect);
    m_imageMustRecache = true;
}

void UIWidget::setImageColor(const Color& color)
{
    m_imageColor = color;
    m_imageMustRecache = true;
}

void UIWidget::setImageFixedRatio(bool fixedRatio)
{
    m_imageFixedRatio = fixedRatio;
    m_imageMustRecache = true;
}

void UIWidget::setImageRepeated(bool repeated)
{
    m_imageRepeated = repeated;
    m_imageMustRecache = true;
}

void UIWidget::setImageBorderTop(int border)
{
    m_imageBorder.top = border;
    m_imageBordered = true;
    m_imageMustRecache = true;
}

void UIWidget::setImageBorderRight(int border)
{
    m_imageBorder.right = border;
    m_imageBordered = true;
    m_imageMustRecache = true;
}

void UIWidget::setImageBorderBottom(int border)
{
    m_imageBorder.bottom = border;
    m_imageBordered = true;
    m_imageMustRecache = true;
}

void UIWidget::setImageBorderLeft(int border)
{
    m_imageBorder.left = border;
    m_imageBordered = true;
    m_imageMustRecache = true;
}

void UIWidget::setImageBorder(int border)
{
    m_imageBorder = {border, border, border, border};
    m_imageBordered = true;
    m_imageMustRecache = true;
}

int UIWidget::getImageTextureWidth() const
{
    return m_imageTexture ? m_imageTexture->getWidth() : 0;
}

int UIWidget::getImageTextureHeight() const
{
    return m_imageTexture ? m_imageTexture->getHeight() : 0;
}

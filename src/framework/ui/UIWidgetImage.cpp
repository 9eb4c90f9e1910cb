// The image keys and fields: what the widget's image shows and how it is placed, and its drawing
// from triangles kept until the screen rect or a field changes.

#include "framework/ui/UIWidget.h"

#include "framework/graphics/CoordsBuffer.h"
#include "framework/graphics/Texture.h"
#include "framework/graphics/TextureManager.h"
#include "framework/ui/UIStyleKeys.h"
#include "framework/ui/UIStyleValues.h"
#include "framework/ui/UIWidgetDrawing.h"

#include <algorithm>

void UIWidget::parseImageStyle(const QvMLNodePtr& styleNode)
{
    forEachStyleChild(*styleNode, [this](const QvMLNodePtr& node) {
        switch (findStyleKey(*node)) {
        case StyleKey::ImageSource:
            setImageSource(stylePath(*node));
            break;
        case StyleKey::ImageOffsetX:
            setImageOffsetX(styleValue<int>(*node));
            break;
        case StyleKey::ImageOffsetY:
            setImageOffsetY(styleValue<int>(*node));
            break;
        case StyleKey::ImageOffset:
            setImageOffset(styleValue<Point>(*node));
            break;
        case StyleKey::ImageWidth:
            setImageWidth(styleValue<int>(*node));
            break;
        case StyleKey::ImageHeight:
            setImageHeight(styleValue<int>(*node));
            break;
        case StyleKey::ImageSize:
            setImageSize(styleValue<Size>(*node));
            break;
        case StyleKey::ImageRect:
            setImageRect(styleValue<Rect>(*node));
            break;
        case StyleKey::ImageClip:
            setImageClip(styleValue<Rect>(*node));
            break;
        case StyleKey::ImageFixedRatio:
            setImageFixedRatio(styleValue<bool>(*node));
            break;
        case StyleKey::ImageRepeated:
            setImageRepeated(styleValue<bool>(*node));
            break;
        case StyleKey::ImageSmooth:
            setImageSmooth(styleValue<bool>(*node));
            break;
        case StyleKey::ImageColor:
            setImageColor(styleValue<Color>(*node));
            break;
        case StyleKey::ImageBorderTop:
            setImageBorderTop(styleValue<int>(*node));
            break;
        case StyleKey::ImageBorderRight:
            setImageBorderRight(styleValue<int>(*node));
            break;
        case StyleKey::ImageBorderBottom:
            setImageBorderBottom(styleValue<int>(*node));
            break;
        case StyleKey::ImageBorderLeft:
            setImageBorderLeft(styleValue<int>(*node));
            break;
        case StyleKey::ImageBorder:
            setImageBorder(styleValue<int>(*node));
            break;
        case StyleKey::ImageAutoResize:
            setImageAutoResize(styleValue<bool>(*node));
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

void UIWidget::setImageShader(const PainterShaderProgramPtr& shader)
{
    m_imageShader = shader;
    m_imageMustRecache = true;
}

namespace {

/// The middle of the texture with the destination's aspect ratio: centre-cropped, never letter-boxed.
Rect fixedRatioSource(const Size& dest, int textureWidth, int textureHeight)
{
    const int64_t w = dest.width(), h = dest.height(), tw = textureWidth, th = textureHeight;
    if (w <= 0 || h <= 0)
        return Rect(0, 0, textureWidth, textureHeight);
    const int64_t nw = w * th / h;
    if (nw > tw) {
        const int64_t nh = h * tw / w;
        const int64_t dy = th > nh ? (th - nh) / 2 : 0;
        return Rect(0, int(dy), textureWidth, int(nh));
    }
    const int64_t dx = tw > nw ? (tw - nw) / 2 : 0;
    return Rect(int(dx), 0, int(nw), textureHeight);
}

/// `value` within 0 .. `limit`.
int clampBorder(int value, int limit)
{
    return std::clamp(value, 0, std::max(limit, 0));
}

} // namespace

void UIWidget::drawImage(const Rect& screenRect)
{
    // Held while it draws, whatever changes the image meanwhile.
    const TexturePtr texture = m_imageTexture;
    if (!texture || !screenRect.isValid() || !g_painter)
        return;

    if (!m_imageCoords) {
        m_imageCoords = std::make_unique<CoordsBuffer>();
        m_imageCoords->enableHardwareCaching(HardwareBuffer::DynamicDraw);
    }
    if (m_imageMustRecache || screenRect != m_imageCoordsRect) {
        m_imageMustRecache = false;
        m_imageCoordsRect = screenRect;
        m_imageCoords->clear();
        buildImageCoords(*m_imageCoords, screenRect, *texture);
    }

    g_painter->setColor(m_imageColor);
    uidraw::drawCoords(*m_imageCoords, texture, m_imageShader);
}

void UIWidget::buildImageCoords(CoordsBuffer& coords, const Rect& screenRect, const Texture& texture) const
{
    const Point origin = screenRect.topLeft();
    Rect dest = screenRect;
    dest.translate(m_imageRect.topLeft());
    if (m_imageRect.isValid())
        dest = Rect(origin + m_imageRect.topLeft(), origin + m_imageRect.bottomRight());
    const Rect src = uidraw::clipInTexture(m_imageClip, texture);
    if (!dest.isValid() || !src.isValid())
        return;

    if (m_imageBordered) {
        addNineSlices(coords, dest, src);
    } else if (m_imageFixedRatio) {
        // The whole texture, not the clip.
        coords.addRect(dest, fixedRatioSource(dest.size(), texture.getWidth(), texture.getHeight()));
    } else if (m_imageRepeated) {
        uidraw::addTiled(coords, dest, src);
    } else {
        coords.addRect(dest, src);
    }
}

void UIWidget::addNineSlices(CoordsBuffer& coords, const Rect& dest, const Rect& src) const
{
    // Borders wider than the picture would cut pieces out of its neighbours.
    const int left = clampBorder(m_imageBorder.left, src.width());
    const int right = clampBorder(m_imageBorder.right, src.width() - left);
    const int top = clampBorder(m_imageBorder.top, src.height());
    const int bottom = clampBorder(m_imageBorder.bottom, src.height() - top);
    const int sx1 = src.left(), sy1 = src.top(), sx2 = src.right(), sy2 = src.bottom();
    const int x1 = dest.left(), y1 = dest.top();
    const int centerWidth = dest.width() - left - right;
    const int centerHeight = dest.height() - top - bottom;

    const auto piece = [&coords](int dx, int dy, int width, int height, const Rect& source) {
        if (width > 0 && height > 0)
            uidraw::addTiled(coords, Rect(dx, dy, width, height), source);
    };
    const auto sourceRect = [](int sx, int sy, int ex, int ey) { return Rect(Point(sx, sy), Point(ex, ey)); };

    const Rect topLeft = sourceRect(sx1, sy1, sx1 + left - 1, sy1 + top - 1);
    const Rect topRight = sourceRect(sx2 - right + 1, sy1, sx2, sy1 + top - 1);
    const Rect bottomLeft = sourceRect(sx1, sy2 - bottom + 1, sx1 + left - 1, sy2);
    const Rect bottomRight = sourceRect(sx2 - right + 1, sy2 - bottom + 1, sx2, sy2);
    const Rect topEdge = sourceRect(sx1 + left, sy1, sx2 - right, sy1 + top - 1);
    const Rect bottomEdge = sourceRect(sx1 + left, sy2 - bottom + 1, sx2 - right, sy2);
    const Rect leftEdge = sourceRect(sx1, sy1 + top, sx1 + left - 1, sy2 - bottom);
    const Rect rightEdge = sourceRect(sx2 - right + 1, sy1 + top, sx2, sy2 - bottom);
    const Rect center = sourceRect(sx1 + left, sy1 + top, sx2 - right, sy2 - bottom);

    // Every piece is tiled, never stretched, so the borders keep their size.
    if (centerWidth > 0 && centerHeight > 0)
        piece(x1 + left, y1 + top, centerWidth, centerHeight, center);
    piece(x1, y1, topLeft.width(), topLeft.height(), topLeft);
    piece(x1 + left, y1, centerWidth, topEdge.height(), topEdge);
    piece(x1 + left + centerWidth, y1, topRight.width(), topRight.height(), topRight);
    piece(x1, y1 + top, leftEdge.width(), centerHeight, leftEdge);
    piece(x1 + left + centerWidth, y1 + top, rightEdge.width(), centerHeight, rightEdge);
    piece(x1, y1 + top + centerHeight, bottomLeft.width(), bottomLeft.height(), bottomLeft);
    piece(x1 + left, y1 + top + centerHeight, centerWidth, bottomEdge.height(), bottomEdge);
    piece(x1 + left + centerWidth, y1 + top + centerHeight, bottomRight.width(), bottomRight.height(), bottomRight);
}

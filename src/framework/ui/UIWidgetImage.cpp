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

// Applies each key through its public setter, in the order in which the nodes are visited, so a
// later key overrides an earlier one. A general border of 4 followed by a top border of 10 leaves
// the top at 10 and the others at 4; the other way round, all four end at 4.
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
        // Keys that don't concern the image are passed over without an error.
        default:
            break;
        }
    });
}

// Defined here, where CoordsBuffer is a complete type, since destroying the owned `coords` buffer
// needs it.
UIWidgetImage::UIWidgetImage() = default;
UIWidgetImage::~UIWidgetImage() = default;

// One instance shared by all callers, built at the first call, and const because a write would
// show up everywhere it is read.
const UIWidgetImage& UIWidgetImage::defaults()
{
    static const UIWidgetImage fields;
    return fields;
}

const UIWidgetIcon& UIWidgetIcon::defaults()
{
    static const UIWidgetIcon fields;
    return fields;
}

// The fields are created by the first setter that needs them, so a widget that never gets an image
// carries only an empty pointer. drawImage relies on this to leave early. Code that only reads
// should not come through here, as it would allocate.
UIWidgetImage& UIWidget::image()
{
    if (!m_image)
        m_image = std::make_unique<UIWidgetImage>();
    return *m_image;
}

UIWidgetIcon& UIWidget::icon()
{
    if (!m_icon)
        m_icon = std::make_unique<UIWidgetIcon>();
    return *m_icon;
}

void UIWidget::setImageSource(const std::string& source)
{
    UIWidgetImage& fields = image();
    // An empty source drops the texture but keeps the other fields, so clip, borders and colour
    // apply again to the next picture.
    fields.texture = source.empty() ? nullptr : g_textures.getTexture(source);
    if (fields.texture && (!m_rect.isValid() || fields.autoResize)) {
        // Without auto-resize only the missing dimensions come from the texture: a widget 100 wide
        // with no height and a 64x32 texture becomes 100x32. With auto-resize it becomes 64x32
        // whatever it was before.
        const int width = fields.autoResize || getWidth() <= 0 ? fields.texture->getWidth() : getWidth();
        const int height = fields.autoResize || getHeight() <= 0 ? fields.texture->getHeight() : getHeight();
        // setSize runs events that may set image fields; `fields` stays valid, as nothing frees them.
        setSize(Size(width, height));
    }
    // Needed even when the size stays the same, because the kept triangles hold source coordinates
    // worked out for the previous texture.
    fields.mustRecache = true;
}

void UIWidget::setImageMustRecache(bool mustRecache)
{
    image().mustRecache = mustRecache;
}

// Kept as given and cut to the texture only when the triangles are built, so the clip may be set
// before the source.
void UIWidget::setImageClip(const Rect& clip)
{
    UIWidgetImage& fields = image();
    fields.clip = clip;
    fields.mustRecache = true;
}

// Offset and size share one rect, measured from the widget's top-left corner. buildImageCoords
// applies its corner in any case, but its size only when the rect is valid.
void UIWidget::setImageOffsetX(int x)
{
    UIWidgetImage& fields = image();
    fields.rect = clampedUiRect(x, fields.rect.top(), fields.rect.right(), fields.rect.bottom());
    fields.mustRecache = true;
}

void UIWidget::setImageOffsetY(int y)
{
    UIWidgetImage& fields = image();
    fields.rect = clampedUiRect(fields.rect.left(), y, fields.rect.right(), fields.rect.bottom());
    fields.mustRecache = true;
}

void UIWidget::setImageOffset(const Point& offset)
{
    UIWidgetImage& fields = image();
    fields.rect = movedUiRect(fields.rect, offset);
    fields.mustRecache = true;
}

void UIWidget::setImageWidth(int width)
{
    UIWidgetImage& fields = image();
    fields.rect = withUiWidth(fields.rect, width);
    fields.mustRecache = true;
}

void UIWidget::setImageHeight(int height)
{
    UIWidgetImage& fields = image();
    fields.rect = withUiHeight(fields.rect, height);
    fields.mustRecache = true;
}

void UIWidget::setImageSize(const Size& size)
{
    UIWidgetImage& fields = image();
    fields.rect = withUiSize(fields.rect, size);
    fields.mustRecache = true;
}

void UIWidget::setImageRect(const Rect& rect)
{
    UIWidgetImage& fields = image();
    fields.rect = clampedUiRect(rect);
    fields.mustRecache = true;
}

void UIWidget::setImageColor(const Color& color)
{
    UIWidgetImage& fields = image();
    fields.color = color;
    fields.mustRecache = true;
}

void UIWidget::setImageFixedRatio(bool fixedRatio)
{
    UIWidgetImage& fields = image();
    fields.fixedRatio = fixedRatio;
    fields.mustRecache = true;
}

void UIWidget::setImageRepeated(bool repeated)
{
    UIWidgetImage& fields = image();
    fields.repeated = repeated;
    fields.mustRecache = true;
}

void UIWidget::setImageBorderTop(int border)
{
    UIWidgetImage& fields = image();
    fields.borderTop = border;
    // Set for a border of 0 as well. From then on the picture is drawn by addNineSlices, which
    // tiles it rather than stretching it, and the fixed-ratio and repeated settings have no
    // effect. The value itself is limited to the picture's size only at drawing time.
    fields.bordered = true;
    fields.mustRecache = true;
}

void UIWidget::setImageBorderRight(int border)
{
    UIWidgetImage& fields = image();
    fields.borderRight = border;
    fields.bordered = true;
    fields.mustRecache = true;
}

void UIWidget::setImageBorderBottom(int border)
{
    UIWidgetImage& fields = image();
    fields.borderBottom = border;
    fields.bordered = true;
    fields.mustRecache = true;
}

void UIWidget::setImageBorderLeft(int border)
{
    UIWidgetImage& fields = image();
    fields.borderLeft = border;
    fields.bordered = true;
    fields.mustRecache = true;
}

void UIWidget::setImageBorder(int border)
{
    UIWidgetImage& fields = image();
    fields.borderTop = fields.borderRight = fields.borderBottom = fields.borderLeft = border;
    fields.bordered = true;
    fields.mustRecache = true;
}

// Gives 0 when no texture is set, so callers need no check of their own but must not divide by it.
int UIWidget::getImageTextureWidth() const
{
    const TexturePtr& texture = imageFields().texture;
    return texture ? texture->getWidth() : 0;
}

int UIWidget::getImageTextureHeight() const
{
    const TexturePtr& texture = imageFields().texture;
    return texture ? texture->getHeight() : 0;
}

void UIWidget::setImageShader(const PainterShaderProgramPtr& shader)
{
    UIWidgetImage& fields = image();
    fields.shader = shader;
    fields.mustRecache = true;
}

namespace {

/// The middle of the texture with the destination's aspect ratio: centre-cropped, never letter-boxed.
Rect fixedRatioSource(const Size& dest, int textureWidth, int textureHeight)
{
    // Widened to 64 bits because the products of two dimensions below can exceed an int.
    const int64_t w = dest.width(), h = dest.height(), tw = textureWidth, th = textureHeight;
    if (w <= 0 || h <= 0)
        return Rect(0, 0, textureWidth, textureHeight);
    // `nw` is the source width that matches the destination's ratio at full texture height. For a
    // 200x100 texture and a 100x100 destination it is 100, which fits, so the crop starts at x 50
    // and is 100x100.
    const int64_t nw = w * th / h;
    if (nw > tw) {
        // Too wide for the texture, so the full width is used and the height cropped instead. The
        // same 200x100 texture on a 400x100 destination needs a width of 400; the height becomes
        // 100 * 200 / 400 = 50, starting at y 25.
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
    // The limit is raised to 0 first, because std::clamp is undefined when the upper bound lies
    // below the lower one.
    return std::clamp(value, 0, std::max(limit, 0));
}

} // namespace

void UIWidget::drawImage(const Rect& screenRect)
{
    if (!m_image)
        return;
    UIWidgetImage& fields = *m_image;
    // Held while it draws, whatever changes the image meanwhile.
    const TexturePtr texture = fields.texture;
    if (!texture || !screenRect.isValid() || !g_painter)
        return;

    // Made at the first real draw, so a widget that has image fields but is never shown holds no
    // buffer.
    if (!fields.coords) {
        fields.coords = std::make_unique<CoordsBuffer>();
        fields.coords->enableHardwareCaching(HardwareBuffer::DynamicDraw);
    }
    // The triangles are in screen coordinates, so a mere move makes them stale just as a new size
    // does. Any setter that affects them must set mustRecache, or the old picture stays on screen.
    if (fields.mustRecache || screenRect != fields.coordsRect) {
        fields.mustRecache = false;
        fields.coordsRect = screenRect;
        fields.coords->clear();
        buildImageCoords(*fields.coords, screenRect, *texture);
    }

    g_painter->setColor(fields.color);
    uidraw::drawCoords(*fields.coords, texture, fields.shader);
}

// Requires m_image, which drawImage has checked. When it returns early the buffer stays empty, as
// the caller cleared it beforehand.
void UIWidget::buildImageCoords(CoordsBuffer& coords, const Rect& screenRect, const Texture& texture) const
{
    const UIWidgetImage& fields = *m_image;
    const Point origin = screenRect.topLeft();
    Rect dest = screenRect;
    dest.translate(fields.rect.topLeft());
    // A valid image rect fixes position and size: on a widget at 100,50 an image rect from 10,5 to
    // 41,36 covers 110,55 to 141,86. Without one the image keeps the widget's full size and is
    // only shifted by the offset.
    if (fields.rect.isValid())
        dest = Rect(origin + fields.rect.topLeft(), origin + fields.rect.bottomRight());
    const Rect src = uidraw::clipInTexture(fields.clip, texture);
    if (!dest.isValid() || !src.isValid())
        return;

    // The modes exclude each other, and the first that is set wins: borders, then fixed ratio,
    // then repetition, and plain stretching when none is.
    if (fields.bordered) {
        addNineSlices(coords, dest, src);
    } else if (fields.fixedRatio) {
        // The whole texture, not the clip.
        coords.addRect(dest, fixedRatioSource(dest.size(), texture.getWidth(), texture.getHeight()));
    } else if (fields.repeated) {
        uidraw::addTiled(coords, dest, src);
    } else {
        coords.addRect(dest, src);
    }
}

void UIWidget::addNineSlices(CoordsBuffer& coords, const Rect& dest, const Rect& src) const
{
    // Borders wider than the picture would cut pieces out of its neighbours.
    const int left = clampBorder(m_image->borderLeft, src.width());
    // The left border is served first and the right one gets what remains: 8 and 8 on a source 10
    // wide become 8 and 2. Top and bottom share the height in the same way.
    const int right = clampBorder(m_image->borderRight, src.width() - left);
    const int top = clampBorder(m_image->borderTop, src.height());
    const int bottom = clampBorder(m_image->borderBottom, src.height() - top);
    const int sx1 = src.left(), sy1 = src.top(), sx2 = src.right(), sy2 = src.bottom();
    const int x1 = dest.left(), y1 = dest.top();
    // Negative when the destination is narrower than both borders together. The middle pieces are
    // then skipped, while the right column still ends at the destination's right edge and overlaps
    // the left one.
    const int centerWidth = dest.width() - left - right;
    const int centerHeight = dest.height() - top - bottom;

    // A border of 0 gives pieces without width or height, which are dropped here, so the calls
    // below need no checks for it.
    const auto piece = [&coords](int dx, int dy, int width, int height, const Rect& source) {
        if (width > 0 && height > 0)
            uidraw::addTiled(coords, Rect(dx, dy, width, height), source);
    };
    const auto sourceRect = [](int sx, int sy, int ex, int ey) { return Rect(Point(sx, sy), Point(ex, ey)); };

    // Corners are inclusive, hence the + 1 and - 1 terms. For a source from x 0 to 29 with borders
    // of 8 and 6, the left column is 0 to 7, the middle 8 to 23 and the right 24 to 29, with no
    // gap or overlap.
    const Rect topLeft = sourceRect(sx1, sy1, sx1 + left - 1, sy1 + top - 1);
    const Rect topRight = sourceRect(sx2 - right + 1, sy1, sx2, sy1 + top - 1);
    const Rect bottomLeft = sourceRect(sx1, sy2 - bottom + 1, sx1 + left - 1, sy2);
    const Rect bottomRight = sourceRect(sx2 - right + 1, sy2 - bottom + 1, sx2, sy2);
    const Rect topEdge = sourceRect(sx1 + left, sy1, sx2 - right, sy1 + top - 1);
    const Rect bottomEdge = sourceRect(sx1 + left, sy2 - bottom + 1, sx2 - right, sy2);
    const Rect leftEdge = sourceRect(sx1, sy1 + top, sx1 + left - 1, sy2 - bottom);
    const Rect rightEdge = sourceRect(sx2 - right + 1, sy1 + top, sx2, sy2 - bottom);
    // Empty when the borders use up the whole source; addTiled then adds nothing and the middle of
    // the widget stays bare.
    const Rect center = sourceRect(sx1 + left, sy1 + top, sx2 - right, sy2 - bottom);

    // Every piece is tiled, never stretched, so the borders keep their size.
    if (centerWidth > 0 && centerHeight > 0)
        piece(x1 + left, y1 + top, centerWidth, centerHeight, center);
    piece(x1, y1, topLeft.width(), topLeft.height(), topLeft);
    // Edges take their length from the destination and their thickness from the source. With the
    // borders above and a destination 100 wide, 86 remain for the 16-wide middle: five whole tiles
    // and a sixth cut to 6.
    piece(x1 + left, y1, centerWidth, topEdge.height(), topEdge);
    piece(x1 + left + centerWidth, y1, topRight.width(), topRight.height(), topRight);
    piece(x1, y1 + top, leftEdge.width(), centerHeight, leftEdge);
    piece(x1 + left + centerWidth, y1 + top, rightEdge.width(), centerHeight, rightEdge);
    piece(x1, y1 + top + centerHeight, bottomLeft.width(), bottomLeft.height(), bottomLeft);
    piece(x1 + left, y1 + top + centerHeight, centerWidth, bottomEdge.height(), bottomEdge);
    piece(x1 + left + centerWidth, y1 + top + centerHeight, bottomRight.width(), bottomRight.height(), bottomRight);
}

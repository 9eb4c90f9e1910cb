#include "client/views/LightView.h"

#include "framework/core/Logger.h"
#include "framework/graphics/Batcher.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/PainterBatch.h"
#include "framework/graphics/RectF.h"
#include "framework/graphics/Texture.h"
#include "framework/image/Image.h"

#include <algorithm>
#include <cmath>

namespace {

Color scaledRgb(Color color, float factor)
{
    color.setRed(color.r() * factor);
    color.setGreen(color.g() * factor);
    color.setBlue(color.b() * factor);
    return color;
}

/// Where a source's bubble lies on the light map, of `f` light map pixels per frame pixel.
RectF bubbleDest(const LightView::LightSource& source, float f)
{
    const float side = float(2 * source.radius) * f;
    return {float(source.centre.x - source.radius) * f, float(source.centre.y - source.radius) * f, side, side};
}

} // namespace

// The frame buffer is the light view's own, not one of the frame buffer manager's, which keeps
// what it makes until the graphics end: lights turned on and off again would pile them up.
LightView::LightView() : m_lightTexture(createLightTexture()), m_frameBuffer(std::make_shared<FrameBuffer>()) {}

LightView::~LightView() = default;

std::shared_ptr<Image> LightView::createLightImage()
{
    auto image = std::make_shared<Image>(Size(kBubbleSize, kBubbleSize));
    const int core = static_cast<int>(kBubbleRadius * kBubbleCentreFactor);
    uint8_t* pixel = image->getPixelData();
    for (int j = 0; j < kBubbleSize; ++j) {
        for (int i = 0; i < kBubbleSize; ++i, pixel += 4) {
            const double x = kBubbleRadius - i, y = kBubbleRadius - j;
            const double distance = std::sqrt(x * x + y * y);
            const double k = std::clamp((kBubbleRadius - distance) / double(kBubbleRadius - core), 0.0, 1.0);
            const auto value = static_cast<uint8_t>(k * k * 255);
            pixel[0] = pixel[1] = pixel[2] = value;
            pixel[3] = 255;
        }
    }
    return image;
}

TexturePtr LightView::createLightTexture()
{
    auto texture = std::make_shared<Texture>(createLightImage(), true);
    texture->setSmooth(true);
    return texture;
}

void LightView::resize(const Size& mapFrameSize, int tileSize)
{
    m_scaleDivisor = std::clamp(tileSize / 16, 1, kMaxScaleDivisor);
    const auto reduced = [this](int side) { return side / m_scaleDivisor + (side % m_scaleDivisor != 0 ? 1 : 0); };
    const Size size(reduced(mapFrameSize.width()), reduced(mapFrameSize.height()));
    // A frame buffer that cannot get its texture is fatal: a size the device refuses never reaches it.
    const int limit = g_graphics.getMaxTextureSize();
    if (size.width() < 1 || size.height() < 1 || size.width() > limit || size.height() > limit) {
        g_logger.error("light map of {}x{} refused", size.width(), size.height());
        return;
    }
    m_frameBuffer->resize(size);
}

void LightView::addLightSource(const Point& centre, float scale, const Light& light)
{
    const int intensity = std::min<int>(light.intensity, kMaxIntensity);
    const Color color = scaledRgb(Color::from8bit(light.color), float(intensity) / kMaxIntensity * 0.5f + 0.5f);
    const int radius = static_cast<int>(float(intensity * 32) * scale);

    // Overlapping bubbles add up, so a light met twice in a row (a thing drawn in two passes) counts once.
    if (m_blendEquation == Painter::BlendEquation_Add && !m_lightSources.empty()) {
        const LightSource& last = m_lightSources.back();
        if (last.centre == centre && last.radius == radius && last.color == color)
            return;
    }
    m_lightSources.push_back({color, centre, radius});
}

void LightView::draw()
{
    // Never sized: binding would leave drawing on the screen.
    if (!m_frameBuffer->getTexture())
        return;
    m_frameBuffer->bind();
    g_painter->setAlphaWriting(true);
    g_painter->clear(scaledRgb(Color::from8bit(m_globalLight.color), m_globalLight.intensity / 255.0f));
    g_painter->setAlphaWriting(false);
    g_painter->setBlendEquation(m_blendEquation);
    g_painter->setCompositionMode(Painter::CompositionMode_Add);

    const float f = 1.0f / float(m_scaleDivisor);
    // Every frame adds its bubbles anew: while the batch takes them as they are (no program of the
    // painter's own, the painter's colour plain white), each goes to it as a quad in its own colour, as
    // the coordinates below would draw it, without building them first.
    if (g_batcher.isBatching() && !g_painter->getShaderProgram() &&
        g_painter->getBatchColor() == PainterBatch::packColor(Color::white, 1.0f)) {
        const Rect bubble(0, 0, m_lightTexture->getWidth(), m_lightTexture->getHeight());
        for (const LightSource& source : m_lightSources) {
            const RectF dest = bubbleDest(source, f);
            if (Painter::isQuadForTheBatch(dest, m_lightTexture, bubble))
                g_batcher.addTexturedRect(dest, bubble, m_lightTexture, PainterBatch::packColor(source.color, 1.0f));
        }
    } else {
        const RectF bubble(0, 0, float(m_lightTexture->getWidth()), float(m_lightTexture->getHeight()));
        m_bubbleCoords.clear();
        for (const LightSource& source : m_lightSources)
            m_bubbleCoords.addRect(bubbleDest(source, f), bubble, PainterBatch::packColor(source.color, 1.0f));
        g_painter->drawTextureCoords(m_bubbleCoords, m_lightTexture, Painter::DrawMode_Triangles);
    }
    m_frameBuffer->release();
}

void LightView::drawToScreen(const Rect& dest, const Rect& src)
{
    const TexturePtr& lightMap = m_frameBuffer->getTexture();
    if (!lightMap)
        return;
    const float f = 1.0f / float(m_scaleDivisor);
    m_mapCoords.clear();
    m_mapCoords.addRect(
        RectF(float(dest.left()), float(dest.top()), float(dest.width()), float(dest.height())),
        RectF(float(src.left()) * f, float(src.top()) * f, float(src.width()) * f, float(src.height()) * f));
    g_painter->saveAndResetState();
    g_painter->setCompositionMode(Painter::CompositionMode_Light);
    g_painter->drawTextureCoords(m_mapCoords, lightMap, Painter::DrawMode_Triangles);
    g_painter->restoreSavedState();
}

#pragma once

#include "client/world/ThingTypeDefs.h"

#include "framework/core/LuaObject.h"
#include "framework/graphics/CoordsBuffer.h"
#include "framework/graphics/FrameBuffer.h"
#include "framework/graphics/Painter.h"
#include "framework/util/color.h"
#include "framework/util/point.h"
#include "framework/util/rect.h"

#include <memory>
#include <vector>

class Image;

/// The lighting of the map: a small picture (the light map) that holds the ambient light everywhere
/// plus a soft round bubble for every light source of the drawn things, multiplied over the drawn map.
/// The map view owns one while it draws lights: every frame it resets it, sizes it to its own frame,
/// sets the ambient light, lets the drawn things add their sources, renders it with `draw` and composes
/// it onto the screen with `drawToScreen`. Main thread only.
class LightView : public LuaObject
{
public:
    /// The bubble picture: its side, its radius and the fraction of the radius at full intensity.
    static constexpr int kBubbleSize = 512;
    static constexpr int kBubbleRadius = kBubbleSize / 2;
    static constexpr float kBubbleCentreFactor = 0.1f;
    /// A light's intensity beyond this makes it no larger and no brighter.
    static constexpr int kMaxIntensity = 8;
    /// The most map frame pixels one light map pixel stands for.
    static constexpr int kMaxScaleDivisor = 4;

    struct LightSource
    {
        Color color;
        Point centre; ///< map frame-buffer pixels
        int radius;   ///< map frame-buffer pixels
    };

    LightView();
    ~LightView() override;

    void reset() { m_lightSources.clear(); }
    /// Sizes the light map for a map frame of `mapFrameSize` pixels drawn at `tileSize` pixels per square.
    void resize(const Size& mapFrameSize, int tileSize);
    void setGlobalLight(const Light& light) { m_globalLight = light; }
    /// Whether overlapping bubbles add up or the brightest one wins.
    void setBlendEquation(Painter::BlendEquation equation) { m_blendEquation = equation; }
    /// A light at `centre` (map frame pixels) of a thing drawn at `scale` times its size.
    void addLightSource(const Point& centre, float scale, const Light& light);
    /// Renders the light map into the light view's frame buffer.
    void draw();
    /// Multiplies the screen's `dest` by the part `src` (map frame pixels) of the light map.
    void drawToScreen(const Rect& dest, const Rect& src);

    const Light& getGlobalLight() const { return m_globalLight; }
    Painter::BlendEquation getBlendEquation() const { return m_blendEquation; }
    const std::vector<LightSource>& getLightSources() const { return m_lightSources; }
    int getScaleDivisor() const { return m_scaleDivisor; }
    const FrameBufferPtr& getFrameBuffer() const { return m_frameBuffer; }
    const TexturePtr& getLightTexture() const { return m_lightTexture; }

    /// The bubble: white at the centre, falling off with the square of the distance to black at
    /// `kBubbleRadius`.
    static std::shared_ptr<Image> createLightImage();

private:
    static TexturePtr createLightTexture();

    Painter::BlendEquation m_blendEquation = Painter::BlendEquation_Add;
    TexturePtr m_lightTexture;
    FrameBufferPtr m_frameBuffer;
    Light m_globalLight;
    std::vector<LightSource> m_lightSources;
    int m_scaleDivisor = 1; ///< 1 to kMaxScaleDivisor
    CoordsBuffer m_bubbleCoords;
    CoordsBuffer m_mapCoords;
};

using LightViewPtr = std::shared_ptr<LightView>;

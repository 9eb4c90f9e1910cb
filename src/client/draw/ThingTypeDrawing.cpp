#include "client/draw/ThingTypeDrawing.h"

#include "client/draw/ThingTypeTextures.h"

#include "framework/graphics/Painter.h"
#include "framework/graphics/RectF.h"

namespace thingdraw {

namespace {

constexpr int kTile = 32;
LightSink* s_lightSink = nullptr;

void addLight(const ThingType& type, LightView& lightView, const Rect& area, float scale)
{
    if (!s_lightSink || !type.hasLight())
        return;
    const Light light = type.getLight();
    if (light.intensity == 0)
        return;
    const Point center((area.left() + area.right()) / 2, (area.top() + area.bottom()) / 2);
    s_lightSink->addLightSource(lightView, center, scale, light);
}

/// A frame stretched into its scaled cell.
void drawScaled(const ThingType& type, const FrameGroup& group, const ThingTypeTextures::Frame& frame,
                const TexturePtr& texture, const Point& dest, float scale, LightView* lightView)
{
    const Point& displacement = type.getDisplacement();
    const int width = group.size.width(), height = group.size.height();
    const Rect& source = frame.rect;
    const Point& offset = frame.offset;
    const int x1 = dest.x + int(float(-displacement.x - (width - 1) * kTile) * scale);
    const int y1 = dest.y + int(float(-displacement.y - (height - 1) * kTile) * scale);
    const Rect cell(Point(x1, y1),
                    Point(x1 + int(float(width * kTile) * scale) - 1, y1 + int(float(height * kTile) * scale) - 1));
    if (source.isValid()) {
        // One transparent pixel around every side that does not touch the cell's edge keeps the
        // filtering from cutting the frame off sharply.
        const int left = offset.x > 0 ? 1 : 0;
        const int top = offset.y > 0 ? 1 : 0;
        const int right = offset.x + source.width() < width * kTile ? 1 : 0;
        const int bottom = offset.y + source.height() < height * kTile ? 1 : 0;
        const float sx = float(cell.width()) / float(width * kTile);
        const float sy = float(cell.height()) / float(height * kTile);
        const float destLeft = float(cell.left()) + float(offset.x - left) * sx;
        const float destTop = float(cell.top()) + float(offset.y - top) * sy;
        const RectF screen(PointF(destLeft, destTop),
                           PointF(destLeft + float(source.width() + left + right) * sx - 1.0f,
                                  destTop + float(source.height() + top + bottom) * sy - 1.0f));
        const Rect widened(Point(source.left() - left, source.top() - top),
                           Point(source.right() + right, source.bottom() + bottom));
        g_painter->drawTexturedRect(screen, texture, widened);
    }
    if (lightView)
        addLight(type, *lightView, cell, scale);
}

} // namespace

LightSink* lightSink()
{
    return s_lightSink;
}

void setLightSink(LightSink* sink)
{
    s_lightSink = sink;
}

namespace {

/// The draw of a frame that the quick path leaves: of a phase not built yet, scaled, or with lights.
[[gnu::noinline]] void drawFrameFully(const ThingType& type, const FrameGroup& frameGroup, const Point& dest,
                                      float scaleFactor, int index, int animationPhase, LightView* lightView)
{
    if (!g_painter)
        return;
    // A layer or pattern outside the group names no frame: nothing is built for it.
    if (index < 0)
        return;
    const ThingTypeTextures::Phase* phase = ThingTypeTextures::getPhase(type, frameGroup, animationPhase);
    if (!phase || size_t(index) >= phase->frames.size())
        return;
    const ThingTypeTextures::Frame& frame = phase->frames[size_t(index)];
    if (scaleFactor != 1.0f) {
        drawScaled(type, frameGroup, frame, phase->texture, dest, scaleFactor, lightView);
        return;
    }
    const Rect screen(dest + phase->origin + frame.offset, frame.rect.size());
    g_painter->drawTexturedRect(screen, phase->texture, frame.rect);
    if (lightView)
        addLight(type, *lightView, screen, scaleFactor);
}

/// The whole draw of a type not drawn before.
[[gnu::noinline]] void drawThingTypeFully(const ThingType& type, const Point& dest, float scaleFactor, int layer,
                                          int xPattern, int yPattern, int zPattern, int animationPhase,
                                          LightView* lightView, FrameGroupType group)
{
    // The null type has no groups.
    const FrameGroup* frameGroup = type.groupOrFallback(group);
    if (!frameGroup)
        return;
    drawFrameFully(type, *frameGroup, dest, scaleFactor,
                   ThingTypeTextures::frameIndex(type, *frameGroup, layer, xPattern, yPattern, zPattern),
                   animationPhase, lightView);
}

} // namespace

namespace detail {

void drawThingTypeOtherwise(const ThingType& type, const Point& dest, float scaleFactor, int layer, int xPattern,
                            int yPattern, int zPattern, int animationPhase, LightView* lightView, FrameGroupType group)
{
    // Of a built phase at its own size without lights, the frame is found through the group's phases
    // and handed on, keeping nothing across the painter's call.
    const ThingTypeTextures::GroupPhases* phases =
        scaleFactor == 1.0f && !lightView ? ThingTypeTextures::findGroupPhases(type, group) : nullptr;
    if (!phases) {
        drawThingTypeFully(type, dest, scaleFactor, layer, xPattern, yPattern, zPattern, animationPhase, lightView,
                           group);
        return;
    }
    const int index = phases->textureIndex(layer, xPattern, yPattern, zPattern);
    if (index < 0)
        return;
    const ThingTypeTextures::Phase* phase =
        g_painter && g_sprites.isLoaded() ? phases->builtPhase(animationPhase) : nullptr;
    if (!phase) {
        drawFrameFully(type, *type.getFrameGroup(group), dest, 1.0f, index, animationPhase, nullptr);
        return;
    }
    if (size_t(index) >= phase->frames.size())
        return;
    const ThingTypeTextures::Frame& frame = phase->frames[size_t(index)];
    g_painter->drawTexturedRect(Rect(dest + phase->origin + frame.offset, frame.rect.size()), phase->texture,
                                frame.rect);
}

} // namespace detail

} // namespace thingdraw

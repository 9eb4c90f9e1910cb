#pragma once

#include "client/draw/ThingTypeTextures.h"
#include "client/world/ThingTypeDefs.h"

#include "framework/graphics/Painter.h"
#include "framework/util/point.h"

class LightView;

/// Where drawn things hand their lights: the map view's light view attaches one. Without one, lights
/// are skipped.
class LightSink
{
public:
    virtual ~LightSink() = default;
    /// A light source of the current frame centred on a screen point.
    virtual void addLightSource(LightView& view, const Point& center, float scale, const Light& light) = 0;
};

namespace thingdraw {

namespace detail {
/// Every draw but that of a built first frame at its own size without lights.
void drawThingTypeOtherwise(const ThingType& type, const Point& dest, float scaleFactor, int layer, int xPattern,
                            int yPattern, int zPattern, int animationPhase, LightView* lightView, FrameGroupType group);
} // namespace detail

/// One frame of a thing type (its layer slot, patterns and phase in the asked group, or the first
/// group there is) drawn from its phase texture with the painter's colour, opacity and program.
/// `dest` is where the frame's bottom-right tile goes, shifted back by the type's displacement; with a
/// scale other than 1 the frame is stretched into its scaled cell with a one-pixel transparent margin,
/// so filtering does not cut its edges. A type with a light adds it to `lightView` at the frame's
/// centre. Nothing is drawn for the null type, a phase outside the group or a frame that is not there.
inline void drawThingType(const ThingType& type, const Point& dest, float scaleFactor, int layer, int xPattern,
                          int yPattern, int zPattern, int animationPhase, LightView* lightView,
                          FrameGroupType group = FrameGroupIdle)
{
    // Most draws are of an item's one frame at its own size without lights: read from the front of
    // the type's textures and handed on here, without a call.
    const ThingTypeTextures::FirstFrame* first = scaleFactor == 1.0f && !lightView && group == FrameGroupIdle &&
                                                         (layer | xPattern | yPattern | zPattern | animationPhase) == 0
                                                     ? ThingTypeTextures::findFirstFrame(type)
                                                     : nullptr;
    if (!first || !g_painter || !g_sprites.isLoaded()) {
        detail::drawThingTypeOtherwise(type, dest, scaleFactor, layer, xPattern, yPattern, zPattern, animationPhase,
                                       lightView, group);
        return;
    }
    g_painter->drawTexturedRect(Rect(dest + first->at, first->rect.size()), first->texture, first->rect);
}

/// The attached light sink, or null. The caller keeps it alive while attached.
LightSink* lightSink();
void setLightSink(LightSink* sink);

} // namespace thingdraw

#pragma once

#include "client/world/ThingTypeDefs.h"

#include "framework/util/point.h"

class LightView;
class ThingType;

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

/// One frame of a thing type (its layer slot, patterns and phase in the asked group, or the first
/// group there is) drawn from its phase texture with the painter's colour, opacity and program.
/// `dest` is where the frame's bottom-right tile goes, shifted back by the type's displacement; with a
/// scale other than 1 the frame is stretched into its scaled cell with a one-pixel transparent margin,
/// so filtering does not cut its edges. A type with a light adds it to `lightView` at the frame's
/// centre. Nothing is drawn for the null type, a phase outside the group or a frame that is not there.
void drawThingType(const ThingType& type, const Point& dest, float scaleFactor, int layer, int xPattern, int yPattern,
                   int zPattern, int animationPhase, LightView* lightView, FrameGroupType group = FrameGroupIdle);

/// The attached light sink, or null. The caller keeps it alive while attached.
LightSink* lightSink();
void setLightSink(LightSink* sink);

} // namespace thingdraw

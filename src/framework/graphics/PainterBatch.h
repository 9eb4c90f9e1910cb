#pragma once

#include "framework/graphics/RectF.h"
#include "framework/graphics/declarations.h"
#include "framework/util/color.h"

#include <cstdint>

class Matrix3;

/// What the painter hands its batched primitives to (the quad batcher). The painter only hands over
/// while `isBatching` holds; the batch applies the painter's transform to the vertices itself.
class PainterBatch
{
public:
    virtual ~PainterBatch() = default;

    /// Inside a batching scope and switched on by scripts.
    virtual bool isBatching() const = 0;
    /// Draws what is queued.
    virtual void flush() = 0;
    virtual void setTransformMatrix(const Matrix3& transform) = 0;
    virtual void addTexturedRect(const Rect& dest, const Rect& src, const TexturePtr& texture, uint32_t color) = 0;
    virtual void addTexturedRect(const RectF& dest, const Rect& src, const TexturePtr& texture, uint32_t color) = 0;
    virtual void addFilledRect(const Rect& dest, uint32_t color) = 0;
    virtual void addFillCoords(CoordsBuffer& coords, const Point& offset, uint32_t color) = 0;
    virtual void addTextureCoords(CoordsBuffer& coords, const TexturePtr& texture, uint32_t color, bool strip,
                                  const Point& offset) = 0;

    /// A colour and an opacity as the 32 bits R, G, B, A in memory (R in the low byte); each channel
    /// rounded from its 0..1 value, the alpha times the opacity. Values outside 0..1 are clamped, as the
    /// direct path's colour buffer clamps them, so both paths draw a script's out-of-range colour alike.
    static uint32_t packColor(const Color& color, float opacity)
    {
        const auto channel = [](float value) { return uint32_t(Color::toClampedByte(value)); };
        return channel(color.r()) | channel(color.g()) << 8 | channel(color.b()) << 16 |
               channel(color.a() * opacity) << 24;
    }
};

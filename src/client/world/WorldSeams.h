#pragma once

#include "client/common/Position.h"
#include "client/world/Declarations.h"
#include "client/world/ThingTypeDefs.h"

#include "framework/graphics/declarations.h"
#include "framework/util/color.h"
#include "framework/util/point.h"
#include "framework/util/rect.h"
#include "framework/util/size.h"

#include <string>

// The places where the world model meets the views, the painter and the fonts. Each is an
// interface that the graphics side implements and attaches; with nothing attached the world keeps
// working and skips the call.

/// The one map view of the game screen, as the map sees it.
class MapViewSink
{
public:
    virtual ~MapViewSink() = default;
    /// The square changed; the view refreshes what it caches for it.
    virtual void onTileUpdate(const Position& pos) = 0;
    /// The map's centre moved; the view rebuilds its cache of visible tiles.
    virtual void onMapCenterChange(const Position& pos) = 0;
    /// More changed than single squares tell: the map dropped many tiles at once, or the local
    /// player's drawn square ran ahead of the map's centre or fell back to it. The view rebuilds its
    /// cache of visible tiles.
    virtual void requestVisibleTilesCacheUpdate() {}
    /// Whether effects and missiles of a source (0 to 3) are drawn; things nobody draws are dropped.
    virtual bool isDrawingEffectSource(int source) const { return source >= 0 && source <= 3; }
    /// Whether effects are drawn at all, those attached to creatures too.
    virtual bool isDrawingEffects() const { return true; }
};
using MapViewSinkPtr = std::shared_ptr<MapViewSink>;

/// The minimap, as the map sees it: told of every change of a square on the player's floors.
class MinimapSink
{
public:
    virtual ~MinimapSink() = default;
    /// The square changed; `tile` is the map's tile there, null when there is none.
    virtual void updateTile(const Position& pos, const TilePtr& tile) = 0;
    /// Whether the minimap marks the square as not pathable.
    virtual bool isNotPathable(const Position& pos) const = 0;
};

/// Draws the world's things: thing types, creatures and plain shapes.
class WorldPainter
{
public:
    virtual ~WorldPainter() = default;

    /// One picture of a thing type, tinted by `color` (opaque white for no tint) and, when `shader`
    /// is not empty, through the shader program of that name.
    struct ThingDraw
    {
        Point dest;
        float scaleFactor = 1.0f;
        int layer = 0;
        int xPattern = 0;
        int yPattern = 0;
        int zPattern = 0;
        int animationPhase = 0;
        FrameGroupType frameGroup = FrameGroupIdle;
        Color color = Color::white;
        std::string shader;
        LightView* lightView = nullptr;
    };
    virtual void drawThingType(const ThingType& type, const ThingDraw& draw) = 0;
    /// Whether an untinted thing type without shader is drawn as the frame of its phase texture handed
    /// to the graphics painter, and its light to the light sink of the thing drawing, nothing else: the
    /// views may then keep such frames and hand them to the painter themselves.
    virtual bool drawsThingTypesWithPainter() const { return false; }
    /// A creature with its squares, outfit, attached effects and light; `dest` is the top-left corner
    /// of its square.
    virtual void drawCreature(Creature& creature, const Point& dest, float scaleFactor, bool animate,
                              LightView* lightView)
    {}
    /// The size in pixels that a picture of the type really covers.
    virtual int getExactSize(const ThingType& type, int layer, int xPattern, int yPattern, int zPattern,
                             int animationPhase, FrameGroupType frameGroup) = 0;
    /// The opacity of what is drawn next, 0 to 1.
    virtual void setOpacity(float opacity) = 0;
    /// The outline of a rectangle with lines `innerLineWidth` thick.
    virtual void drawBoundingRect(const Rect& rect, int innerLineWidth, const Color& color) = 0;
    /// A text of a font, centred in both directions inside the rectangle.
    virtual void drawText(const std::string& text, const std::string& font, const Rect& rect, const Color& color) = 0;
};

/// The measuring of texts by font.
class TextMetrics
{
public:
    virtual ~TextMetrics() = default;
    /// The text with line breaks added so that no line is wider than `maxWidth` pixels.
    virtual std::string wrapText(const std::string& text, const std::string& font, int maxWidth) const = 0;
    /// The size of the text's bounding box: the widest line by the number of lines.
    virtual Size textSize(const std::string& text, const std::string& font) const = 0;
};

/// Every byte the same width, every line the same height; breaks at spaces where it can. The world
/// measures with it until a font manager attaches its own metrics.
class FixedWidthTextMetrics : public TextMetrics
{
public:
    explicit FixedWidthTextMetrics(int glyphWidth = 7, int lineHeight = 14)
        : m_glyphWidth(glyphWidth), m_lineHeight(lineHeight)
    {}

    std::string wrapText(const std::string& text, const std::string& font, int maxWidth) const override;
    Size textSize(const std::string& text, const std::string& font) const override;

private:
    int m_glyphWidth;
    int m_lineHeight;
};

/// The pictures of the creatures' status images (skull, shield, ...), loaded by the graphics.
class TextureSource
{
public:
    virtual ~TextureSource() = default;
    /// The picture of a file and its size in pixels; a null texture when the file can't be loaded.
    virtual TexturePtr getTexture(const std::string& fileName, Size& size) = 0;
};

namespace world {
/// The attached painter, or null. The caller keeps it alive while attached.
WorldPainter* painter();
void setPainter(WorldPainter* painter);
/// The attached text metrics, else the fixed-width stand-in.
const TextMetrics& textMetrics();
void setTextMetrics(const TextMetrics* metrics);
/// The attached texture source, or null: then no status picture loads.
TextureSource* textureSource();
void setTextureSource(TextureSource* source);
} // namespace world

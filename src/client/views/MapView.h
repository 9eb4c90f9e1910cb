#pragma once

#include "client/common/Position.h"
#include "client/draw/DrawFlags.h"
#include "client/draw/FloorDrawList.h"
#include "client/draw/KeptFloor.h"
#include "client/draw/TileDrawList.h"
#include "client/views/LightView.h"
#include "client/world/Declarations.h"
#include "client/world/WorldSeams.h"

#include "framework/core/LuaObject.h"
#include "framework/graphics/FrameBuffer.h"
#include "framework/graphics/Painter.h"
#include "framework/graphics/declarations.h"
#include "framework/util/point.h"
#include "framework/util/rect.h"
#include "framework/util/size.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

/// Turns the client's map into a picture. It owns a frame buffer the size of the drawn area, a camera
/// (a followed creature or a position of its own), the number of squares shown and the tile size in
/// pixels that follows from it, and a cache of the tiles to draw, one list per floor, rebuilt only when
/// the camera, the geometry or a cached tile's signature changed. `draw` paints the cached floors into
/// the frame buffer at most once per clock tick; a floor drawn twice alike is kept as one picture
/// (`KeptFloor`) until one of its squares, the camera or the cache changes. `drawToScreen` shows the
/// visible part of the frame buffer. The map
/// widget owns one and hands it to the map (`Map::setMapView`), which reports changed squares and moves
/// of its centre. Main thread only.
class MapView : public LuaObject, public MapViewSink
{
public:
    /// Tiles drawn beyond the visible ones on each axis, for things that reach into the picture.
    static constexpr int kDrawMargin = 3;
    static constexpr int kMaxTileSize = 32;
    /// Squares shown per side at most: more would only cost frame buffer memory and cache scans.
    static constexpr int kMaxVisibleSide = 1023;
    /// Frame buffer pixels per side at most, below the device's texture limit.
    static constexpr int kMaxFrameSide = 8192;

    /// The squares around the camera whose tiles are drawn: rows up, columns right, rows down,
    /// columns left (the second and fourth horizontal), one set per walking direction.
    struct ViewRange
    {
        int top = 0;
        int right = 0;
        int bottom = 0;
        int left = 0;

        bool operator==(const ViewRange&) const = default;
    };

    /// Per effect source (`Qvc::EffectSource` 0 to 3), whether and how opaquely its effects are drawn.
    static constexpr int kEffectSources = 4;
    struct EffectSettings
    {
        std::array<bool, kEffectSources> drawn{true, true, true, true};
        std::array<float, kEffectSources> opacity{1.0f, 1.0f, 1.0f, 1.0f};
    };

    MapView();
    ~MapView() override;

    // Drawing.
    /// Paints the visible floors into the frame buffer (and the light map, when lights are drawn).
    void draw();
    /// Shows the visible part of the frame buffer in `dest` and paints over it what must stay sharp.
    void drawToScreen(const Rect& dest);

    // Camera.
    /// The followed creature's pre-walk square while one is followed; its last square on the map once
    /// it left the map; else the position of the view's own camera.
    Position getCameraPosition() const;
    void followCreature(const CreaturePtr& creature);
    void setCameraPosition(const Position& position);
    /// Moves the view's own camera by pixels at 32 pixels per square; whole squares move the camera
    /// position, the rest (within -31 to 31) shifts the picture.
    void movePixels(int x, int y);
    const CreaturePtr& getFollowingCreature() const { return m_followingCreature; }
    bool isFollowingCreature() const { return m_follow && m_followingCreature; }
    const Point& getMoveOffset() const { return m_moveOffset; }

    // Floors.
    void lockVisibleFloor(int floor);
    void unlockVisibleFloor();
    int getLockedFirstVisibleFloor() const { return m_lockedFirstVisibleFloor; }
    int computeFirstVisibleFloor() const;
    /// The deepest floor drawn, never above `firstFloor`.
    int computeLastVisibleFloor(int firstFloor) const;
    int getCachedFirstVisibleFloor() const { return m_cachedFirstVisibleFloor; }
    int getCachedLastVisibleFloor() const { return m_cachedLastVisibleFloor; }

    // Geometry.
    /// Odd sides of at least 3 squares; anything else is refused (logged). Sides above
    /// `kMaxVisibleSide` are limited to it.
    void setVisibleDimension(const Size& visibleDimension);
    /// The pixel size of the rectangle the map is shown in; it decides the tile size.
    void setOptimizedSize(const Size& optimizedSize);
    /// Chooses the tile size for the visible dimension and the destination, and sizes the frame buffer.
    void updateGeometry(const Size& visibleDimension, const Size& optimizedSize);
    const Size& getVisibleDimension() const { return m_visibleDimension; }
    const Size& getOptimizedSize() const { return m_optimizedSize; }
    const Size& getDrawDimension() const { return m_drawDimension; }
    const Point& getVirtualCenterOffset() const { return m_virtualCenterOffset; }
    const Point& getVisibleCenterOffset() const { return m_visibleCenterOffset; }
    int getTileSize() const { return m_tileSize; }
    float getScaleFactor() const { return m_scaleFactor; }
    /// The part of the frame buffer shown in a destination of `destSize` pixels: the visible area, cut
    /// to the destination's aspect ratio and shifted by the camera's pixel offset.
    Rect computeSourceRect(const Size& destSize) const;
    /// The square under `point` of a destination of `destSize` pixels (point relative to its top-left
    /// corner); invalid without a camera.
    Position getPosition(const Point& point, const Size& destSize) const;
    /// The top-left pixel of a square's cell in the frame buffer; squares below the camera's floor lie
    /// one cell right and down per floor.
    Point transformPositionTo2D(const Position& position, const Position& camera) const
    {
        const int floors = position.z - camera.z;
        return {(m_virtualCenterOffset.x + (position.x - camera.x) + floors) * m_tileSize,
                (m_virtualCenterOffset.y + (position.y - camera.y) + floors) * m_tileSize};
    }

    // The cache of visible tiles.
    void updateVisibleTiles();
    void refreshVisibleCreatures();
    static uint32_t computeTileSignature(Tile& tile);
    bool mustUpdateVisibleTiles() const { return m_mustUpdateVisibleTiles; }
    bool mustRefreshCreatures() const { return m_mustRefreshCreatures; }
    /// The cached tiles of a floor (0 to 15), in drawing order.
    const TileVector& getVisibleTiles(int z) const { return m_visibleTiles[size_t(z)]; }
    const CreatureVector& getVisibleCreatures() const { return m_visibleCreatures; }
    /// The smallest and the largest z that hold cached tiles.
    int getLowestCachedFloor() const { return m_lowestCachedFloor; }
    int getHighestCachedFloor() const { return m_highestCachedFloor; }

    // What the drawing passes ask.
    /// The set of the view range for a pixel offset of the camera: more squares along the axes it moves on.
    const ViewRange& getViewRange(const Point& pixelOffset) const;
    const ViewRange& getViewRange(Qvc::Direction direction) const { return m_viewRanges[size_t(direction)]; }
    bool isTileInViewRange(const Position& camera, Tile& tile, const ViewRange& range) const;
    uint32_t getTileDrawFlags() const;
    uint32_t getMapInformationFlags() const;
    const EffectSettings& getEffectSettings() const { return m_effectSettings; }
    int64_t getLastRenderStamp() const { return m_lastRenderStamp; }

    // MapViewSink
    void onTileUpdate(const Position& pos) override;
    void onMapCenterChange(const Position& pos) override { requestVisibleTilesCacheUpdate(); }
    void requestVisibleTilesCacheUpdate() override { m_mustUpdateVisibleTiles = true; }
    bool isDrawingEffectSource(int source) const override;

    // Lights.
    /// Makes the light view or drops it.
    void setDrawLights(bool enable);
    bool isDrawingLights() const { return m_drawLights; }
    const LightViewPtr& getLightView() const { return m_lightView; }
    /// Whether overlapping lights add up (true) or the brightest wins; kept for a light view made later.
    void setAddLightMethod(bool add);
    Painter::BlendEquation getLightBlendEquation() const { return m_lightBlendEquation; }
    /// A floor under the ambient light's intensity, 0 to 1.
    void setMinimumAmbientLight(float intensity);
    float getMinimumAmbientLight() const { return m_minimumAmbientLight; }

    // Look.
    void setAntiAliasing(bool enable);
    void setMapShader(const PainterShaderProgramPtr& shader) { m_mapShader = shader; }
    const PainterShaderProgramPtr& getMapShader() const { return m_mapShader; }
    void setTooltipTexture(const std::string& fileName);
    const TexturePtr& getTooltipTexture() const { return m_tooltipTexture; }
    const FrameBufferPtr& getFrameBuffer() const { return m_frameBuffer; }
    /// Sources outside 0 to 3 change nothing.
    void setEffectDrawStatus(int source, bool drawn);
    void setEffectDrawOpacity(int source, float opacity);

    // Switches the map widget stores.
    void setAnimated(bool animated);
    bool isAnimating() const { return m_animated; }
    void setDrawHigherFloors(bool enable);
    bool isDrawingHigherFloors() const { return m_drawHigherFloors; }
    void setDrawNames(bool enable) { m_drawNames = enable; }
    bool isDrawingNames() const { return m_drawNames; }
    void setDrawHealthBars(bool enable) { m_drawHealthBars = enable; }
    bool isDrawingHealthBars() const { return m_drawHealthBars; }
    void setDrawManaBar(bool enable) { m_drawManaBar = enable; }
    bool isDrawingManaBar() const { return m_drawManaBar; }
    void setDrawArcs(bool enable) { m_drawArcs = enable; }
    bool isDrawingArcs() const { return m_drawArcs; }
    void setDrawManaBarOthers(bool enable) { m_drawManaBarOthers = enable; }
    bool isDrawingManaBarOthers() const { return m_drawManaBarOthers; }
    void setDrawTilePings(bool enable) { m_drawTilePings = enable; }
    bool isDrawingTilePings() const { return m_drawTilePings; }
    void setDrawEffects(bool enable) { m_drawEffects = enable; }
    bool isDrawingEffects() const override { return m_drawEffects; }
    void setDrawMissiles(bool enable) { m_drawMissiles = enable; }
    bool isDrawingMissiles() const { return m_drawMissiles; }
    void setDrawStaticTexts(bool enable) { m_drawStaticTexts = enable; }
    bool isDrawingStaticTexts() const { return m_drawStaticTexts; }
    void setDrawAnimatedTexts(bool enable) { m_drawAnimatedTexts = enable; }
    bool isDrawingAnimatedTexts() const { return m_drawAnimatedTexts; }

private:
    /// What the passes over a floor ask of each of its tiles, in the floor's order.
    struct TileDraw
    {
        Point dest;
        bool inRange = false;
        bool singleSizedGround = false;
        /// The light view its lights go to; none for a covered tile.
        LightView* lightTarget = nullptr;
        /// The tile's current draw list, when the passes replay it.
        const TileDrawList* list = nullptr;
    };
    /// What a floor's picture depends on besides its tiles' own state; two frames with the same stamp
    /// draw the floor alike.
    struct FloorStamp
    {
        uint64_t generation = 0;
        uint32_t tileChanges = 0;
        /// `m_cacheStamp`; 0 for a floor that was not drawn from its lists.
        uint32_t cache = 0;
        Position camera;
        ViewRange range;
        uint32_t flags = 0;
        int tileSize = 0;
        Point centre;
        const void* painter = nullptr;
        const LightView* lightView = nullptr;
        /// Whether lit tiles beyond the view range are drawn.
        bool darkLights = false;
        const Texture* marker = nullptr;

        bool operator==(const FloorStamp&) const = default;
    };
    /// What the view keeps of a floor from frame to frame.
    struct FloorCache
    {
        /// In the order of `m_visibleTiles`: what each tile's stack walks draw, built when the tile is
        /// first drawn at scale 1 and again once it is out of date.
        std::vector<TileDrawList> lists;
        /// The grounds and borders of those lists in one array each.
        FloorDrawList bottoms;
        /// What the passes asked of each tile in the last frame that looked at them all.
        std::vector<TileDraw> draws;
        /// Whether a tile added the light from below in that frame.
        bool lightBelow = false;
        FloorStamp stamp;
        /// The floor's picture, built once two frames in a row had the same stamp.
        KeptFloor kept;
    };

    /// A camera the cache can be built around: a square of the map.
    static bool isUsableCamera(const Position& camera) { return camera.isMapPosition(); }
    /// Appends the drawable tiles of floor z, scanned in diagonals from the top-left corner.
    void cacheFloor(int z, const Position& camera, int topFloor);
    /// Which cached tiles lie under a full ground of a floor above, up to the lowest cached floor; worked
    /// out again after the cache is rebuilt or a square above the deepest cached floor changes.
    void cacheCoveredTiles();
    /// Screen pixels per frame-buffer pixel is (h, v); `sourceTopLeft` is where the shown part begins.
    Point toScreen(const Point& framePoint, const Rect& dest, const Point& sourceTopLeft, float h, float v) const;
    /// The pixel offset the camera moves by: the followed creature's walk, else the own camera's shift.
    Point cameraPixelOffset() const;
    /// Grounds, borders, the rest of the tiles, then the missiles of floor z, into the frame buffer.
    void drawFloor(int z, const Position& camera, const ViewRange& range, uint32_t flags);
    FloorStamp floorStamp(int z, const Position& camera, const ViewRange& range, uint32_t flags) const;
    /// The passes over every tile of the floor, each looked at anew.
    void drawFloorTiles(int z, const Position& camera, const ViewRange& range, uint32_t flags, bool replay);
    /// The floor's kept picture, with its live tiles looked at anew.
    void drawKeptFloor(int z, const Position& camera, const ViewRange& range, uint32_t flags);
    /// Works out what the passes ask of the tile at `index` this frame; answers whether its grounds add
    /// the light from below.
    bool prepareTileDraw(FloorCache& floor, size_t index, Tile& tile, bool covered, const Position& camera,
                         const ViewRange& range, bool replay, uint64_t generation);
    KeptFloor::TileRole keptRoleOf(Tile& tile, const TileDraw& draw, uint32_t flags) const;
    /// One pass over one tile, as `draw` says it takes part this frame: its grounds, its borders, or the
    /// rest (its things, creatures and effects; the whole tile when its ground is larger than a square).
    void drawTilePass(KeptFloor::Pass pass, Tile& tile, const TileDraw& draw, uint32_t flags);
    /// The same from the floor's gathered draw lists, when every tile that takes part replays its list.
    void drawFloorBottoms(const TileVector& tiles, FloorCache& floor, uint32_t flags);
    /// Whether the tiles' draw lists can stand in for their stack walks this frame.
    bool canReplayDrawLists() const;
    static bool isDrawnCreature(const Creature& creature);
    /// The frame-buffer point over a creature's square at `anchorY` pixels (at 32 per square) below its
    /// top, where its information or its widgets are centred.
    Point creatureFramePoint(Creature& creature, const Position& camera, int anchorY) const;
    void drawCreatureInformation(const Rect& dest, const Point& sourceTopLeft, float h, float v);
    void drawCreatureWidgets(const Rect& dest, const Point& sourceTopLeft, float h, float v);
    void drawTileOverlays(const Rect& dest, const Point& sourceTopLeft, float h, float v);
    void drawTexts(const Rect& dest, const Point& sourceTopLeft, float h, float v);

    int m_cachedFirstVisibleFloor = 7;
    int m_cachedLastVisibleFloor = 7;
    int m_lockedFirstVisibleFloor = -1;
    int m_tileSize = 0;
    Size m_drawDimension;
    Size m_visibleDimension{-1, -1};
    Size m_optimizedSize;
    /// The frame buffer's tile column and row of the camera.
    Point m_virtualCenterOffset;
    Point m_visibleCenterOffset;
    /// Pixels of the own camera's shift, each within -31 to 31.
    Point m_moveOffset;
    Position m_customCameraPosition;
    /// The followed creature's last square on the map: the camera stays there once it leaves.
    mutable Position m_lastFollowedPosition;
    /// Indexed by `Qvc::Direction`, the invalid direction (8) last.
    std::array<ViewRange, 9> m_viewRanges;
    bool m_mustUpdateVisibleTiles = true;
    bool m_mustRefreshCreatures = false;
    bool m_animated = true;
    bool m_drawNames = true;
    bool m_drawHealthBars = true;
    bool m_drawLights = false;
    bool m_drawManaBar = true;
    bool m_drawArcs = true;
    bool m_drawManaBarOthers = true;
    bool m_drawTilePings = true;
    bool m_drawEffects = true;
    bool m_drawMissiles = true;
    bool m_drawStaticTexts = true;
    bool m_drawAnimatedTexts = true;
    bool m_drawHigherFloors = false;
    bool m_follow = true;
    std::array<TileVector, 16> m_visibleTiles;
    /// Per floor and in the order of `m_visibleTiles`: whether the tile is covered (see
    /// `cacheCoveredTiles`); worked out when the light map first needs it after the cache was built.
    std::array<std::vector<bool>, 16> m_coveredTiles;
    bool m_mustCacheCoveredTiles = true;
    std::array<FloorCache, 16> m_floors;
    /// Raised each time the visible tiles or their covered flags are worked out anew.
    uint32_t m_cacheStamp = 1;
    CreatureVector m_visibleCreatures;
    CreaturePtr m_followingCreature;
    /// The clock's cached microseconds at the last `draw`.
    int64_t m_lastRenderStamp = -1;
    FrameBufferPtr m_frameBuffer;
    PainterShaderProgramPtr m_mapShader;
    LightViewPtr m_lightView;
    Painter::BlendEquation m_lightBlendEquation = Painter::BlendEquation_Add;
    float m_minimumAmbientLight = 0;
    float m_scaleFactor = 0;
    uint8_t m_lowestCachedFloor = 0;
    int8_t m_highestCachedFloor = 0;
    TexturePtr m_tooltipTexture;
    EffectSettings m_effectSettings;
};

using MapViewPtr = std::shared_ptr<MapView>;

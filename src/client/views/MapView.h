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

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

/// Turns the client's map into a picture. It owns a frame buffer the size of the drawn area, a camera
/// (a followed creature or a position of its own), the number of squares shown and the tile size in
/// pixels that follows from it, and a cache of the tiles to draw, one list per floor. The cache is
/// brought up to date when the camera, the geometry or a cached tile's signature changed: scanned anew,
/// or, when the camera only moved one square and nothing else asks for a scan, moved along with it (the
/// tiles that stay keep what the view holds of them, and only the squares that came into view are
/// looked at). `draw` paints the cached floors into the frame buffer at most once per clock tick. A
/// floor drawn twice alike is kept as one picture (`KeptFloor`) from then on: each frame the view looks
/// anew only at its squares that changed (`FloorChangeLog`), that hold creatures, or whose place in the
/// view range changed, and the picture takes in their new parts and follows the camera's steps; it is
/// gathered anew only when the draw flags, the tile size, the painter, the light view, the darkness of
/// the ambient light, the tooltip marker, the thing types or the sprites change, or the cache is
/// scanned anew. `drawToScreen` shows the visible part of the frame buffer. The map widget owns one and
/// hands it to the map (`Map::setMapView`), which reports changed squares and moves of its centre. Main
/// thread only.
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
    void onMapCenterChange(const Position& pos) override;
    /// A rebuild that scans every square anew, whatever else changed.
    void requestVisibleTilesCacheUpdate() override
    {
        m_mustUpdateVisibleTiles = true;
        m_mustRescan = true;
    }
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
    /// Where a square's cell lies against the view range: beyond it, on its last column right or row
    /// down (in it only for what reaches back into the picture), or inside it.
    enum class RangePlace : uint8_t
    {
        Beyond,
        Edge,
        Inside
    };
    /// What the view holds of one cached tile of a floor, in the floor's order: what the passes ask of
    /// it, as it was last looked at, and what decides how the floor's kept picture holds it.
    struct TileDraw
    {
        Point dest;
        bool inRange = false;
        bool singleSizedGround = false;
        /// The light view its lights go to; none for a covered tile.
        LightView* lightTarget = nullptr;
        /// The tile's current draw list, when the passes replay it.
        const TileDrawList* list = nullptr;
        /// The tile's cell in the frame buffer, in squares; its point is the cell times the tile size.
        int16_t cellX = 0;
        int16_t cellY = 0;
        /// Its draw list, in the floor's `lists`.
        uint32_t listSlot = 0;
        /// Its index in the floor's kept picture while its part there is still its part, else -1.
        int32_t keptIndex = -1;
        KeptFloor::TileRole role = KeptFloor::Live;
        RangePlace place = RangePlace::Beyond;
        /// Under a full ground of a floor above, down to the lowest cached floor: its light never
        /// reaches the picture, and its creatures' information is grey. Worked out when first needed.
        bool covered = false;
        /// `Tile::hasLightBelow`.
        bool lightBelow = false;
        /// Whether its grounds add the light from below: a floor with such a tile is drawn tile by tile.
        bool addsLightBelow = false;
        /// Its lying corpses reach over squares up and left.
        bool coversOthers = false;
        /// The tile changed, or its place in the view range did, since it was last looked at.
        bool stale = true;
    };
    /// What a floor's whole picture depends on besides its tiles; a change of it gathers the picture anew.
    struct FloorLook
    {
        uint64_t generation = 0;
        uint32_t flags = 0;
        int tileSize = 0;
        Point centre;
        const void* painter = nullptr;
        const LightView* lightView = nullptr;
        /// Whether lit tiles beyond the view range are drawn.
        bool darkLights = false;
        const Texture* marker = nullptr;
        /// The kept frames point into the atlases' regions.
        uint64_t regionDrops = 0;
        /// Raised by every full scan of the cache.
        uint32_t scan = 0;

        bool operator==(const FloorLook&) const = default;
    };
    /// What the view keeps of a floor from frame to frame.
    struct FloorCache
    {
        /// What each tile's stack walks draw, at the tile's `listSlot`, built when the tile is first drawn
        /// at scale 1 and again once it is out of date. Room for every square of the scanned area is made
        /// when the cache is scanned, so that the lists never move: the grounds array and the kept picture
        /// point into them.
        std::vector<TileDrawList> lists;
        /// Slots of `lists` no tile holds.
        std::vector<uint32_t> freeLists;
        /// The grounds and borders of those lists in one array each.
        FloorDrawList bottoms;
        /// In the order of `m_visibleTiles`.
        std::vector<TileDraw> draws;
        /// Per cell of the scanned area, row after row, the index of its tile in `draws`, or -1.
        std::vector<int32_t> cells;
        /// Tiles looked at anew before the floor is next drawn.
        std::vector<uint32_t> staleTiles;
        /// The tiles the last step of the camera brought into the cache.
        std::vector<uint32_t> arrived;
        /// How many of the floor's changes (`FloorChangeLog`) the view has looked at.
        uint32_t changesSeen = 0;
        /// How many tiles add the light from below.
        uint32_t lightBelowTiles = 0;
        /// The view range the tiles' places were worked out for.
        ViewRange placedFor;
        /// The cells moved with the camera since the places were worked out.
        bool cellsMoved = false;
        /// The look of the last frame that drew the floor from its lists: a second frame alike keeps it.
        FloorLook look;
        /// The floor's picture, and the camera it was gathered for.
        KeptFloor kept;
        Position keptCamera;
    };

    /// A camera the cache can be built around: a square of the map.
    static bool isUsableCamera(const Position& camera) { return camera.isMapPosition(); }
    /// The camera moved: the cache is brought up to date before the next frame, by a scan only when the
    /// move was more than a step.
    void requestCameraUpdate() { m_mustUpdateVisibleTiles = true; }
    /// Calls `visit(x, y)` for each cell of a floor's scanned area in the order the cache holds its
    /// tiles: diagonals from the top-left corner, each from its lower-left end, so that a tile comes after
    /// the tiles up and to the left that its large things cover; over the draw dimension and one row below
    /// it, which is cached too.
    template <typename Visit> void forEachScannedCell(Visit&& visit) const
    {
        const int width = m_drawDimension.width(), height = m_drawDimension.height();
        for (int d = 0; d < width + height - 1; ++d) {
            for (int x = std::max(0, d - height), y = d - x; y >= 0 && x < width; ++x, --y)
                visit(x, y);
        }
    }
    bool isScannedCell(int x, int y) const
    {
        const int width = m_drawDimension.width(), height = m_drawDimension.height();
        return x >= 0 && x < width && y >= 0 && y <= height && x + y < width + height - 1;
    }
    /// Scans every floor anew.
    void rescanVisibleTiles(const Position& camera);
    /// Appends the drawable tiles of floor z, scanned in diagonals from the top-left corner.
    void cacheFloor(int z, const Position& camera, int topFloor);
    /// The tile at a cell of floor z's scanned area as the scan takes it: null when there is none, it is
    /// not drawable or it is hidden under the floors above; its signature is brought up to date.
    const TilePtr& scanTile(int z, const Position& camera, int topFloor, int cellX, int cellY, uint32_t& signature);
    /// Asks for the memory `scanTile` reads at a cell: squares that come into the area are read for the
    /// first time in a while, and asked for together they arrive together.
    void prefetchScan(int z, const Position& camera, int topFloor, int cellX, int cellY) const;
    /// Appends a scanned tile to floor z's cache, at a cell, with a free draw list.
    void appendVisibleTile(int z, const TilePtr& tile, int cellX, int cellY, uint32_t signature);
    /// Appends a tile the cache held already, at its cell after the camera's step. Inline: a step moves
    /// every tile of the cache.
    void appendCachedTile(int z, TilePtr&& tile, const TileDraw& cached, int cellX, int cellY)
    {
        FloorCache& floor = m_floors[size_t(z)];
        const uint32_t index = uint32_t(floor.draws.size());
        TileDraw& draw = floor.draws.emplace_back(cached);
        draw.cellX = int16_t(cellX);
        draw.cellY = int16_t(cellY);
        draw.dest = Point(cellX * m_tileSize, cellY * m_tileSize);
        // A tile with creatures is looked at every frame: after a step, under its new index.
        if (draw.stale || draw.role == KeptFloor::Live) {
            draw.stale = true;
            floor.staleTiles.push_back(index);
        }
        floor.cells[size_t(cellY) * size_t(m_drawDimension.width()) + size_t(cellX)] = int32_t(index);
        m_visibleTiles[size_t(z)].push_back(std::move(tile));
    }
    /// Lowers the lowest cached floor to z, or raises the highest, when floor z holds tiles.
    void noteCachedFloor(int z);
    /// Empties a floor's cache; for a floor that is `scanned`, makes room for the cells of the current draw
    /// dimension.
    void resetFloor(int z, bool scanned);
    /// The cache follows a camera one square away at most, or that stayed where it was; false when a scan
    /// is needed instead (the floors drawn changed).
    bool shiftVisibleTiles(const Position& camera);
    void shiftFloor(int z, const Position& camera, int topFloor, int dx, int dy);
    /// Counts the covers of a floor's cached tiles again in the order a scan does.
    void markFloorCovers(int z);
    /// The cell of a square of floor `position.z` in the scanned area around the cached camera.
    Point cellOf(const Position& position) const;
    /// The index in its floor's `cells` of the cell that holds a square, or -1 outside the scanned area.
    int cellIndexOf(const Position& position) const;
    /// Whether a change of the square can change the cache: it lies in or next to the scanned area of a
    /// scanned floor.
    bool reachesCache(const Position& position) const;
    /// Works out again whether the cached tiles a square lies over are covered, after it changed.
    void coverTilesBelow(const Position& position);
    void setCovered(FloorCache& floor, TileDraw& draw, bool covered);
    /// Marks the cached tiles of every scanned floor that changed since the view last looked
    /// (`FloorChangeLog`); asks for a scan when a square's tile came or went, or the log lost track.
    void noteTileChanges();
    void markStale(FloorCache& floor, uint32_t index);
    /// Whether the cache holds the tile at a cell of the scanned area exactly when a scan would take it.
    bool isCachedAsScanned(const Position& position, const TilePtr& tile) const;
    /// Which cached tiles lie under a full ground of a floor above, up to the lowest cached floor; worked
    /// out again after the cache is rebuilt or a square above the deepest cached floor changes.
    void cacheCoveredTiles();
    /// Whether a square lies under a full ground of a floor above, up to the lowest cached floor: the
    /// cached tile's flag when the square holds one (its information is drawn every frame, and the floors
    /// above cost a visit each), else asked of the map.
    bool isCoveredSquare(const Position& position);
    /// Screen pixels per frame-buffer pixel is (h, v); `sourceTopLeft` is where the shown part begins.
    Point toScreen(const Point& framePoint, const Rect& dest, const Point& sourceTopLeft, float h, float v) const;
    /// The pixel offset the camera moves by: the followed creature's walk, else the own camera's shift.
    Point cameraPixelOffset() const;
    /// Grounds, borders, the rest of the tiles, then the missiles of floor z, into the frame buffer.
    void drawFloor(int z, const Position& camera, const ViewRange& range, uint32_t flags);
    FloorLook floorLook(uint32_t flags) const;
    /// The passes over every tile of the floor, each looked at anew.
    void drawFloorTiles(int z, const Position& camera, const ViewRange& range, uint32_t flags, bool replay);
    /// Looks anew at the floor's tiles that changed, that hold creatures or whose place in the view range
    /// changed, and brings the kept picture up to date with them and with the camera.
    void keepFloorCurrent(int z, const Position& camera, const ViewRange& range, uint32_t flags);
    /// Works out what the passes ask of the tile at `index` this frame and how the kept picture holds
    /// it; answers whether its draw list was built anew.
    bool prepareTileDraw(FloorCache& floor, size_t index, Tile& tile, const Position& camera, const ViewRange& range,
                         bool replay, uint64_t generation, uint32_t flags);
    KeptFloor::TileRole keptRoleOf(Tile& tile, const TileDraw& draw, uint32_t flags) const;
    RangePlace rangePlaceOf(int cellX, int cellY, const ViewRange& range) const;
    bool isInViewRange(RangePlace place, Tile& tile) const;
    void setAddsLightBelow(FloorCache& floor, TileDraw& draw, bool adds);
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
    /// The update must scan every square anew: a camera move alone does not ask for it.
    bool m_mustRescan = true;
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
    /// Whether the tiles' covered flags are due (see `cacheCoveredTiles`): worked out when the light map
    /// or the creatures' information first needs them after the cache was scanned.
    bool m_mustCacheCoveredTiles = true;
    std::array<FloorCache, 16> m_floors;
    /// The camera the cache was last brought up to date for, and the floors it scanned, deepest first.
    Position m_cachedCamera;
    int m_scannedTopFloor = 0;
    int m_scannedLastFloor = -1;
    /// Raised by every full scan.
    uint32_t m_scans = 0;
    /// Scratch of a camera's step: a floor's cache as it was.
    TileVector m_shiftTiles;
    std::vector<TileDraw> m_shiftDraws;
    /// The cells that come into the scanned area with the step, in the order of a scan.
    std::vector<Point> m_shiftArrivals;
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

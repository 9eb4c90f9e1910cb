#pragma once

#include "client/common/Const.h"
#include "client/common/Position.h"
#include "client/world/Declarations.h"
#include "client/world/ThingTypeDefs.h"
#include "client/world/WorldSeams.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

/// The squares around the centre that the map keeps, in squares from the centre.
struct AwareRange
{
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t left = 0;

    bool operator==(const AwareRange&) const = default;
};

/// The client's model of the known world (`g_map`): 16 floors of tiles in blocks of 32 x 32 squares
/// created where tiles exist, the creatures the server described, the missiles in flight, the
/// floating and speech texts. It keeps only what lies in the awareness area around the central
/// position, answers spectator and sight-line questions, and tells the map view and the minimap of
/// every changed square. Only map positions are stored; every other position is refused quietly.
/// Main thread only.
class Map
{
public:
    static constexpr int kFloors = 16;
    static constexpr int kBlockSize = 32;
    static constexpr int kBlocksPerRow = 2048;

    Map();
    ~Map();

    void init();
    void terminate();
    void setMapView(const MapViewSinkPtr& view) { m_mapView = view; }
    const MapViewSinkPtr& getMapView() const { return m_mapView; }
    /// The minimap that follows the player's floors; null detaches it. The caller keeps it alive.
    void setMinimap(MinimapSink* minimap) { m_minimap = minimap; }

    // Tiles.
    /// Inline, like the other calls a map description makes for every square.
    const TilePtr& getTile(const Position& pos) const
    {
        if (!pos.isMapPosition())
            return s_nullTile;
        const TileBlock* block = findBlock(pos);
        return block ? block->tiles[blockIndex(pos)] : s_nullTile;
    }
    TilePtr createTile(const Position& pos);
    TilePtr getOrCreateTile(const Position& pos);
    /// A floor's tiles; a negative floor gives every floor's.
    TileVector getTiles(int floor = -1) const;
    /// Cleans the square's tile, erasing it when nothing else keeps it, and drops the plain static
    /// texts there.
    void cleanTile(const Position& pos)
    {
        if (getTile(pos) || !m_staticTexts.empty())
            cleanTileAndTexts(pos);
    }
    void clean();
    ThingPtr getThing(const Position& pos, int stackPos) const;
    bool isLookPossible(const Position& pos) const;
    /// The tile's pathability; without a tile, the minimap's (pathable while none is attached).
    bool isPatchable(const Position& pos) const;
    bool isCovered(Position pos, int firstFloor) const;
    bool isCompletelyCovered(Position pos, int firstFloor) const;

    // Things.
    void addThing(const ThingPtr& thing, const Position& pos, int stackPos = -1);
    bool removeThing(const ThingPtr& thing);
    bool removeThingByPos(const Position& pos, int stackPos);
    void colorizeThing(const ThingPtr& thing, const Color& color);
    void removeThingColor(const ThingPtr& thing);
    void cleanTexts();
    void cleanDynamicThings();

    // Creatures.
    void addCreature(const CreaturePtr& creature);
    CreaturePtr getCreatureById(uint32_t id) const;
    void removeCreatureById(uint32_t id);
    const std::unordered_map<uint32_t, CreaturePtr>& getCreatures() const { return m_knownCreatures; }

    // Queries.
    CreatureVector getSpectatorsInRangeEx(const Position& pos, bool multiFloor, int minRangeX, int maxRangeX,
                                          int minRangeY, int maxRangeY) const;
    CreatureVector getSpectatorsInRange(const Position& pos, bool multiFloor, int xRange, int yRange) const;
    CreatureVector getSpectators(const Position& pos, bool multiFloor) const;
    CreatureVector getSightSpectators(const Position& pos, bool multiFloor) const;
    CreatureVector getSpectatorsByPattern(const Position& pos, const std::string& pattern,
                                          Qvc::Direction direction) const;
    std::unordered_map<Position, ItemPtr> findItemsById(uint16_t clientId, uint32_t max) const;
    bool checkSightLine(const Position& fromPos, const Position& toPos) const;
    bool isSightClear(const Position& fromPos, const Position& toPos) const;
    bool isAwareOfPosition(const Position& pos) const;
    int getFirstAwareFloor() const;
    int getLastAwareFloor() const;

    // Central position.
    void setCentralPosition(const Position& pos);
    const Position& getCentralPosition() const { return m_centralPosition; }
    const AwareRange& getAwareRange() const { return m_awareRange; }
    void setAwareRange(const AwareRange& range);

    // Notifications.
    /// Tells the map view and, unless viewOnly, the minimap; the highlighted square's changes are
    /// collected into one notification when its highlight is cleared.
    void notifyTileUpdate(const Position& pos, bool viewOnly = false)
    {
        if (pos == m_highlightedPosition && pos.isMapPosition()) {
            m_highlightPending = true;
            m_highlightMinimapPending = m_highlightMinimapPending || !viewOnly;
            return;
        }
        notifySinks(pos, viewOnly);
    }
    /// Inline: every square of a description is highlighted while it is read.
    void highlightTile(const Position& pos)
    {
        if (m_highlightedPosition.isValid())
            clearHighlightedTile();
        m_highlightedPosition = pos;
    }
    void clearHighlightedTile();
    const Position& getHighlightedPosition() const { return m_highlightedPosition; }

    /// Draws what follows at an opacity, until endGhostMode.
    void beginGhostMode(float opacity);
    void endGhostMode();

    void setLight(const Light& light) { m_light = light; }
    const Light& getLight() const { return m_light; }

    const std::vector<ThingPtr>& getFloorMissiles(int z) const;
    const ThingList& getAnimatedTexts() const { return m_animatedTexts; }
    const std::vector<StaticTextPtr>& getStaticTexts() const { return m_staticTexts; }

private:
    struct TileBlock
    {
        std::array<TilePtr, kBlockSize * kBlockSize> tiles;
        int32_t count = 0;
    };
    using BlockTable = std::unordered_map<uint32_t, std::unique_ptr<TileBlock>>;
    /// The block a floor's last lookup found: descriptions visit squares in runs along one block.
    struct BlockCache
    {
        uint32_t key = UINT32_MAX;
        TileBlock* block = nullptr;
    };

    static uint32_t blockKey(const Position& pos)
    {
        return (uint32_t(pos.y) / kBlockSize) * kBlocksPerRow + uint32_t(pos.x) / kBlockSize;
    }
    static size_t blockIndex(const Position& pos)
    {
        return size_t(pos.x % kBlockSize) + size_t(pos.y % kBlockSize) * kBlockSize;
    }

    /// The block holding the square, or null; the position must be a map position.
    TileBlock* findBlock(const Position& pos) const
    {
        const BlockCache& cache = m_blockCache[size_t(pos.z)];
        return cache.key == blockKey(pos) ? cache.block : findBlockUncached(pos);
    }
    /// findBlock past its cache of the floor's last block, which it then updates.
    TileBlock* findBlockUncached(const Position& pos) const;
    void cleanTileAndTexts(const Position& pos);
    void notifySinks(const Position& pos, bool viewOnly);
    /// Erases a floor's empty block, keeping the lookup cache in step.
    void eraseBlock(BlockTable::iterator it, int z);
    void clearBlocks();
    /// A block with no tiles, a spare one when there is one.
    std::unique_ptr<TileBlock> newBlock();
    /// Empties the block and keeps it for the next newBlock while there are few spares.
    void recycleBlock(std::unique_ptr<TileBlock> block);

    /// The removal steps of removeThing for a creature, and its square's notification.
    void takeOffCreature(const CreaturePtr& creature);
    /// Merges a numeric text into one on its square, or stacks it below the last one there.
    void addAnimatedText(const ThingPtr& thing, const Position& pos);
    void removeUnawareThings();
    void removeUnawareTiles();
    void removeUnawareTile(int32_t x, int32_t y, int16_t z);
    void forcePlayerPositionUpdate();
    bool isLocalPlayerFloor(int z) const;

    static inline const TilePtr s_nullTile;

    std::array<BlockTable, kFloors> m_tileBlocks;
    mutable std::array<BlockCache, kFloors> m_blockCache;
    /// Emptied blocks: a new area of the map then costs no 16 KB allocation and clearing per block.
    std::vector<std::unique_ptr<TileBlock>> m_spareBlocks;
    static constexpr size_t kMaxSpareBlocks = 64;
    std::unordered_map<uint32_t, CreaturePtr> m_knownCreatures;
    std::array<std::vector<ThingPtr>, kFloors> m_floorMissiles;
    ThingList m_animatedTexts;
    std::vector<StaticTextPtr> m_staticTexts;
    MapViewSinkPtr m_mapView;
    MinimapSink* m_minimap = nullptr;
    Light m_light;
    Position m_centralPosition;
    Position m_highlightedPosition;
    bool m_highlightPending = false;
    bool m_highlightMinimapPending = false;
    AwareRange m_awareRange;
};

extern Map g_map;

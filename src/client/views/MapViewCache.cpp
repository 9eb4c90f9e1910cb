// The map view's floors and its cache of visible tiles: which floors are drawn, which tiles of them,
// and when the cache is rebuilt.

#include "client/views/MapView.h"

#include "client/world/Creature.h"
#include "client/world/Map.h"
#include "client/world/Tile.h"

#include <algorithm>

namespace {

/// The surface; floors below it are underground.
constexpr int kSurfaceFloor = 7;
/// Floors seen from underground, up and down.
constexpr int kUndergroundSight = 2;
constexpr int kLastFloor = Map::kFloors - 1;

/// Signature bits 16 to 23 count the creatures; a change only there needs no new cache.
constexpr uint32_t kCreatureCountBits = 0x00FF0000u;
/// Signature bits 1 (drawable) and 3 (single sized): they change only whether the tile itself is cached.
constexpr uint32_t kOwnCachingBits = 0x0000000Au;
/// Signature bits 8 to 15: how far the tile's lying corpses reach left and up.
constexpr uint32_t kCoverExtentBits = 0x0000FF00u;

/// The position moved to floor z along the line of sight, or false when that leaves the map.
bool moveToFloor(Position& position, int z)
{
    const int shift = position.z - z;
    const int x = position.x + shift, y = position.y + shift;
    if (x < 0 || x > 65535 || y < 0 || y > 65535 || z < 0 || z > kLastFloor)
        return false;
    position = Position(x, y, int16_t(z));
    return true;
}

} // namespace

void MapView::lockVisibleFloor(int floor)
{
    m_lockedFirstVisibleFloor = floor;
    requestVisibleTilesCacheUpdate();
}

void MapView::unlockVisibleFloor()
{
    m_lockedFirstVisibleFloor = -1;
    requestVisibleTilesCacheUpdate();
}

int MapView::computeFirstVisibleFloor() const
{
    if (m_lockedFirstVisibleFloor != -1)
        return std::clamp(m_lockedFirstVisibleFloor, 0, kLastFloor);
    const Position camera = getCameraPosition();
    if (!isUsableCamera(camera))
        return kSurfaceFloor;

    int first = camera.z > kSurfaceFloor ? std::max(camera.z - kUndergroundSight, kSurfaceFloor + 1) : 0;
    // The camera's square and its four straight neighbours that can be seen through: the lowest floor
    // above them that hides the view ends what is drawn above.
    for (int dx = -1; dx <= 1 && first < camera.z; ++dx) {
        for (int dy = -1; dy <= 1 && first < camera.z; ++dy) {
            if (dx != 0 && std::abs(dx) == std::abs(dy))
                continue;
            const Position pos = camera.translated(dx, dy);
            const bool look = g_map.isLookPossible(pos);
            if ((dx != 0 || dy != 0) && !look)
                continue;
            for (int k = 1; pos.z - k >= first; ++k) {
                const int z = pos.z - k;
                const TilePtr& above = g_map.getTile(Position(pos.x, pos.y, int16_t(z)));
                if (above && above->blocksFloorView(!look)) {
                    first = z + 1;
                    break;
                }
                const TilePtr& diagonal = g_map.getTile(Position(pos.x + k, pos.y + k, int16_t(z)));
                if (diagonal && diagonal->blocksFloorView(look)) {
                    first = z + 1;
                    break;
                }
            }
        }
    }
    return std::clamp(first, 0, kLastFloor);
}

int MapView::computeLastVisibleFloor(int firstFloor) const
{
    const Position camera = getCameraPosition();
    int last = isUsableCamera(camera) && camera.z > kSurfaceFloor ? camera.z + kUndergroundSight : kSurfaceFloor;
    if (m_lockedFirstVisibleFloor != -1)
        last = std::max(m_lockedFirstVisibleFloor, last);
    return std::max(std::clamp(last, 0, kLastFloor), firstFloor);
}

uint32_t MapView::computeTileSignature(Tile& tile)
{
    const Size extent = tile.getCoverExtent();
    uint32_t signature = 1u;
    signature |= uint32_t(tile.isDrawable()) << 1;
    signature |= uint32_t(tile.isFullyOpaque()) << 2;
    signature |= uint32_t(tile.isSingleSized()) << 3;
    signature |= uint32_t(tile.blocksFloorView(false)) << 4;
    signature |= uint32_t(tile.blocksFloorView(true)) << 5;
    signature |= uint32_t(tile.isLookPossible()) << 6;
    signature |= uint32_t(std::clamp(extent.width(), 0, 15)) << 8;
    signature |= uint32_t(std::clamp(extent.height(), 0, 15)) << 12;
    signature |= uint32_t(std::min<size_t>(tile.getCreatures().size(), 255)) << 16;
    return signature;
}

void MapView::updateVisibleTiles()
{
    // Before the camera's step moves the cells: the changes are found by the cells they had.
    noteTileChanges();
    const Position camera = getCameraPosition();
    if (!m_mustRescan && shiftVisibleTiles(camera)) {
        m_mustUpdateVisibleTiles = false;
        return;
    }
    rescanVisibleTiles(camera);
}

void MapView::rescanVisibleTiles(const Position& camera)
{
    m_mustUpdateVisibleTiles = false;
    // The old lists stay, and the next camera on the map is scanned for whatever asked for this scan.
    if (!isUsableCamera(camera))
        return;
    m_mustRescan = false;
    m_mustCacheCoveredTiles = true;
    ++m_scans;

    m_cachedFirstVisibleFloor = computeFirstVisibleFloor();
    m_cachedLastVisibleFloor = computeLastVisibleFloor(m_cachedFirstVisibleFloor);

    const int emptyFrom = std::min<int>(m_lowestCachedFloor, m_scannedTopFloor);
    const int emptyTo = std::max({int(m_lowestCachedFloor), int(m_highestCachedFloor), m_scannedLastFloor});
    for (int z = emptyFrom; z <= emptyTo; ++z)
        resetFloor(z, false);
    const CreaturePtr followed = m_followingCreature;
    m_visibleCreatures.clear();
    m_lowestCachedFloor = uint8_t(camera.z);
    m_highestCachedFloor = int8_t(camera.z);
    m_cachedCamera = camera;

    // By default nothing above the camera's floor is drawn.
    const int topFloor = m_drawHigherFloors ? m_cachedFirstVisibleFloor : camera.z;
    m_scannedTopFloor = topFloor;
    m_scannedLastFloor = m_cachedLastVisibleFloor;
    for (int z = m_cachedLastVisibleFloor; z >= topFloor; --z) {
        resetFloor(z, true);
        cacheFloor(z, camera, topFloor);
    }

    refreshVisibleCreatures();
    if (followed)
        m_followingCreature = followed;
}

void MapView::resetFloor(int z, bool scanned)
{
    FloorCache& floor = m_floors[size_t(z)];
    // Nothing points into the lists any more: they may move, and the tiles scanned next take them over.
    floor.kept.clear();
    floor.bottoms.clear();
    floor.draws.clear();
    m_visibleTiles[size_t(z)].clear();
    const size_t cells = scanned ? size_t(m_drawDimension.width()) * size_t(m_drawDimension.height() + 1) : size_t(0);
    if (!scanned)
        floor.lists.clear();
    floor.lists.reserve(cells);
    floor.draws.reserve(cells);
    m_visibleTiles[size_t(z)].reserve(cells);
    floor.cells.assign(cells, -1);
    // Taken from the back: the first tiles take the first lists.
    floor.freeLists.resize(floor.lists.size());
    for (size_t i = 0; i < floor.freeLists.size(); ++i)
        floor.freeLists[i] = uint32_t(floor.freeLists.size() - 1 - i);
    floor.staleTiles.clear();
    floor.arrived.clear();
    floor.changesSeen = FloorChangeLog::count(z);
    floor.lightBelowTiles = 0;
    floor.cellsMoved = false;
}

const TilePtr& MapView::scanTile(int z, const Position& camera, int topFloor, int cellX, int cellY, uint32_t& signature)
{
    static const TilePtr none;
    Position position = camera.translated(cellX - m_virtualCenterOffset.x, cellY - m_virtualCenterOffset.y);
    // Off the map on this floor: there is no square to draw.
    if (!moveToFloor(position, z))
        return none;
    const TilePtr& tile = g_map.getTile(position);
    if (!tile)
        return none;

    const bool drawable = tile->isDrawable();
    signature = tile->getSignature();
    if (signature == 0)
        signature = computeTileSignature(*tile);
    else
        signature = (signature & ~2u) | (uint32_t(drawable) << 1);
    tile->setSignature(signature);
    if (!drawable)
        return none;
    if (m_drawHigherFloors && g_map.isCompletelyCovered(position, topFloor))
        return none;
    return tile;
}

void MapView::prefetchScan(int z, const Position& camera, int topFloor, int cellX, int cellY) const
{
    Position position = camera.translated(cellX - m_virtualCenterOffset.x, cellY - m_virtualCenterOffset.y);
    if (!moveToFloor(position, z))
        return;
    // The square, and the squares above it that `Map::isCompletelyCovered` looks at first.
    const int last = m_drawHigherFloors ? topFloor : z;
    do {
        if (const Tile* tile = g_map.getTile(position).get()) {
            const auto* bytes = reinterpret_cast<const char*>(tile);
            for (size_t offset = 0; offset < sizeof(Tile); offset += 64)
                __builtin_prefetch(bytes + offset);
        }
    } while (position.stepUpDiagonal() && position.z >= last);
}

void MapView::cacheFloor(int z, const Position& camera, int topFloor)
{
    forEachScannedCell([&](int x, int y) {
        uint32_t signature = 0;
        const TilePtr& tile = scanTile(z, camera, topFloor, x, y, signature);
        if (!tile)
            return;
        appendVisibleTile(z, tile, x, y, signature);
        tile->markNeighborsCovered(int((signature >> 8) & 0xF), int((signature >> 12) & 0xF));
    });
    noteCachedFloor(z);
}

void MapView::noteCachedFloor(int z)
{
    if (m_visibleTiles[size_t(z)].empty())
        return;
    m_lowestCachedFloor = uint8_t(std::min<int>(m_lowestCachedFloor, z));
    m_highestCachedFloor = int8_t(std::max<int>(m_highestCachedFloor, z));
}

void MapView::appendVisibleTile(int z, const TilePtr& tile, int cellX, int cellY, uint32_t signature)
{
    FloorCache& floor = m_floors[size_t(z)];
    TileDraw draw;
    // The lists never outnumber the cells, for which room was made: none of them moves.
    if (floor.freeLists.empty()) {
        draw.listSlot = uint32_t(floor.lists.size());
        floor.lists.emplace_back();
    } else {
        draw.listSlot = floor.freeLists.back();
        floor.freeLists.pop_back();
        floor.lists[draw.listSlot].invalidate();
    }
    draw.coversOthers = (signature & kCoverExtentBits) != 0;
    floor.arrived.push_back(uint32_t(floor.draws.size()));
    appendCachedTile(z, TilePtr(tile), draw, cellX, cellY);
}

void MapView::cacheCoveredTiles()
{
    m_mustCacheCoveredTiles = false;
    for (int z = m_lowestCachedFloor; z <= m_highestCachedFloor; ++z) {
        FloorCache& floor = m_floors[size_t(z)];
        const TileVector& tiles = m_visibleTiles[size_t(z)];
        for (size_t i = 0; i < tiles.size(); ++i)
            setCovered(floor, floor.draws[i], g_map.isCovered(tiles[i]->getPosition(), m_lowestCachedFloor));
    }
}

bool MapView::isCoveredSquare(const Position& position)
{
    // Only a cache that is up to date knows: the geometry or the floors may have changed since.
    const int cell = m_mustUpdateVisibleTiles ? -1 : cellIndexOf(position);
    if (cell >= 0 && size_t(cell) < m_floors[size_t(position.z)].cells.size()) {
        if (m_mustCacheCoveredTiles)
            cacheCoveredTiles();
        const FloorCache& floor = m_floors[size_t(position.z)];
        if (const int32_t index = floor.cells[size_t(cell)]; index >= 0)
            return floor.draws[size_t(index)].covered;
    }
    return g_map.isCovered(position, m_lowestCachedFloor);
}

void MapView::setCovered(FloorCache& floor, TileDraw& draw, bool covered)
{
    draw.covered = covered;
    draw.lightTarget = m_lightView && !covered ? m_lightView.get() : nullptr;
    setAddsLightBelow(floor, draw, draw.singleSizedGround && draw.list && draw.lightTarget && draw.lightBelow);
}

void MapView::coverTilesBelow(const Position& position)
{
    // The squares that a square covers lie one floor down and one square left and up each.
    Position below = position;
    while (below.stepDownDiagonal() && below.z <= m_highestCachedFloor) {
        const int cell = cellIndexOf(below);
        if (cell < 0)
            continue;
        FloorCache& floor = m_floors[size_t(below.z)];
        const int32_t index = floor.cells[size_t(cell)];
        if (index >= 0)
            setCovered(floor, floor.draws[size_t(index)], g_map.isCovered(below, m_lowestCachedFloor));
    }
}

Point MapView::cellOf(const Position& position) const
{
    const int shift = m_cachedCamera.z - position.z;
    return {int(int64_t(position.x) - m_cachedCamera.x + m_virtualCenterOffset.x - shift),
            int(int64_t(position.y) - m_cachedCamera.y + m_virtualCenterOffset.y - shift)};
}

int MapView::cellIndexOf(const Position& position) const
{
    if (position.z < m_scannedTopFloor || position.z > m_scannedLastFloor)
        return -1;
    const Point cell = cellOf(position);
    if (!isScannedCell(cell.x, cell.y))
        return -1;
    return cell.y * m_drawDimension.width() + cell.x;
}

bool MapView::reachesCache(const Position& position) const
{
    if (!isUsableCamera(m_cachedCamera))
        return true;
    if (position.z < m_scannedTopFloor || position.z > m_scannedLastFloor)
        return false;
    // A square left of or above the area holds what hides the first column or row under it.
    const Point cell = cellOf(position);
    return cell.x >= -1 && cell.x < m_drawDimension.width() && cell.y >= -1 && cell.y <= m_drawDimension.height();
}

bool MapView::isCachedAsScanned(const Position& position, const TilePtr& tile) const
{
    const int cell = cellIndexOf(position);
    if (cell < 0)
        return true;
    const int32_t index = m_floors[size_t(position.z)].cells[size_t(cell)];
    const bool cached = index >= 0 && m_visibleTiles[size_t(position.z)][size_t(index)] == tile;
    const bool scanned =
        tile && tile->isDrawable() && !(m_drawHigherFloors && g_map.isCompletelyCovered(position, m_scannedTopFloor));
    return cached == scanned;
}

void MapView::markStale(FloorCache& floor, uint32_t index)
{
    TileDraw& draw = floor.draws[index];
    if (draw.stale)
        return;
    draw.stale = true;
    floor.staleTiles.push_back(index);
}

void MapView::noteTileChanges()
{
    if (m_mustRescan || !isUsableCamera(m_cachedCamera))
        return;
    for (int z = m_scannedTopFloor; z <= m_scannedLastFloor && !m_mustRescan; ++z) {
        FloorCache& floor = m_floors[size_t(z)];
        const uint32_t count = FloorChangeLog::count(z);
        if (count == floor.changesSeen)
            continue;
        const bool known = FloorChangeLog::visitSince(z, floor.changesSeen, [&](const Position& position) {
            const int cell = cellIndexOf(position);
            if (cell < 0)
                return;
            // A square whose tile came, went or stopped being drawn without the view being told: the
            // cache is no longer what a scan finds.
            if (!isCachedAsScanned(position, g_map.getTile(position))) {
                requestVisibleTilesCacheUpdate();
                return;
            }
            if (const int32_t index = floor.cells[size_t(cell)]; index >= 0)
                markStale(floor, uint32_t(index));
        });
        if (!known)
            requestVisibleTilesCacheUpdate();
        floor.changesSeen = count;
    }
}

void MapView::refreshVisibleCreatures()
{
    m_mustRefreshCreatures = false;
    const Position camera = getCameraPosition();
    if (isUsableCamera(camera))
        m_visibleCreatures = g_map.getSightSpectators(camera, false);
    else
        m_visibleCreatures.clear();
}

void MapView::onTileUpdate(const Position& pos)
{
    const TilePtr& tile = g_map.getTile(pos);
    uint32_t changed = ~0u;
    if (tile) {
        const uint32_t signature = computeTileSignature(*tile);
        changed = signature ^ tile->getSignature();
        tile->setSignature(signature);
    }
    // A square away from every scanned area changes no cached tile; the update then only looks at the
    // floors drawn and the creatures seen again.
    const bool reaches = reachesCache(pos);
    // A square can cover only the squares of deeper floors.
    if (reaches && pos.z < m_highestCachedFloor && !m_mustCacheCoveredTiles)
        coverTilesBelow(pos);
    if (changed & ~kCreatureCountBits) {
        m_mustUpdateVisibleTiles = true;
        // Whether the tile is drawable, and whether it is larger than a square (which keeps it out from
        // under the floors above), decide only whether the tile itself is cached.
        if (reaches && !m_mustRescan)
            m_mustRescan = (changed & ~(kCreatureCountBits | kOwnCachingBits)) || !isCachedAsScanned(pos, tile);
    } else if (changed) {
        m_mustRefreshCreatures = true;
    }
}

void MapView::onMapCenterChange(const Position&)
{
    m_mustUpdateVisibleTiles = true;
    if (m_mustRescan || !isUsableCamera(m_cachedCamera))
        return;
    // The map lets go of the squares it is no longer aware of without a word for each: unless all the
    // scanned area, and the column and row before it, stays in its awareness, the cache is scanned anew.
    const int right = m_drawDimension.width() - 1, bottom = m_drawDimension.height();
    for (int z = m_scannedTopFloor; z <= m_scannedLastFloor; ++z) {
        const int shift = m_cachedCamera.z - z;
        for (const Point& corner : {Point(-1, -1), Point(right, -1), Point(-1, bottom), Point(right, bottom)}) {
            const Position position(m_cachedCamera.x + corner.x - m_virtualCenterOffset.x + shift,
                                    m_cachedCamera.y + corner.y - m_virtualCenterOffset.y + shift, int16_t(z));
            if (!position.isMapPosition() || !g_map.isAwareOfPosition(position)) {
                m_mustRescan = true;
                return;
            }
        }
    }
}

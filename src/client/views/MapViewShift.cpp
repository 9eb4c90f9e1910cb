// The map view's cache following its camera's step: the tiles that stay in the scanned area move to their
// new cells with all the view holds of them, those that left go, and only the squares that came into the
// area are scanned. The result is what a scan around the new camera would find, in its order.

#include "client/views/MapView.h"

#include "client/world/Creature.h"
#include "client/world/Map.h"
#include "client/world/Tile.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

bool MapView::shiftVisibleTiles(const Position& camera)
{
    const Position from = m_cachedCamera;
    if (!isUsableCamera(from) || !isUsableCamera(camera) || camera.z != from.z || std::abs(camera.x - from.x) > 1 ||
        std::abs(camera.y - from.y) > 1)
        return false;
    // The floors drawn can change with the camera's square.
    const int first = computeFirstVisibleFloor();
    if (first != m_cachedFirstVisibleFloor || computeLastVisibleFloor(first) != m_cachedLastVisibleFloor)
        return false;

    const int dx = camera.x - from.x, dy = camera.y - from.y;
    if (dx != 0 || dy != 0) {
        const int lowest = m_lowestCachedFloor, highest = m_highestCachedFloor;
        m_lowestCachedFloor = uint8_t(camera.z);
        m_highestCachedFloor = int8_t(camera.z);
        m_cachedCamera = camera;
        // The same cells come into the area on every floor.
        m_shiftArrivals.clear();
        forEachScannedCell([&](int x, int y) {
            if (!isScannedCell(x + dx, y + dy))
                m_shiftArrivals.push_back(Point(x, y));
        });
        for (int z = m_scannedLastFloor; z >= m_scannedTopFloor; --z)
            shiftFloor(z, camera, m_scannedTopFloor, dx, dy);
        // Another floor holds the first or the last tiles: every covered flag depends on it.
        if (m_lowestCachedFloor != lowest || m_highestCachedFloor != highest)
            return false;
        if (!m_mustCacheCoveredTiles) {
            for (int z = m_lowestCachedFloor; z <= m_highestCachedFloor; ++z) {
                FloorCache& floor = m_floors[size_t(z)];
                for (const uint32_t index : floor.arrived)
                    setCovered(floor, floor.draws[index],
                               g_map.isCovered(m_visibleTiles[size_t(z)][index]->getPosition(), m_lowestCachedFloor));
            }
        }
    }

    const CreaturePtr followed = m_followingCreature;
    refreshVisibleCreatures();
    if (followed)
        m_followingCreature = followed;
    return true;
}

void MapView::shiftFloor(int z, const Position& camera, int topFloor, int dx, int dy)
{
    FloorCache& floor = m_floors[size_t(z)];
    // The tiles that leave give their lists back first: those of the tiles that come then never outnumber
    // the room made for the area.
    bool covers = false;
    for (TileDraw& draw : floor.draws) {
        covers = covers || draw.coversOthers;
        if (isScannedCell(draw.cellX - dx, draw.cellY - dy))
            continue;
        floor.freeLists.push_back(draw.listSlot);
        setAddsLightBelow(floor, draw, false);
    }

    m_shiftTiles.swap(m_visibleTiles[size_t(z)]);
    m_shiftDraws.swap(floor.draws);
    m_visibleTiles[size_t(z)].clear();
    floor.draws.clear();
    std::fill(floor.cells.begin(), floor.cells.end(), -1);
    floor.staleTiles.clear();
    floor.arrived.clear();
    // Its tiles' places in the order change: the grounds are gathered again when drawn tile by tile.
    floor.bottoms.clear();
    floor.cellsMoved = true;

    for (const Point& cell : m_shiftArrivals)
        prefetchScan(z, camera, topFloor, cell.x, cell.y);
    // A step moves every cell alike, so the tiles that stay keep their order: the cache is the tiles that
    // stay, in their order, with the squares that came scanned in between, each at its place in the order
    // of a scan (by diagonal, then by column).
    const int width = m_drawDimension.width();
    const auto orderOf = [width](int x, int y) { return (x + y) * (width + 1) + x; };
    size_t next = 0;
    const auto scanArrivalsBefore = [&](int order) {
        for (; next < m_shiftArrivals.size(); ++next) {
            const Point& cell = m_shiftArrivals[next];
            if (orderOf(cell.x, cell.y) >= order)
                return;
            uint32_t signature = 0;
            const TilePtr& tile = scanTile(z, camera, topFloor, cell.x, cell.y, signature);
            if (!tile)
                continue;
            appendVisibleTile(z, tile, cell.x, cell.y, signature);
            covers = covers || floor.draws.back().coversOthers;
        }
    };
    for (size_t i = 0; i < m_shiftDraws.size(); ++i) {
        const TileDraw& cached = m_shiftDraws[i];
        const int x = cached.cellX - dx, y = cached.cellY - dy;
        if (!isScannedCell(x, y))
            continue;
        scanArrivalsBefore(orderOf(x, y));
        appendCachedTile(z, std::move(m_shiftTiles[i]), cached, x, y);
    }
    scanArrivalsBefore(std::numeric_limits<int>::max());
    m_shiftTiles.clear();
    noteCachedFloor(z);

    // A scan starts the count of covers of each tile it takes afresh, then counts those its corpses lay on
    // the tiles up and left. Without corpses that reach over others, that leaves the tiles that came at 0
    // and the others as they were.
    if (covers) {
        markFloorCovers(z);
    } else {
        for (const uint32_t index : floor.arrived)
            m_visibleTiles[size_t(z)][index]->markNeighborsCovered(0, 0);
    }
}

void MapView::markFloorCovers(int z)
{
    FloorCache& floor = m_floors[size_t(z)];
    const TileVector& tiles = m_visibleTiles[size_t(z)];
    for (size_t i = 0; i < tiles.size(); ++i) {
        const uint32_t signature = tiles[i]->getSignature();
        tiles[i]->markNeighborsCovered(int((signature >> 8) & 0xF), int((signature >> 12) & 0xF));
        // What a tile draws depends on its covers.
        markStale(floor, uint32_t(i));
    }
}

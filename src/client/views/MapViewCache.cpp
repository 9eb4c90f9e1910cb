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
    m_mustUpdateVisibleTiles = false;
    m_mustCacheCoveredTiles = true;
    ++m_cacheStamp;
    const Position camera = getCameraPosition();
    if (!isUsableCamera(camera))
        return;

    m_cachedFirstVisibleFloor = computeFirstVisibleFloor();
    m_cachedLastVisibleFloor = computeLastVisibleFloor(m_cachedFirstVisibleFloor);

    for (int z = m_lowestCachedFloor; z <= std::max<int>(m_lowestCachedFloor, m_highestCachedFloor); ++z) {
        m_visibleTiles[size_t(z)].clear();
        m_floors[size_t(z)].lists.clear();
        m_floors[size_t(z)].bottoms.invalidate();
        m_floors[size_t(z)].kept.clear();
    }
    const CreaturePtr followed = m_followingCreature;
    m_visibleCreatures.clear();
    m_lowestCachedFloor = uint8_t(camera.z);
    m_highestCachedFloor = int8_t(camera.z);

    // By default nothing above the camera's floor is drawn.
    const int topFloor = m_drawHigherFloors ? m_cachedFirstVisibleFloor : camera.z;
    for (int z = m_cachedLastVisibleFloor; z >= topFloor; --z)
        cacheFloor(z, camera, topFloor);

    refreshVisibleCreatures();
    if (followed)
        m_followingCreature = followed;
}

void MapView::cacheFloor(int z, const Position& camera, int topFloor)
{
    // Diagonals from the top-left corner, each from its lower-left end: a tile comes after the tiles
    // up and to the left that its large things cover. d = H reaches one row below the draw dimension,
    // which is cached too.
    const int width = m_drawDimension.width(), height = m_drawDimension.height();
    TileVector& tiles = m_visibleTiles[size_t(z)];
    for (int d = 0; d < width + height - 1; ++d) {
        for (int ix = std::max(0, d - height), iy = d - ix; iy >= 0 && ix < width; ++ix, --iy) {
            Position position = camera.translated(ix - m_virtualCenterOffset.x, iy - m_virtualCenterOffset.y);
            // Off the map on this floor: there is no square to draw.
            if (!moveToFloor(position, z))
                continue;
            const TilePtr& tile = g_map.getTile(position);
            if (!tile)
                continue;

            const bool drawable = tile->isDrawable();
            uint32_t signature = tile->getSignature();
            if (signature == 0)
                signature = computeTileSignature(*tile);
            else
                signature = (signature & ~2u) | (uint32_t(drawable) << 1);
            tile->setSignature(signature);
            if (!drawable)
                continue;
            if (m_drawHigherFloors && g_map.isCompletelyCovered(position, topFloor))
                continue;

            tiles.push_back(tile);
            tile->markNeighborsCovered(int((signature >> 8) & 0xF), int((signature >> 12) & 0xF));
            m_lowestCachedFloor = uint8_t(std::min<int>(m_lowestCachedFloor, z));
            m_highestCachedFloor = int8_t(std::max<int>(m_highestCachedFloor, z));
        }
    }
}

void MapView::cacheCoveredTiles()
{
    m_mustCacheCoveredTiles = false;
    ++m_cacheStamp;
    for (int z = m_lowestCachedFloor; z <= m_highestCachedFloor; ++z) {
        const TileVector& tiles = m_visibleTiles[size_t(z)];
        std::vector<bool>& covered = m_coveredTiles[size_t(z)];
        covered.resize(tiles.size());
        for (size_t i = 0; i < tiles.size(); ++i)
            covered[i] = g_map.isCovered(tiles[i]->getPosition(), m_lowestCachedFloor);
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
    // A square can cover only the squares of deeper floors.
    if (pos.z < m_highestCachedFloor)
        m_mustCacheCoveredTiles = true;
    const TilePtr& tile = g_map.getTile(pos);
    if (!tile) {
        requestVisibleTilesCacheUpdate();
        return;
    }
    const uint32_t signature = computeTileSignature(*tile);
    const uint32_t changed = signature ^ tile->getSignature();
    tile->setSignature(signature);
    if (changed & ~kCreatureCountBits)
        requestVisibleTilesCacheUpdate();
    else if (changed)
        m_mustRefreshCreatures = true;
}

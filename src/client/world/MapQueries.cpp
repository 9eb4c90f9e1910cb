// The map's awareness area (what it keeps around the centre and drops when the centre moves) and its
// queries over squares: spectators, item search and sight lines.

#include "client/world/Creature.h"
#include "client/world/Item.h"
#include "client/world/Map.h"
#include "client/world/StaticText.h"
#include "client/world/Tile.h"
#include "client/world/WorldHooks.h"

#include "framework/core/EventDispatcher.h"
#include "framework/core/Logger.h"

#include <algorithm>
#include <cstdlib>

// Recentres the kept area and drops what fell outside it. A step of one square on the same floor,
// diagonals included, checks only the edge strips that were left behind; a first centre, a floor
// change or a longer jump scans every block through removeUnawareTiles. The centre is stored
// before any removal because awareness is judged around the new one.
void Map::setCentralPosition(const Position& pos)
{
    if (pos == m_centralPosition)
        return;
    const Position old = m_centralPosition;
    m_centralPosition = pos;

    const int32_t dx = pos.x - old.x;
    const int32_t dy = pos.y - old.y;
    if (!old.isValid() || old.z != pos.z || std::abs(dx) > 1 || std::abs(dy) > 1) {
        removeUnawareTiles();
    } else {
        removeUnawareThings();
        // Only the strip that left the area can have become unaware.
        const AwareRange& r = m_awareRange;
        // Each floor's area is shifted by s, the floor difference, on both axes, so the strip must
        // be shifted too. With old.x 100, left 8, centre floor 7 and f 5, s is 2, and a step east
        // checks column 94. A diagonal step visits the shared corner twice, which is harmless
        // because removeUnawareTile skips an empty slot or an erased block.
        for (int f = getFirstAwareFloor(); f <= getLastAwareFloor(); ++f) {
            const int32_t s = pos.z - f;
            if (dx != 0) {
                const int32_t column = dx > 0 ? old.x - r.left + s : old.x + r.right + s;
                for (int32_t y = old.y - r.top + s; y <= old.y + r.bottom + s; ++y)
                    removeUnawareTile(column, y, int16_t(f));
            }
            if (dy != 0) {
                const int32_t row = dy < 0 ? old.y + r.bottom + s : old.y - r.top + s;
                for (int32_t x = old.x - r.left + s; x <= old.x + r.right + s; ++x)
                    removeUnawareTile(x, row, int16_t(f));
            }
        }
    }

    // Queued rather than called, so it judges the player against whatever centre is current when
    // it runs, not against pos.
    g_dispatcher.addEvent([this] { forcePlayerPositionUpdate(); });
    if (m_mapView)
        m_mapView->onMapCenterChange(pos);
}

void Map::removeUnawareThings()
{
    // Collected first so that nothing removeThing does can disturb m_knownCreatures during the
    // iteration.
    std::vector<CreaturePtr> unaware;
    for (const auto& [id, creature] : m_knownCreatures) {
        if (!isAwareOfPosition(creature->getPosition()))
            unaware.push_back(creature);
    }
    for (const CreaturePtr& creature : unaware)
        removeThing(creature);
    // Only plain texts are tied to the area; a text with any other message mode stays in the list
    // wherever its square is.
    std::erase_if(m_staticTexts, [this](const StaticTextPtr& text) {
        return text->getMessageMode() == Qvc::MessageNone && !isAwareOfPosition(text->getPosition());
    });
}

void Map::removeUnawareTiles()
{
    removeUnawareThings();
    // The cache holds raw block pointers that the loop below can leave stale. It is reset after
    // removeUnawareThings, whose removals may look up squares and fill it again.
    m_blockCache = {};
    for (BlockTable& blocks : m_tileBlocks) {
        for (auto it = blocks.begin(); it != blocks.end();) {
            TileBlock& block = *it->second;
            for (TilePtr& tile : block.tiles) {
                if (tile && !isAwareOfPosition(tile->getPosition())) {
                    tile.reset();
                    --block.count;
                }
            }
            if (block.count == 0) {
                // The block is moved out before the erase, which would otherwise destroy it
                // together with its table entry. count equals the number of non-null slots, so
                // zero means no tile is lost here.
                recycleBlock(std::move(it->second));
                it = blocks.erase(it);
            } else {
                ++it;
            }
        }
    }
    // No square is told of: the view drops every tile that left at once.
    if (m_mapView)
        m_mapView->requestVisibleTilesCacheUpdate();
}

// Drops one square's tile if the new centre no longer covers it, and the block too once its last
// tile is gone. It sends no notification.
void Map::removeUnawareTile(int32_t x, int32_t y, int16_t z)
{
    // A strip near the map's edge runs past it: centre x 3 with left 8 gives -5, which blockKey
    // would cast to a huge unsigned number.
    if (x < 0 || x > 65535 || y < 0 || y > 65535 || z < 0 || z >= kFloors)
        return;
    const Position pos(x, y, z);
    if (isAwareOfPosition(pos))
        return;
    BlockTable& blocks = m_tileBlocks[size_t(z)];
    // Searches the table itself instead of using findBlock, because eraseBlock needs the iterator.
    // For x 100, y 200 the key is 6 * 2048 + 3 = 12291 and the slot is 4 + 8 * 32 = 260.
    const auto it = blocks.find(blockKey(pos));
    if (it == blocks.end())
        return;
    TilePtr& tile = it->second->tiles[blockIndex(pos)];
    if (tile) {
        tile.reset();
        --it->second->count;
    }
    if (it->second->count == 0)
        eraseBlock(it, z);
}

// Moves the local player to the centre when no tile really holds it. A player still listed on its
// tile is left alone even if the centre differs.
void Map::forcePlayerPositionUpdate()
{
    const CreaturePtr player = world::localPlayer();
    if (!player || player->getPosition() == m_centralPosition)
        return;
    const TilePtr tile = player->getTile();
    if ((tile && tile->hasThing(player)) || player->getPosition() == m_centralPosition)
        return;
    // onDisappear runs while the player still has its old position and onAppear after it has the
    // new one; a player already removed skips the first.
    if (!player->isRemoved())
        player->onDisappear();
    player->setPosition(m_centralPosition);
    player->onAppear();
    g_logger.debug("forced player position update");
}

// Gathers creatures floor by floor, then row by row, from a box reaching minRange towards lower
// and maxRange towards higher coordinates, both ends included. The sums are 64-bit so that extreme
// ranges cannot overflow.
CreatureVector Map::getSpectatorsInRangeEx(const Position& pos, bool multiFloor, int minRangeX, int maxRangeX,
                                           int minRangeY, int maxRangeY) const
{
    CreatureVector creatures;
    // Only squares of the map can hold tiles, so the ranges a script gives are cut to the map first.
    const int64_t firstX = std::max<int64_t>(int64_t(pos.x) - minRangeX, 0);
    const int64_t lastX = std::min<int64_t>(int64_t(pos.x) + maxRangeX, 65534);
    const int64_t firstY = std::max<int64_t>(int64_t(pos.y) - minRangeY, 0);
    const int64_t lastY = std::min<int64_t>(int64_t(pos.y) + maxRangeY, 65534);
    // multiFloor only extends the search to higher z: from floor 5 it covers 5 to 15, never 4.
    const int floors = multiFloor ? kFloors - 1 : 0;
    for (int dz = 0; dz <= floors; ++dz) {
        const int z = pos.z + dz;
        if (z < 0)
            continue;
        if (z >= kFloors)
            break;
        for (int64_t y = firstY; y <= lastY; ++y) {
            for (int64_t x = firstX; x <= lastX; ++x) {
                const TilePtr& tile = getTile(Position(int32_t(x), int32_t(y), int16_t(z)));
                if (tile)
                    creatures.insert(creatures.end(), tile->getCreatures().begin(), tile->getCreatures().end());
            }
        }
    }
    return creatures;
}

CreatureVector Map::getSpectatorsInRange(const Position& pos, bool multiFloor, int xRange, int yRange) const
{
    return getSpectatorsInRangeEx(pos, multiFloor, xRange, xRange, yRange, yRange);
}

CreatureVector Map::getSpectators(const Position& pos, bool multiFloor) const
{
    const AwareRange& r = m_awareRange;
    return getSpectatorsInRangeEx(pos, multiFloor, r.left, r.right, r.top, r.bottom);
}

CreatureVector Map::getSightSpectators(const Position& pos, bool multiFloor) const
{
    const AwareRange& r = m_awareRange;
    // Trims the aware area's border unevenly because its sides may differ: left 8 and right 9 both
    // become 7, top 6 and bottom 7 both become 5.
    return getSpectatorsInRangeEx(pos, multiFloor, r.left - 1, r.right - 2, r.top - 1, r.bottom - 2);
}

// Reads the pattern as a grid centred on pos and returns the creatures on its true cells. Letters
// are true only for the matching direction, so "010\n1N1\n010" includes the centre square only
// when facing north. A malformed pattern is logged and gives an empty list.
CreatureVector Map::getSpectatorsByPattern(const Position& pos, const std::string& pattern,
                                           Qvc::Direction direction) const
{
    std::vector<std::vector<bool>> rows;
    std::vector<bool> row;
    for (const char c : pattern) {
        switch (c) {
        case '+':
        case '1':
            row.push_back(true);
            break;
        case '-':
        case '0':
            row.push_back(false);
            break;
        case 'N':
        case 'n':
            row.push_back(direction == Qvc::North);
            break;
        case 'E':
        case 'e':
            row.push_back(direction == Qvc::East);
            break;
        case 'S':
        case 's':
            row.push_back(direction == Qvc::South);
            break;
        case 'W':
        case 'w':
            row.push_back(direction == Qvc::West);
            break;
        default:
            // Any other character ends a row of two cells or more and is ignored before that, so line
            // ends of every kind work.
            if (row.size() >= 2) {
                rows.push_back(std::move(row));
                row.clear();
            }
            break;
        }
    }
    // The last row needs no line end, and here a single cell is enough, so "1" is a valid pattern
    // covering just pos.
    if (!row.empty())
        rows.push_back(std::move(row));

    const size_t width = rows.empty() ? 0 : rows.front().size();
    for (const auto& r : rows) {
        if (r.size() != width) {
            g_logger.error("Invalid pattern for getSpectatorsByPattern: {}", pattern);
            return {};
        }
    }
    // Odd sizes give the grid a middle cell to lay on pos. An empty pattern has zero rows and is
    // refused here as well.
    if (rows.size() % 2 == 0 || width % 2 == 0) {
        g_logger.error(
            "Invalid pattern for getSpectatorsByPattern, width and height should be odd (height: {} width: {})",
            rows.size(), width);
        return {};
    }

    CreatureVector creatures;
    // Integer halves are the middle cell's indices: with 3 rows of 5 cells, the first cell lies 2
    // squares left of pos and 1 above it.
    const int32_t top = int32_t(rows.size() / 2);
    const int32_t left = int32_t(width / 2);
    for (size_t y = 0; y < rows.size(); ++y) {
        for (size_t x = 0; x < width; ++x) {
            if (!rows[y][x])
                continue;
            const Position square((pos.x + int32_t(x) - left) & 0xFFFF, (pos.y + int32_t(y) - top) & 0xFFFF, pos.z);
            if (const TilePtr& tile = getTile(square))
                creatures.insert(creatures.end(), tile->getCreatures().begin(), tile->getCreatures().end());
        }
    }
    return creatures;
}

std::unordered_map<Position, ItemPtr> Map::findItemsById(uint16_t clientId, uint32_t max) const
{
    std::unordered_map<Position, ItemPtr> found;
    uint32_t count = 0;
    for (const BlockTable& blocks : m_tileBlocks) {
        for (const auto& [key, block] : blocks) {
            for (const TilePtr& tile : block->tiles) {
                if (!tile)
                    continue;
                for (const ThingPtr& thing : tile->getThings()) {
                    if (!thing->isItem() || thing->getId() != clientId)
                        continue;
                    // emplace keeps the first match of a square, while count rises for every
                    // match, so stacked copies use up max without adding entries. Floors are
                    // searched from 0 upwards, but blocks within a floor come in no fixed order.
                    found.emplace(tile->getPosition(), std::static_pointer_cast<Item>(thing));
                    if (++count >= max)
                        return found;
                }
            }
        }
    }
    return found;
}

// Walks from the position with the lower z to the other and tests look-through on that start floor
// only. The starting square is not tested, the last one is, and a square without a tile does not
// block.
bool Map::checkSightLine(const Position& fromPos, const Position& toPos) const
{
    if (fromPos == toPos)
        return true;
    const Position& start = fromPos.z <= toPos.z ? fromPos : toPos;
    const Position& end = fromPos.z <= toPos.z ? toPos : fromPos;

    const auto sign = [](int64_t v) { return int64_t(v > 0) - int64_t(v < 0); };
    // 64-bit: the products of map coordinates overflow 32 bits.
    const int64_t sx = sign(int64_t(end.x) - start.x);
    const int64_t sy = sign(int64_t(end.y) - start.y);
    // The line is a * x + b * y = c, so the absolute value of a * x + b * y - c grows with a
    // square's distance from it.
    const int64_t a = int64_t(end.y) - start.y;
    const int64_t b = int64_t(start.x) - end.x;
    const int64_t c = b * end.y + a * end.x;

    int64_t x = start.x;
    int64_t y = start.y;
    while (x != end.x || y != end.y) {
        const int64_t nx = x + sx;
        const int64_t ny = y + sy;
        // Compares the errors of stepping in x, in y or in both, and moves an axis when staying on
        // it is not the best choice. From (0,0) to (3,1), a is 1, b is -3 and c is 0: the first
        // errors are 1, 3 and 2, so only x moves. The walk tests (1,0), (2,1) and (3,1).
        const int64_t eX = std::llabs(a * nx + b * y - c);
        const int64_t eY = std::llabs(a * x + b * ny - c);
        const int64_t eXY = std::llabs(a * nx + b * ny - c);
        if (y != end.y && (x == end.x || eX > eY || eX > eXY))
            y = ny;
        if (x != end.x && (y == end.y || eY > eX || eY > eXY))
            x = nx;
        const TilePtr& tile = getTile(Position(int32_t(x), int32_t(y), start.z));
        if (tile && !tile->isLookPossible())
            return false;
    }
    return true;
}

// One clear direction is enough. The two walks can differ, since each leaves its own starting
// square untested and may break ties through other squares.
bool Map::isSightClear(const Position& fromPos, const Position& toPos) const
{
    return fromPos.z == toPos.z && (checkSightLine(fromPos, toPos) || checkSightLine(toPos, fromPos));
}

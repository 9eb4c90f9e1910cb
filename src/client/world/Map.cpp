#include "client/world/Map.h"

#include "client/world/AnimatedText.h"
#include "client/world/Creature.h"
#include "client/world/Item.h"
#include "client/world/StaticText.h"
#include "client/world/ThingPool.h"
#include "client/world/Tile.h"
#include "client/world/WorldHooks.h"

#include "framework/core/EventDispatcher.h"
#include "framework/core/Logger.h"
#include "framework/lua/LuaObjectEvents.h"

#include <algorithm>

Map g_map;

namespace {
const std::vector<ThingPtr> s_noMissiles;

template <typename List, typename Value> bool eraseFirst(List& list, const Value& value)
{
    const auto it = std::find(list.begin(), list.end(), value);
    if (it == list.end())
        return false;
    list.erase(it);
    return true;
}
} // namespace

Map::Map() = default;
Map::~Map() = default;

void Map::init()
{
    m_awareRange = {8, 11, 9, 10};
    removeUnawareTiles();
}

void Map::terminate()
{
    cleanDynamicThings();
    clearBlocks();
    m_mapView.reset();
}

void Map::setAwareRange(const AwareRange& range)
{
    m_awareRange = range;
    removeUnawareTiles();
}

Map::TileBlock* Map::findBlockUncached(const Position& pos) const
{
    const uint32_t key = blockKey(pos);
    BlockCache& cache = m_blockCache[size_t(pos.z)];
    const BlockTable& blocks = m_tileBlocks[size_t(pos.z)];
    const auto it = blocks.find(key);
    if (it == blocks.end())
        return nullptr;
    cache = {key, it->second.get()};
    return cache.block;
}

void Map::eraseBlock(BlockTable::iterator it, int z)
{
    if (m_blockCache[size_t(z)].key == it->first)
        m_blockCache[size_t(z)] = {};
    recycleBlock(std::move(it->second));
    m_tileBlocks[size_t(z)].erase(it);
}

void Map::clearBlocks()
{
    m_blockCache = {};
    for (BlockTable& blocks : m_tileBlocks) {
        // Taken out first: the tiles' own handlers run while the blocks are emptied.
        BlockTable taken;
        taken.swap(blocks);
        for (auto& [key, block] : taken)
            recycleBlock(std::move(block));
    }
    // No square is told of: the view drops every tile at once.
    if (m_mapView)
        m_mapView->requestVisibleTilesCacheUpdate();
}

std::unique_ptr<Map::TileBlock> Map::newBlock()
{
    if (m_spareBlocks.empty())
        return std::make_unique<TileBlock>();
    std::unique_ptr<TileBlock> block = std::move(m_spareBlocks.back());
    m_spareBlocks.pop_back();
    return block;
}

void Map::recycleBlock(std::unique_ptr<TileBlock> block)
{
    if (!block)
        return;
    if (block->count != 0) {
        for (TilePtr& tile : block->tiles)
            tile.reset();
        block->count = 0;
    }
    if (m_spareBlocks.size() < kMaxSpareBlocks)
        m_spareBlocks.push_back(std::move(block));
}

TilePtr Map::createTile(const Position& pos)
{
    if (!pos.isMapPosition())
        return nullptr;
    TileBlock* block = findBlock(pos);
    if (!block) {
        std::unique_ptr<TileBlock>& entry = m_tileBlocks[size_t(pos.z)][blockKey(pos)];
        entry = newBlock();
        block = entry.get();
        m_blockCache[size_t(pos.z)] = {blockKey(pos), block};
    }
    TilePtr& entry = block->tiles[blockIndex(pos)];
    if (!entry)
        ++block->count;
    entry = makePooled<Tile>(pos);
    return entry;
}

TilePtr Map::getOrCreateTile(const Position& pos)
{
    if (const TilePtr& tile = getTile(pos))
        return tile;
    return createTile(pos);
}

TileVector Map::getTiles(int floor) const
{
    TileVector tiles;
    if (floor >= kFloors)
        return tiles;
    const int first = floor < 0 ? 0 : floor;
    const int last = floor < 0 ? kFloors - 1 : floor;
    for (int z = first; z <= last; ++z) {
        for (const auto& [key, block] : m_tileBlocks[size_t(z)]) {
            for (const TilePtr& tile : block->tiles) {
                if (tile)
                    tiles.push_back(tile);
            }
        }
    }
    return tiles;
}

void Map::cleanTileAndTexts(const Position& pos)
{
    if (!pos.isMapPosition())
        return;
    if (const TilePtr tile = getTile(pos)) {
        tile->clean();
        if (tile->isErasable()) {
            // Looked up again: the things' own handlers may have changed the map meanwhile.
            TileBlock* block = findBlock(pos);
            if (block && block->tiles[blockIndex(pos)] == tile) {
                block->tiles[blockIndex(pos)].reset();
                --block->count;
            }
        }
        notifyTileUpdate(pos, false);
    }
    if (!m_staticTexts.empty()) {
        std::erase_if(m_staticTexts, [&pos](const StaticTextPtr& text) {
            return text->getPosition() == pos && text->getMessageMode() == Qvc::MessageNone;
        });
    }
}

void Map::clean()
{
    cleanDynamicThings();
    clearBlocks();
}

ThingPtr Map::getThing(const Position& pos, int stackPos) const
{
    const TilePtr& tile = getTile(pos);
    return tile ? tile->getThing(stackPos) : nullptr;
}

bool Map::isLookPossible(const Position& pos) const
{
    const TilePtr& tile = getTile(pos);
    return tile && tile->isLookPossible();
}

bool Map::isPatchable(const Position& pos) const
{
    if (const TilePtr& tile = getTile(pos))
        return tile->isPathable();
    return !(m_minimap && m_minimap->isNotPathable(pos));
}

bool Map::isCovered(Position pos, int firstFloor) const
{
    while (true) {
        if (!pos.stepUpDiagonal() || pos.z < firstFloor)
            return false;
        const TilePtr& tile = getTile(pos);
        if (tile && tile->isFullGround())
            return true;
    }
}

bool Map::isCompletelyCovered(Position pos, int firstFloor) const
{
    const TilePtr& tile = getTile(pos);
    while (true) {
        if (!pos.stepUpDiagonal() || pos.z < firstFloor)
            return false;
        bool covered = true;
        bool done = false;
        for (int i = 0; i < 2 && !done; ++i) {
            for (int j = 0; j < 2 && !done; ++j) {
                const TilePtr& above = getTile(pos.translated(-i, -j));
                if (!above || !above->isFullyOpaque()) {
                    covered = false;
                    done = true;
                } else if (i == 0 && j == 0 && (!tile || tile->isSingleSized())) {
                    done = true;
                }
            }
        }
        if (covered)
            return true;
    }
}

void Map::addThing(const ThingPtr& thing, const Position& pos, int stackPos)
{
    if (!thing)
        return;

    if (thing->isItem() || thing->isCreature() || thing->isEffect()) {
        if (thing->isCreature() && thing->getPosition() != pos) {
            const TilePtr oldTile = thing->getTile();
            if (oldTile && oldTile->hasThing(thing))
                removeThing(thing);
        }
        if (const TilePtr tile = getOrCreateTile(pos))
            tile->addThing(thing, stackPos);
        notifyTileUpdate(pos, false);
        return;
    }
    if (thing->isMissile()) {
        if (pos.z >= 0 && pos.z < kFloors)
            m_floorMissiles[size_t(pos.z)].push_back(thing);
    } else if (thing->isAnimatedText()) {
        addAnimatedText(thing, pos);
    } else if (thing->isStaticText()) {
        const auto text = std::static_pointer_cast<StaticText>(thing);
        for (const StaticTextPtr& other : m_staticTexts) {
            if (other->getPosition() == pos &&
                other->addMessage(text->getName(), text->getMessageMode(), text->getFirstMessage()))
                return;
        }
        m_staticTexts.push_back(text);
    }

    if (thing->isMissile() || thing->isAnimatedText() || thing->isStaticText()) {
        thing->setPosition(pos);
        thing->onAppear();
        if (thing->isMissile()) {
            g_lua.callGlobalField("g_map", "onMissle", thing);
            g_lua.callGlobalField("g_map", "onMissile", thing);
        } else if (thing->isStaticText()) {
            g_lua.callGlobalField("g_map", "onStaticText", thing,
                                  std::static_pointer_cast<StaticText>(thing)->getText());
        } else {
            const auto text = std::dynamic_pointer_cast<AnimatedText>(thing);
            g_lua.callGlobalField("g_map", "onAnimatedText", thing, text ? text->getText() : std::string());
        }
    }
    notifyTileUpdate(pos, false);
}

void Map::addAnimatedText(const ThingPtr& thing, const Position& pos)
{
    // Scripts may add things of their own that only claim to be texts; those are kept as they are.
    const auto text = std::dynamic_pointer_cast<AnimatedText>(thing);
    if (!text) {
        m_animatedTexts.push_back(thing);
        return;
    }
    AnimatedTextPtr last;
    for (const ThingPtr& entry : m_animatedTexts) {
        const auto other = std::dynamic_pointer_cast<AnimatedText>(entry);
        if (!other || other->getPosition() != pos)
            continue;
        if (other->merge(*text))
            return;
        last = other;
    }

    if (text->getMode() == 0 && last) {
        // A text close behind the last one starts lower, so the two do not overlap while rising.
        const int64_t t = last->getTimer().ticksElapsed();
        const int step = t < 250 ? int(12.0f - float(t) * 48.0f / 1000.0f) : 0;
        text->setOffset(Point(last->getOffset().x, std::min(last->getOffset().y + step, 12)));
    }
    if (const std::optional<int64_t> value = AnimatedText::parseWholeNumber(text->getText())) {
        if (*value > 1000)
            text->setText(AnimatedText::formatNumber(*value));
        text->setValue(*value);
    }
    m_animatedTexts.push_back(text);
}

bool Map::removeThing(const ThingPtr& thingRef)
{
    // Held here: the caller's pointer may be an entry of the lists erased below.
    const ThingPtr thing = thingRef;
    if (!thing)
        return false;
    bool found = false;
    if (thing->isMissile()) {
        const int z = thing->getPosition().z;
        if (z >= 0 && z < kFloors)
            found = eraseFirst(m_floorMissiles[size_t(z)], thing);
    } else if (thing->isAnimatedText()) {
        found = eraseFirst(m_animatedTexts, thing);
    } else if (thing->isStaticText()) {
        found = eraseFirst(m_staticTexts, thing);
    } else if (const TilePtr tile = thing->getTile()) {
        found = tile->removeThing(thing);
    }
    notifyTileUpdate(thing->getPosition(), false);
    return found;
}

bool Map::removeThingByPos(const Position& pos, int stackPos)
{
    const TilePtr& tile = getTile(pos);
    return tile && removeThing(tile->getThing(stackPos));
}

void Map::colorizeThing(const ThingPtr& thing, const Color& color)
{
    if (!thing)
        return;
    if (thing->isItem()) {
        std::static_pointer_cast<Item>(thing)->setColor(color);
    } else if (thing->isCreature()) {
        const TilePtr tile = thing->getTile();
        if (!tile)
            return;
        const ThingPtr top = tile->getTopThing();
        if (top && top->isItem())
            std::static_pointer_cast<Item>(top)->setColor(color);
    }
}

void Map::removeThingColor(const ThingPtr& thing)
{
    colorizeThing(thing, Color::alpha);
}

void Map::cleanTexts()
{
    m_animatedTexts.clear();
    m_staticTexts.clear();
}

void Map::cleanDynamicThings()
{
    // A copy: the creatures' own handlers run while they are taken off.
    std::vector<CreaturePtr> creatures;
    creatures.reserve(m_knownCreatures.size());
    for (const auto& [id, creature] : m_knownCreatures)
        creatures.push_back(creature);
    for (const CreaturePtr& creature : creatures)
        removeThing(creature);
    m_knownCreatures.clear();
    for (auto& missiles : m_floorMissiles)
        missiles.clear();
    cleanTexts();
}

void Map::addCreature(const CreaturePtr& creature)
{
    if (creature)
        m_knownCreatures[creature->getId()] = creature;
}

CreaturePtr Map::getCreatureById(uint32_t id) const
{
    const auto it = m_knownCreatures.find(id);
    return it == m_knownCreatures.end() ? nullptr : it->second;
}

void Map::removeCreatureById(uint32_t id)
{
    if (id == 0)
        return;
    const auto it = m_knownCreatures.find(id);
    if (it == m_knownCreatures.end())
        return;
    const CreaturePtr creature = it->second;
    m_knownCreatures.erase(it);
    if (creature->isLocalPlayer())
        return;
    const TilePtr tile = creature->getTile();
    if (tile && tile->hasThing(creature))
        removeThing(creature);
}

const std::vector<ThingPtr>& Map::getFloorMissiles(int z) const
{
    return z >= 0 && z < kFloors ? m_floorMissiles[size_t(z)] : s_noMissiles;
}

void Map::notifySinks(const Position& pos, bool viewOnly)
{
    if (!pos.isMapPosition())
        return;
    if (m_mapView)
        m_mapView->onTileUpdate(pos);
    if (!viewOnly && m_minimap && isLocalPlayerFloor(pos.z))
        m_minimap->updateTile(pos, getTile(pos));
}

bool Map::isLocalPlayerFloor(int z) const
{
    const WorldHooks* hooks = worldHooks();
    const CreaturePtr player = hooks ? hooks->getLocalPlayer() : nullptr;
    return player && (z == hooks->getLocalPlayerReferencePosition().z || z == player->getPosition().z);
}

void Map::clearHighlightedTile()
{
    if (!m_highlightedPosition.isValid())
        return;
    const Position old = m_highlightedPosition;
    const bool pending = m_highlightPending;
    const bool minimapPending = m_highlightMinimapPending;
    m_highlightedPosition = Position();
    m_highlightPending = false;
    m_highlightMinimapPending = false;
    if (pending)
        notifyTileUpdate(old, !minimapPending);
}

void Map::beginGhostMode(float opacity)
{
    if (WorldPainter* painter = world::painter())
        painter->setOpacity(opacity);
}

void Map::endGhostMode()
{
    beginGhostMode(1.0f);
}

int Map::getFirstAwareFloor() const
{
    return m_centralPosition.z <= 7 ? 0 : m_centralPosition.z - 2;
}

int Map::getLastAwareFloor() const
{
    return m_centralPosition.z <= 7 ? 7 : std::min(m_centralPosition.z + 2, kFloors - 1);
}

bool Map::isAwareOfPosition(const Position& pos) const
{
    if (pos.z < getFirstAwareFloor() || pos.z > getLastAwareFloor())
        return false;
    Position projected = pos;
    while (projected.z > m_centralPosition.z) {
        if (projected.x == 65535 || projected.y == 65535 || !projected.stepUpDiagonal())
            break;
    }
    while (projected.z < m_centralPosition.z) {
        if (projected.x == 0 || projected.y == 0 || !projected.stepDownDiagonal())
            break;
    }
    return projected.z == m_centralPosition.z && projected.x >= m_centralPosition.x - m_awareRange.left &&
           projected.x <= m_centralPosition.x + m_awareRange.right &&
           projected.y >= m_centralPosition.y - m_awareRange.top &&
           projected.y <= m_centralPosition.y + m_awareRange.bottom;
}

// A map view's floors into its frame buffer: which tiles take part, each floor drawn tile by tile or from
// its kept picture, and the kept picture brought up to date with the tiles that changed and the camera.

#include "client/views/MapView.h"

#include "client/draw/TileDrawing.h"
#include "client/world/Creature.h"
#include "client/world/Map.h"
#include "client/world/SpriteManager.h"
#include "client/world/Tile.h"

#include "framework/graphics/TextureAtlas.h"

#include <algorithm>

namespace {

/// The ambient intensity from which lit tiles outside the view range no longer brighten the picture.
constexpr int kFullAmbientIntensity = 250;

/// Tiles ahead of the one looked at whose memory is asked for.
constexpr size_t kPrefetchDistance = 6;

/// Asks for the cache lines of a tile and its draw list.
void prefetch(const Tile* tile, const TileDrawList* list)
{
    const auto* tileBytes = reinterpret_cast<const char*>(tile);
    const auto* listBytes = reinterpret_cast<const char*>(list);
    for (size_t offset = 0; offset < sizeof(Tile); offset += 64)
        __builtin_prefetch(tileBytes + offset);
    for (size_t offset = 0; offset < sizeof(TileDrawList); offset += 64)
        __builtin_prefetch(listBytes + offset);
}

/// Asks for the things of a tile already at hand: the first look at a tile reads each of them.
void prefetchThings(const Tile& tile)
{
    for (const ThingPtr& thing : tile.getThings()) {
        const auto* bytes = reinterpret_cast<const char*>(thing.get());
        __builtin_prefetch(bytes);
        __builtin_prefetch(bytes + 64);
    }
}

} // namespace

const MapView::ViewRange& MapView::getViewRange(const Point& pixelOffset) const
{
    Qvc::Direction direction = Qvc::InvalidDirection;
    if (pixelOffset.x != 0 && pixelOffset.y != 0)
        direction = Qvc::NorthEast;
    else if (pixelOffset.x != 0)
        direction = Qvc::East;
    else if (pixelOffset.y != 0)
        direction = Qvc::North;
    return m_viewRanges[size_t(direction)];
}

MapView::RangePlace MapView::rangePlaceOf(int cellX, int cellY, const ViewRange& range) const
{
    // Columns and rows from the camera's cell, left and up positive.
    const int dx = m_virtualCenterOffset.x - cellX;
    const int dy = m_virtualCenterOffset.y - cellY;
    if (dx >= range.left || dx < -range.right || dy >= range.top || dy < -range.bottom)
        return RangePlace::Beyond;
    // The last column right and row down hold only what reaches back into the picture: walking
    // creatures and things larger than a square.
    if (dx == -range.right || dy == -range.bottom)
        return RangePlace::Edge;
    return RangePlace::Inside;
}

bool MapView::isTileInViewRange(const Position& camera, Tile& tile, const ViewRange& range) const
{
    const Position& position = tile.getPosition();
    const int floors = position.z - camera.z;
    return isInViewRange(rangePlaceOf(m_virtualCenterOffset.x + position.x - camera.x + floors,
                                      m_virtualCenterOffset.y + position.y - camera.y + floors, range),
                         tile);
}

bool MapView::isInViewRange(RangePlace place, Tile& tile) const
{
    // In a dark picture a light beyond the range still reaches into it.
    if (m_lightView && m_lightView->getGlobalLight().intensity < kFullAmbientIntensity && tile.hasLight())
        return true;
    return place == RangePlace::Inside || (place == RangePlace::Edge && !tile.isSingleSized());
}

bool MapView::canReplayDrawLists() const
{
    const WorldPainter* painter = world::painter();
    return m_scaleFactor == 1.0f && painter && painter->drawsThingTypesWithPainter() && g_painter &&
           g_sprites.isLoaded();
}

MapView::FloorLook MapView::floorLook(uint32_t flags) const
{
    FloorLook look;
    look.generation = TileDrawList::currentGeneration();
    look.flags = flags;
    look.tileSize = m_tileSize;
    look.centre = m_virtualCenterOffset;
    look.painter = world::painter();
    look.lightView = m_lightView.get();
    look.darkLights = m_lightView && m_lightView->getGlobalLight().intensity < kFullAmbientIntensity;
    look.marker = m_tooltipTexture.get();
    look.regionDrops = TextureAtlas::getRegionDrops();
    look.scan = m_scans;
    return look;
}

void MapView::drawFloor(int z, const Position& camera, const ViewRange& range, uint32_t flags)
{
    FloorCache& floor = m_floors[size_t(z)];
    const bool replay = canReplayDrawLists();
    const FloorLook look = replay ? floorLook(flags) : FloorLook();
    // Kept from the second frame alike on: a floor whose look changes every frame would pay for gathering
    // a picture it never replays.
    if (replay && look == floor.look) {
        keepFloorCurrent(z, camera, range, flags);
        if (floor.kept.isBuilt()) {
            const TileVector& tiles = m_visibleTiles[size_t(z)];
            floor.kept.draw(tiles, floor.draws, flags, [&](KeptFloor::Pass pass, size_t i) {
                drawTilePass(pass, *tiles[i], floor.draws[i], flags);
            });
        } else {
            drawFloorTiles(z, camera, range, flags, true);
        }
    } else {
        floor.kept.clear();
        floor.look = look;
        drawFloorTiles(z, camera, range, flags, replay);
    }

    if (flags & DrawMissiles) {
        // Held: a missile may end its flight, and leave the list, while it is drawn.
        const std::vector<ThingPtr> missiles = g_map.getFloorMissiles(z);
        for (const ThingPtr& missile : missiles)
            missile->draw(transformPositionTo2D(missile->getPosition(), camera), m_scaleFactor, true,
                          m_lightView.get());
    }
}

bool MapView::prepareTileDraw(FloorCache& floor, size_t index, Tile& tile, const Position& camera,
                              const ViewRange& range, bool replay, uint64_t generation, uint32_t flags)
{
    TileDraw& entry = floor.draws[index];
    // The cell is the tile's place around the camera the cache follows.
    entry.dest = Point(entry.cellX * m_tileSize, entry.cellY * m_tileSize);
    entry.place = rangePlaceOf(entry.cellX, entry.cellY, range);
    entry.inRange = isInViewRange(entry.place, tile);
    entry.singleSizedGround = entry.inRange && tile.isSingleSizedGround();
    // A covered tile's light never reaches the picture.
    entry.lightTarget = m_lightView && !entry.covered ? m_lightView.get() : nullptr;
    entry.list = nullptr;
    bool rebuilt = false;
    if (replay && entry.inRange) {
        TileDrawList& list = floor.lists[entry.listSlot];
        if (!list.isCurrent(tile, generation)) {
            list.build(tile, generation);
            floor.bottoms.invalidate();
            rebuilt = true;
        }
        entry.list = &list;
    }
    const bool replaysGround = entry.singleSizedGround && entry.list;
    floor.bottoms.note(index, replaysGround ? entry.list : nullptr);
    if (replaysGround) {
        // What the grounds pass sets on the tile, set while the tile is at hand; none of the floor's
        // grounds and borders reads it.
        tile.setDrawCount(0);
        tile.setDrawElevation(uint8_t(entry.list->getBottomElevation()));
    }
    entry.lightBelow = tile.hasLightBelow();
    setAddsLightBelow(floor, entry, replaysGround && entry.lightTarget && entry.lightBelow);
    entry.role = keptRoleOf(tile, entry, flags);
    entry.stale = false;
    return rebuilt;
}

void MapView::setAddsLightBelow(FloorCache& floor, TileDraw& draw, bool adds)
{
    if (draw.addsLightBelow == adds)
        return;
    draw.addsLightBelow = adds;
    if (adds)
        ++floor.lightBelowTiles;
    else
        --floor.lightBelowTiles;
}

void MapView::drawFloorTiles(int z, const Position& camera, const ViewRange& range, uint32_t flags, bool replay)
{
    FloorCache& floor = m_floors[size_t(z)];
    const TileVector& tiles = m_visibleTiles[size_t(z)];
    floor.bottoms.resize(tiles.size());
    const uint64_t generation = TileDrawList::currentGeneration();
    for (size_t i = 0; i < tiles.size(); ++i) {
        // The tiles and their lists lie apart in memory, and this is their first visit of the frame: asked
        // for a few tiles ahead, they arrive while the tiles before them are looked at.
        if (i + kPrefetchDistance < tiles.size())
            prefetch(tiles[i + kPrefetchDistance].get(), &floor.lists[floor.draws[i + kPrefetchDistance].listSlot]);
        prepareTileDraw(floor, i, *tiles[i], camera, range, replay, generation, flags);
    }
    floor.staleTiles.clear();
    floor.placedFor = range;
    floor.cellsMoved = false;

    // Grounds, then borders, each over the whole floor, so that borders overlap the neighbouring grounds.
    // The light that shines up through a tile is added by the grounds pass tile by tile.
    if (replay && floor.lightBelowTiles == 0) {
        drawFloorBottoms(tiles, floor, flags);
    } else {
        for (const KeptFloor::Pass pass : {KeptFloor::Grounds, KeptFloor::Borders})
            for (size_t i = 0; i < tiles.size(); ++i)
                drawTilePass(pass, *tiles[i], floor.draws[i], flags);
    }
    for (size_t i = 0; i < tiles.size(); ++i)
        drawTilePass(KeptFloor::Rest, *tiles[i], floor.draws[i], flags);
}

void MapView::keepFloorCurrent(int z, const Position& camera, const ViewRange& range, uint32_t flags)
{
    FloorCache& floor = m_floors[size_t(z)];
    const TileVector& tiles = m_visibleTiles[size_t(z)];
    floor.bottoms.resize(tiles.size());
    // After the camera's step, or with another range, a tile that moved past an edge of the range is looked
    // at anew: it may have come into the range or left it.
    if (floor.cellsMoved || !(floor.placedFor == range)) {
        for (uint32_t i = 0; i < tiles.size(); ++i) {
            const TileDraw& draw = floor.draws[i];
            if (rangePlaceOf(draw.cellX, draw.cellY, range) != draw.place)
                markStale(floor, i);
        }
        floor.placedFor = range;
        floor.cellsMoved = false;
    }

    const bool built = floor.kept.isBuilt();
    const bool moved = built && floor.keptCamera != camera;
    bool regather = !built || moved;
    const uint64_t generation = TileDrawList::currentGeneration();
    const auto lookAt = [&](uint32_t i) {
        TileDraw& draw = floor.draws[i];
        const bool rebuilt = prepareTileDraw(floor, i, *tiles[i], camera, range, true, generation, flags);
        if (!built || draw.keptIndex < 0) {
            regather = true;
            return;
        }
        const KeptFloor::TileRole kept = floor.kept.getRole(size_t(draw.keptIndex));
        // A live part draws whatever the tile holds: it stays right whatever the tile became.
        if (kept == KeptFloor::Live)
            return;
        // Its kept frames came from the list as it was.
        if (rebuilt)
            draw.keptIndex = -1;
        regather = regather || rebuilt || kept != draw.role;
    };
    // Creatures may grow or light up, and so change what their tiles draw, without a change of the tiles:
    // the live tiles are looked at every frame. After a step of the camera they are among the stale ones.
    if (built && !moved) {
        for (const uint32_t i : floor.kept.getLiveTiles())
            lookAt(i);
    } else if (!built) {
        for (uint32_t i = 0; i < tiles.size(); ++i) {
            if (floor.draws[i].role == KeptFloor::Live && !floor.draws[i].stale)
                lookAt(i);
        }
    }
    // After a step most of them are looked at for the first time, their things too: the tiles are asked for
    // some tiles ahead, and their things, read from the tiles that have arrived, half as far ahead.
    const std::vector<uint32_t>& stale = floor.staleTiles;
    for (size_t k = 0; k < stale.size(); ++k) {
        if (k + kPrefetchDistance < stale.size()) {
            const uint32_t ahead = stale[k + kPrefetchDistance];
            prefetch(tiles[ahead].get(), &floor.lists[floor.draws[ahead].listSlot]);
        }
        if (k + kPrefetchDistance / 2 < stale.size())
            prefetchThings(*tiles[stale[k + kPrefetchDistance / 2]]);
        if (floor.draws[stale[k]].stale)
            lookAt(stale[k]);
    }
    floor.staleTiles.clear();

    // The grounds pass adds the light that shines up through a tile tile by tile.
    if (floor.lightBelowTiles > 0) {
        floor.kept.clear();
        return;
    }
    if (!regather)
        return;
    const Point shift((floor.keptCamera.x - camera.x) * m_tileSize, (floor.keptCamera.y - camera.y) * m_tileSize);
    floor.kept.build(
        tiles, floor.draws, flags, [&](size_t i) { return floor.draws[i].role; },
        [&](size_t i) { return floor.draws[i].keptIndex; }, built ? shift : Point());
    for (uint32_t i = 0; i < tiles.size(); ++i)
        floor.draws[i].keptIndex = int32_t(i);
    floor.keptCamera = camera;
}

KeptFloor::TileRole MapView::keptRoleOf(Tile& tile, const TileDraw& draw, uint32_t flags) const
{
    // A creature may grow, or light up, and so come into the view range without its tile changing.
    if (!tile.getCreatures().empty() || !tile.getWalkingCreatures().empty())
        return KeptFloor::Live;
    if (!draw.inRange)
        return KeptFloor::Absent;
    const bool drawsItems = (flags & DrawOnBottom) && (flags & DrawItems);
    if (drawsItems && draw.singleSizedGround && draw.list &&
        tiledraw::drawsRestFromListAlone(tile, *draw.list, m_tooltipTexture))
        return KeptFloor::Kept;
    return KeptFloor::Live;
}

void MapView::drawTilePass(KeptFloor::Pass pass, Tile& tile, const TileDraw& draw, uint32_t flags)
{
    const float scale = m_scaleFactor;
    const tiledraw::EffectOpacities& opacities = m_effectSettings.opacity;
    switch (pass) {
    case KeptFloor::Grounds:
        if (draw.singleSizedGround)
            tiledraw::drawGround(tile, draw.dest, scale, flags, draw.lightTarget, draw.list);
        break;
    case KeptFloor::Borders:
        if (draw.singleSizedGround)
            tiledraw::drawGroundBorders(tile, draw.dest, scale, flags, draw.lightTarget, draw.list);
        break;
    case KeptFloor::Rest:
        if (!draw.inRange)
            break;
        if (draw.singleSizedGround && draw.list) {
            tiledraw::drawRest(tile, draw.dest, flags, opacities, m_tooltipTexture, draw.lightTarget, *draw.list);
        } else if (draw.singleSizedGround) {
            tiledraw::drawThings(tile, draw.dest, scale, flags, opacities, m_tooltipTexture, draw.lightTarget,
                                 draw.list);
            tiledraw::drawCreatures(tile, draw.dest, scale, flags, draw.lightTarget);
            tiledraw::drawEffects(tile, draw.dest, scale, flags, opacities, m_tooltipTexture, draw.lightTarget,
                                  draw.list);
        } else {
            // The whole tile here: its grounds passes left it out.
            tiledraw::draw(tile, draw.dest, scale, flags, opacities, m_tooltipTexture, draw.lightTarget, draw.list);
        }
        break;
    default:
        break;
    }
}

void MapView::drawFloorBottoms(const TileVector& tiles, FloorCache& floor, uint32_t flags)
{
    floor.bottoms.update();
    if (flags & DrawGround)
        floor.bottoms.draw(TileDrawList::Grounds, tiles, floor.draws, flags);
    if (flags & DrawGroundBorders)
        floor.bottoms.draw(TileDrawList::Borders, tiles, floor.draws, flags);
}

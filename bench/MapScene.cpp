/*
 * Builds a small game world in memory and plays the server for it, so that a map view has a full
 * picture to draw. The constructor generates a font, item data and sprites, loads them, hooks this
 * object's clock, painter and metrics into globals, describes the first area and places the
 * creatures. The caller then advances the clock, takes steps and draws. A step of the followed
 * creature also describes the squares that come into range and moves the map's centre. A square's
 * contents come from a hash of its position, so that each round meets the same world. The
 * destructor unhooks the globals again.
 */
#include "MapScene.h"

#include "client/draw/OutfitComposites.h"
#include "client/draw/ThingTypeDrawing.h"
#include "client/world/Creature.h"
#include "client/world/Item.h"
#include "client/world/Map.h"
#include "client/world/SpriteManager.h"
#include "client/world/ThingTypeManager.h"
#include "client/world/WorldSeams.h"

#include "framework/core/Clock.h"
#include "framework/core/EventDispatcher.h"
#include "framework/graphics/Batcher.h"
#include "framework/graphics/FontManager.h"
#include "framework/graphics/Painter.h"
#include "framework/platform/Platform.h"
#include "framework/resources/FileStream.h"
#include "framework/resources/ResourceManager.h"
#include "support/DatWriter.h"
#include "support/Files.h"
#include "support/FontWriter.h"
#include "support/SprWriter.h"

#include <fmt/format.h>
#include <memory>
#include <vector>

namespace {

/// The camera's floor and the seven above it.
constexpr int kFloors = 8;
// Floor 7 leaves room for kFloors floors, 7 down to 0; a smaller z here would take describeSquares
// below floor 0.
const Position kStart(1000, 1000, 7);

/// Item ids, as the data file below numbers them.
enum Ids : uint16_t
{
    // The ids follow the order of the dat.item() calls in the constructor, counted from 100: the
    // grounds take 100 to 102, so the border is 103. An item inserted there shifts every id after
    // it.
    Grass = 100, ///< three grounds, laid in patches
    Border = 103,
    Box = 104, ///< three plain items
    Coins = 107,
    Torch = 108,    ///< three phases, and a light
    Fountain = 109, ///< two phases
    Tree = 110,     ///< 2 x 2 squares
    Arch = 111,     ///< kept on top
};

/// The followed creature's round: it ends where it began.
constexpr std::array kRound{
    Qvc::East,  Qvc::East,  Qvc::East,  Qvc::East,  Qvc::East,  Qvc::SouthEast, Qvc::SouthEast, Qvc::South,
    Qvc::South, Qvc::South, Qvc::West,  Qvc::West,  Qvc::West,  Qvc::West,      Qvc::West,      Qvc::West,
    Qvc::West,  Qvc::North, Qvc::North, Qvc::North, Qvc::North, Qvc::North,
};
/// Where the wanderers stay, from the start: inside the round, in view all along it.
constexpr int kBoxLeft = 1, kBoxTop = 1, kBoxRight = 6, kBoxBottom = 4;

// A 32 x 32 RGBA picture, transparent but for an opaque grey rectangle. Both corners are included,
// so (10, 10, 21, 21) paints 12 x 12 pixels; nothing clips the coordinates, which must stay within
// 0 to 31.
std::vector<uint8_t> box(int x1, int y1, int x2, int y2, uint8_t grey)
{
    std::vector<uint8_t> rgba(32 * 32 * 4, 0);
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) {
            uint8_t* p = &rgba[size_t(y * 32 + x) * 4];
            p[0] = p[1] = p[2] = grey;
            p[3] = 255;
        }
    return rgba;
}

/// A number from a square's coordinates: the same square is described alike every time.
uint32_t squareHash(int x, int y, int z)
{
    // Unsigned products wrap, where an int would overflow: 1000 * 73856093 is already out of its
    // range.
    uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u ^ uint32_t(z) * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}

} // namespace

MapScene::MapScene()
{
    // The clock reads m_now instead of real time, so that animations and steps advance by whole
    // frames however long a draw takes. The lambda holds `this`, which is why the destructor must
    // replace the clock.
    g_clock = Clock([this] { return m_now; });
    g_resources.init(g_platform.getProgramFile(), "velmora");
    g_resources.addSearchPath(m_temp.path().string());
    const std::vector<uint8_t> sheet = FontWriter::glyphSheetPng();
    writeFile(m_temp.path() / "fonts" / "sheet.png", std::string(sheet.begin(), sheet.end()));
    writeFile(m_temp.path() / "fonts" / "names.qvfont", FontWriter::description("verdana-11px-rounded", "sheet"));
    g_fonts.importFont("/fonts/names");

    g_things.init();
    DatWriter dat;
    for (uint32_t ground = 1; ground <= 3; ++ground)
        dat.item().value(ThingAttrGround, 150).group({.sprites = {ground}});
    dat.item().flag(ThingAttrGroundBorder).group({.sprites = {4}});
    for (uint32_t plain = 5; plain <= 7; ++plain)
        dat.item().group({.sprites = {plain}});
    // Stackables have a 4 x 2 pattern, so the group needs eight sprites; three pictures are
    // repeated to fill it.
    dat.item().flag(ThingAttrStackable).group({.patternX = 4, .patternY = 2, .sprites = {8, 9, 10, 8, 9, 10, 8, 9}});
    dat.item().light(3, 206).group({.phases = 3, .sprites = {11, 12, 13}});
    dat.item().group({.phases = 2, .sprites = {14, 15}});
    dat.item().group({.width = 2, .height = 2, .sprites = {16, 17, 18, 19}});
    dat.item().flag(ThingAttrOnTop).group({.sprites = {20}});
    dat.creature().group({.patternX = 4, .sprites = {21, 21, 21, 21}});
    SprWriter spr;
    // Sprites are numbered from 1 in the order they are added, and the groups above refer to them
    // by that number: the torch's 11, 12 and 13 are the eleventh to thirteenth pictures here.
    spr.picture(box(0, 0, 31, 31, 90));    // 1
    spr.picture(box(0, 0, 31, 31, 110));   // 2
    spr.picture(box(0, 0, 31, 31, 70));    // 3
    spr.picture(box(0, 26, 31, 31, 160));  // 4
    spr.picture(box(10, 10, 21, 21, 220)); // 5
    spr.picture(box(2, 14, 29, 24, 200));  // 6
    spr.picture(box(12, 2, 19, 29, 180));  // 7
    spr.picture(box(12, 20, 18, 26, 240)); // 8
    spr.picture(box(10, 18, 20, 27, 235)); // 9
    spr.picture(box(8, 16, 22, 28, 230));  // 10
    spr.picture(box(14, 8, 17, 28, 255));  // 11
    spr.picture(box(13, 6, 18, 28, 250));  // 12
    spr.picture(box(14, 4, 17, 28, 245));  // 13
    spr.picture(box(6, 6, 25, 25, 140));   // 14
    spr.picture(box(8, 8, 23, 23, 150));   // 15
    spr.picture(box(0, 0, 31, 31, 40));    // 16
    spr.picture(box(0, 4, 27, 31, 45));    // 17
    spr.picture(box(4, 0, 31, 27, 50));    // 18
    spr.picture(box(4, 4, 27, 27, 55));    // 19
    spr.picture(box(0, 0, 31, 5, 130));    // 20
    spr.picture(box(4, 2, 27, 31, 250));   // 21
    g_things.loadDat(std::make_shared<FileStream>("bench.dat", dat.plain()), "bench.dat");
    g_sprites.loadSpr(std::make_shared<FileStream>("bench.spr", spr.bytes()), "bench.spr");
    // These globals keep pointers to members of this object, so the destructor has to clear them.
    world::setPainter(&m_painter);
    world::setTextMetrics(&m_metrics);
    thingdraw::setLightSink(&m_painter);

    g_map.init();
    g_map.setLight({40, 215});
    m_view = std::make_shared<MapView>();
    g_map.setMapView(m_view);
    // The centre comes before describeArea, which lays its squares around it.
    g_map.setCentralPosition(kStart);
    describeArea();

    // The followed creature, four wanderers inside the round, and fifteen that stand in rows around it.
    const auto place = [](int index, const Position& position) {
        // Index 0 is the followed creature, 1 to 4 the wanderers, 5 to 19 those standing. Ids
        // start at 1, and health runs from 40 to 40 + 19 * 3 = 97 percent, so the bars differ.
        auto creature = std::make_shared<Creature>();
        creature->setId(uint32_t(index + 1));
        Outfit outfit;
        outfit.setId(1);
        creature->setOutfit(outfit);
        creature->setName(fmt::format("Creature {:02}", index));
        creature->setHealthPercent(uint8_t(40 + index * 3));
        creature->setLight({4, 215});
        creature->setSpeed(0);
        g_map.addCreature(creature);
        g_map.addThing(creature, position);
        return creature;
    };
    m_followed = place(0, kStart);
    m_followed->setSpeed(20);
    // The wanderers start at offsets (2, 1), (5, 1), (2, 4) and (5, 4), inside the box that
    // stepWanderer keeps them to.
    for (int i = 0; i < kWanderers; ++i)
        m_wanderers[size_t(i)] = place(1 + i, kStart.translated(i % 2 == 0 ? 2 : 5, i < 2 ? 1 : 4));
    for (int i = 0; i < 15; ++i) {
        // The rows lie at y offsets -2, -1 and 7, clear of the round, which stays between 0 and 5.
        const int row = i / 5, column = i % 5;
        const Point offset = row == 0   ? Point(-2 + column * 2, -2)
                             : row == 1 ? Point(-3 + column * 2, -1)
                                        : Point(-1 + column * 2, 7);
        place(1 + kWanderers + i, kStart.translated(offset.x, offset.y));
    }

    m_view->followCreature(m_followed);
    m_view->setDrawHigherFloors(true);
    // 7 - 8 + 1 = 0: the topmost described floor.
    m_view->lockVisibleFloor(kStart.z - kFloors + 1);
    m_view->setDrawLights(true);
}

MapScene::~MapScene()
{
    // The view is detached and the references held here are dropped before the map itself is
    // terminated.
    g_map.setMapView(nullptr);
    m_view.reset();
    m_followed.reset();
    m_wanderers = {};
    g_map.terminate();
    // The creatures' disappearance runs a round later and holds them until it does.
    g_dispatcher.poll();
    world::setPainter(nullptr);
    world::setTextMetrics(nullptr);
    thingdraw::setLightSink(nullptr);
    g_outfitComposites.clear();
    g_things.terminate();
    g_sprites.unload();
    g_fonts.terminate();
    g_resources.terminate();
    // The old clock's function reads m_now, which dies with this object.
    g_clock = Clock();
}

void MapScene::describeArea()
{
    const Position centre = g_map.getCentralPosition();
    const AwareRange& range = g_map.getAwareRange();
    describeSquares(centre.x - range.left, centre.y - range.top, range.left + range.right + 1,
                    range.top + range.bottom + 1);
}

// Works from the centre before the move, so the new row or column lies one square past the old
// range; the centre moves last. Only the four straight directions are valid: any other would fall
// into the west case.
void MapScene::describeSlice(Qvc::Direction direction)
{
    const Position centre = g_map.getCentralPosition();
    const AwareRange& range = g_map.getAwareRange();
    const int width = range.left + range.right + 1, height = range.top + range.bottom + 1;
    switch (direction) {
    case Qvc::North:
        describeSquares(centre.x - range.left, centre.y - 1 - range.top, width, 1);
        break;
    case Qvc::East:
        describeSquares(centre.x + 1 + range.right, centre.y - range.top, 1, height);
        break;
    case Qvc::South:
        describeSquares(centre.x - range.left, centre.y + 1 + range.bottom, width, 1);
        break;
    default:
        describeSquares(centre.x - 1 - range.left, centre.y - range.top, 1, height);
        break;
    }
    g_map.setCentralPosition(centre.translatedToDirection(direction));
}

void MapScene::describeSquares(int x, int y, int width, int height)
{
    for (int z = kStart.z; z > kStart.z - kFloors; --z) {
        // Higher floors are shifted to line up in the view's perspective: floor 7 by nothing,
        // floor 0 by seven squares both ways.
        const int offset = kStart.z - z;
        for (int nx = 0; nx < width; ++nx)
            for (int ny = 0; ny < height; ++ny)
                describeSquare(Position(x + nx + offset, y + ny + offset, int16_t(z)));
    }
}

void MapScene::describeSquare(const Position& position)
{
    // A square's things arrive in one go: the map tells its view once.
    g_map.highlightTile(position);
    // The square is emptied first, so that describing it again on a later round does not pile up
    // things.
    g_map.cleanTile(position);
    const uint32_t h = squareHash(position.x, position.y, position.z);
    // Integer division gives 3 x 3 squares one hash and so one ground: x from 999 to 1001 all give
    // 333.
    const uint32_t patch = squareHash(position.x / 3, position.y / 3, position.z);
    g_map.addThing(Item::create(Grass + int(patch % 3)), position);
    if (h % 10 < 3)
        g_map.addThing(Item::create(Border), position);
    // One roll out of 100 picks at most one item: below 50 a plain one, 50 to 57 coins, 58 to 60 a
    // torch, and from 68 on nothing.
    const uint32_t kind = (h >> 8) % 100;
    ItemPtr item;
    if (kind < 50) {
        item = Item::create(Box + int(kind % 3));
    } else if (kind < 58) {
        item = Item::create(Coins);
        item->setCount(1 + int((h >> 16) % 60));
    } else if (kind < 61) {
        item = Item::create(Torch);
    } else if (kind < 63) {
        item = Item::create(Fountain);
    } else if (kind < 65) {
        item = Item::create(Tree);
    } else if (kind < 68) {
        item = Item::create(Arch);
    }
    if (item)
        g_map.addThing(item, position);
    if ((h >> 24) % 100 < 15)
        g_map.addThing(Item::create(Box + int((h >> 28) % 3)), position);
    g_map.clearHighlightedTile();
}

void MapScene::move(const CreaturePtr& creature, const Position& to)
{
    g_map.removeThing(creature);
    creature->allowAppearWalk();
    g_map.addThing(creature, to);
}

void MapScene::advance()
{
    // Microseconds: 1'000'000 / 60 gives 16'666. The clock is updated before the poll, so that
    // events due by the new time run in this frame.
    m_now += 1'000'000 / kFramesPerSecond;
    g_clock.update();
    g_dispatcher.poll();
}

void MapScene::draw()
{
    g_batcher.enable();
    m_view->drawToScreen(kDest);
    // Quads still waiting in the batcher are drawn before it is disabled. MapFrameBench stops
    // capturing as soon as draw returns, so they must go out here.
    Painter::flushBatch();
    g_batcher.disable();
}

int MapScene::roundSteps()
{
    return int(kRound.size());
}

void MapScene::stepFollowed()
{
    const Qvc::Direction direction = kRound[m_nextStep];
    // Wraps from 21 to 0. Nothing here waits for the last step to end; the caller checks
    // isFollowedWalking first if it needs that.
    m_nextStep = (m_nextStep + 1) % kRound.size();
    move(m_followed, m_followed->getPosition().translatedToDirection(direction));
    // A diagonal step moves the map's centre one way, then the other.
    const Position delta = Position(0, 0, 0).translatedToDirection(direction);
    // For a south-east step the delta is (1, 1): the east column is described and the centre
    // moved, then the south row is taken from that new centre, so it covers the new corner too.
    if (delta.x != 0)
        describeSlice(delta.x > 0 ? Qvc::East : Qvc::West);
    if (delta.y != 0)
        describeSlice(delta.y > 0 ? Qvc::South : Qvc::North);
}

bool MapScene::isFollowedWalking() const
{
    return m_followed->isWalking();
}

void MapScene::stepWanderer(int index)
{
    const CreaturePtr& wanderer = m_wanderers[size_t(index)];
    const Position from = wanderer->getPosition();
    // A linear congruential generator with a fixed seed, so runs repeat. The direction is taken
    // from bit 16 up, as the low bits of such a generator have short periods.
    m_random = m_random * 1103515245u + 12345u;
    const int first = int((m_random >> 16) % 8);
    // Tries all eight directions, starting at the random one: 6, 7, 0 and so on to 5. From inside
    // the 6 x 4 box one of them always stays inside.
    for (int i = 0; i < 8; ++i) {
        const Position to = from.translatedToDirection(Qvc::Direction((first + i) % 8));
        const int x = to.x - kStart.x, y = to.y - kStart.y;
        if (x >= kBoxLeft && x <= kBoxRight && y >= kBoxTop && y <= kBoxBottom) {
            move(wanderer, to);
            return;
        }
    }
}

bool MapScene::isWandererWalking(int index) const
{
    return m_wanderers[size_t(index)]->isWalking();
}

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

constexpr int kFloors = 8;
constexpr int kCreatures = 20;
const Position kCamera(1000, 1000, 7);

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

} // namespace

MapScene::MapScene()
{
    g_clock = Clock([this] { return m_now; });
    g_resources.init(g_platform.getProgramFile(), "velmora");
    g_resources.addSearchPath(m_temp.path().string());
    const std::vector<uint8_t> sheet = FontWriter::glyphSheetPng();
    writeFile(m_temp.path() / "fonts" / "sheet.png", std::string(sheet.begin(), sheet.end()));
    writeFile(m_temp.path() / "fonts" / "names.qvfont", FontWriter::description("verdana-11px-rounded", "sheet"));
    g_fonts.importFont("/fonts/names");

    g_things.init();
    DatWriter dat;
    dat.item().value(ThingAttrGround, 150).group({.sprites = {1}}); // 100
    dat.item().flag(ThingAttrGroundBorder).group({.sprites = {2}}); // 101
    dat.item().group({.sprites = {3}});                             // 102
    dat.creature().group({.patternX = 4, .sprites = {4, 4, 4, 4}});
    SprWriter spr;
    spr.picture(box(0, 0, 31, 31, 90));
    spr.picture(box(0, 26, 31, 31, 160));
    spr.picture(box(10, 10, 21, 21, 220));
    spr.picture(box(4, 2, 27, 31, 250));
    g_things.loadDat(std::make_shared<FileStream>("bench.dat", dat.plain()), "bench.dat");
    g_sprites.loadSpr(std::make_shared<FileStream>("bench.spr", spr.bytes()), "bench.spr");
    world::setPainter(&m_painter);
    world::setTextMetrics(&m_metrics);
    thingdraw::setLightSink(&m_painter);

    g_map.init();
    g_map.setLight({40, 215});
    m_view = std::make_shared<MapView>();
    g_map.setMapView(m_view);
    fillMap();
    m_view->setCameraPosition(kCamera);
    m_view->setDrawHigherFloors(true);
    m_view->lockVisibleFloor(kCamera.z - kFloors + 1);
    m_view->setDrawLights(true);
}

MapScene::~MapScene()
{
    g_map.setMapView(nullptr);
    m_view.reset();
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
    g_clock = Clock();
}

/// Every square the view draws on the camera's floor and the seven above it, seen from the camera: a
/// ground, a border and an item; 20 creatures around the camera.
void MapScene::fillMap()
{
    const Size draw = m_view->getDrawDimension();
    const Point centre = m_view->getVirtualCenterOffset();
    for (int z = kCamera.z; z > kCamera.z - kFloors; --z) {
        const int shift = kCamera.z - z;
        for (int x = 0; x < draw.width(); ++x)
            for (int y = 0; y <= draw.height(); ++y) {
                const Position position(kCamera.x + x - centre.x + shift, kCamera.y + y - centre.y + shift, int16_t(z));
                for (const uint16_t id : {100, 101, 102})
                    g_map.addThing(Item::create(id), position);
            }
    }
    for (int i = 0; i < kCreatures; ++i) {
        auto creature = std::make_shared<Creature>();
        creature->setId(uint32_t(i + 1));
        Outfit outfit;
        outfit.setId(1);
        creature->setOutfit(outfit);
        creature->setName(fmt::format("Creature {:02}", i));
        creature->setHealthPercent(uint8_t(40 + i * 3));
        creature->setLight({4, 215});
        g_map.addCreature(creature);
        g_map.addThing(creature, kCamera.translated(i % 5 - 2, i / 5 - 2));
    }
}

void MapScene::frame()
{
    m_now += 16'000;
    g_clock.update();
    g_batcher.enable();
    m_view->drawToScreen(kDest);
    Painter::flushBatch();
    g_batcher.disable();
}

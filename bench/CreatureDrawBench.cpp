// Drawing 100 creatures with their health bars and names, beside its floor in the same run (project
// and floor in turn within every iteration, see PairedTiming.h): the same outfit quads, bar quads and
// name glyphs handed straight to the batcher. Each creature wears a colour-masked look with an addon,
// drawn from the outfit atlas; the batcher's draw call is stubbed, so that only the CPU work counts.

#include "client/draw/CreatureDrawing.h"
#include "client/draw/CreatureInformation.h"
#include "client/draw/OutfitComposites.h"
#include "client/world/Creature.h"
#include "client/world/SpriteManager.h"
#include "client/world/ThingTypeManager.h"

#include "framework/core/const.h"
#include "framework/graphics/Batcher.h"
#include "framework/graphics/BitmapFont.h"
#include "framework/graphics/CoordsBuffer.h"
#include "framework/graphics/FontManager.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Painter.h"
#include "framework/graphics/gl/GlFunctions.h"
#include "framework/platform/Platform.h"
#include "framework/resources/FileStream.h"
#include "framework/resources/ResourceManager.h"
#include "support/DatWriter.h"
#include "support/Files.h"
#include "support/FontWriter.h"
#include "support/OffscreenGl.h"
#include "support/SprWriter.h"
#include "support/TempDir.h"

#include "PairedTiming.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <deque>
#include <fmt/format.h>
#include <memory>
#include <vector>

namespace {

// destOf lays these out ten to a row, so the last cell starts at (688, 544) and its 32-pixel
// sprite still fits the 800 by 600 view.
constexpr int kCreatures = 100;
constexpr const char* kFont = "verdana-11px-rounded";
const Rect kView(0, 0, 800, 600);

void noDraw(GLenum, GLsizei, GLenum, const void*) {}

// Paints an opaque box on a transparent 32 by 32 RGBA sprite. Both corners are inclusive and must
// lie within 0 to 31, as nothing clips them. Pixel (2, 4) starts at byte (4 * 32 + 2) * 4 = 520.
std::vector<uint8_t> box(int x1, int y1, int x2, int y2, const uint8_t (&rgb)[3])
{
    std::vector<uint8_t> rgba(32 * 32 * 4, 0);
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) {
            uint8_t* p = &rgba[size_t(y * 32 + x) * 4];
            std::memcpy(p, rgb, 3);
            p[3] = 255;
        }
    return rgba;
}

/// What the floor pushes for one creature: its outfit quad, bar quads and name glyphs.
struct Pushed
{
    Rect cell;
    const AtlasRegion* outfit = nullptr;
    Rect bar;
    Rect fill;
    uint32_t fillColor = 0;
    CoordsBuffer name;
};

/// A started device with the batcher's draw call stubbed, the names' font, and 100 creatures in ten
/// outfits, each drawn once so that their composites and texts are made.
struct Scene
{
    Scene() : gl(800, 600)
    {
        g_graphics.resize({800, 600});
        g_graphics.init();
        g_graphics.resize({800, 600});
        g_gl.glDrawElements = &noDraw;
        g_resources.init(g_platform.getProgramFile(), "velmora");
        // The temporary directory has to join the search path before the import, or /fonts/names
        // would not lead to the names.qvfont written below.
        g_resources.addSearchPath(temp.path().string());
        const std::vector<uint8_t> sheet = FontWriter::glyphSheetPng();
        writeFile(temp.path() / "fonts" / "sheet.png", std::string(sheet.begin(), sheet.end()));
        writeFile(temp.path() / "fonts" / "names.qvfont", FontWriter::description(kFont, "sheet"));
        g_fonts.importFont("/fonts/names");
        font = g_fonts.getFont(kFont);

        g_things.init();
        DatWriter dat;
        // Four columns, each its layer and mask, then an addon row and its mask.
        dat.creature().group({.layers = 2,
                              .patternX = 4,
                              .patternY = 2,
                              .sprites = {1, 2, 1, 2, 1, 2, 1, 2, 3, 4, 3, 4, 3, 4, 3, 4}});
        // The pictures take the ids 1 to 4 in this order: the look, its mask, the addon, its mask.
        // A mask has the same box as the picture it colours, and the addon overlaps the look in
        // rows 4 to 7.
        SprWriter spr;
        spr.picture(box(2, 4, 29, 31, {200, 200, 200}));
        spr.picture(box(2, 4, 29, 31, {255, 0, 0}));
        spr.picture(box(8, 0, 23, 7, {255, 255, 255}));
        spr.picture(box(8, 0, 23, 7, {0, 255, 0}));
        g_things.loadDat(std::make_shared<FileStream>("bench.dat", dat.plain()), "bench.dat");
        g_sprites.loadSpr(std::make_shared<FileStream>("bench.spr", spr.bytes()), "bench.spr");

        for (int i = 0; i < kCreatures; ++i) {
            auto creature = std::make_shared<Creature>();
            Outfit outfit;
            outfit.setId(1);
            outfit.setAddons(1);
            // Only the body colour varies between the outfits, so creatures 3, 13, 23 and so on
            // share one composite.
            outfit.setBody(i % 10);
            creature->setOutfit(outfit);
            creature->setName(fmt::format("Creature {:02}", i));
            // Runs from 40 to 99 and starts again: creature 59 has 99 and creature 60 has 40.
            creature->setHealthPercent(uint8_t(40 + i % 60));
            creatures.push_back(creature);
        }
        project();
        for (int i = 0; i < kCreatures; ++i)
            prepareFloor(pushed.emplace_back(), *creatures[size_t(i)], i);
    }

    ~Scene()
    {
        // What was obtained from the managers goes first, then the managers. The members gl and
        // temp are destroyed only after this body, so the context still exists during the
        // teardown.
        pushed.clear();
        creatures.clear();
        font.reset();
        g_outfitComposites.clear();
        g_things.terminate();
        g_sprites.unload();
        g_fonts.terminate();
        g_graphics.terminate();
        g_resources.terminate();
    }

    // Creature 37 is in column 7 of row 3 and lands at (40 + 7 * 72, 40 + 3 * 56) = (544, 208).
    static Point destOf(int i) { return {40 + (i % 10) * 72, 40 + (i / 10) * 56}; }
    // The middle of the 32-pixel cell, 8 pixels above its top: (560, 200) for creature 37.
    static Point informationOf(int i) { return destOf(i) + Point(16, -8); }

    void project()
    {
        g_batcher.enable();
        for (int i = 0; i < kCreatures; ++i) {
            Creature& creature = *creatures[size_t(i)];
            creaturedraw::draw(creature, destOf(i), 1.0f, true, nullptr);
            creaturedraw::drawInformation(creature, informationOf(i), kView, false, DrawBars | DrawNames);
        }
        benchmark::DoNotOptimize(g_batcher.getVertices());
        g_batcher.disable();
    }

    // Works out in advance what the floor pushes, so that floor() does no lookup, text layout or
    // health colour work. The positions and sizes repeat by hand what creaturedraw produces and
    // have to change along with it, or the two sides stop matching.
    void prepareFloor(Pushed& one, const Creature& creature, int i) const
    {
        const Outfit& outfit = creature.getOutfit();
        one.outfit = g_outfitComposites.getOutfitComposite(
            g_things.getThingType(1, ThingCategoryCreature).get(), FrameGroupIdle, Qvc::South, 1, 0, 0,
            {outfit.getHeadColor(), outfit.getBodyColor(), outfit.getLegsColor(), outfit.getFeetColor()});
        one.cell = Rect(destOf(i), Size(32, 32));
        const Point point = informationOf(i);
        // 27 pixels centred on the point: for x = 560 the bar covers 547 to 573. The fill starts
        // one pixel inside it and is 2 high, which leaves a black edge.
        one.bar = Rect(point.x - 13, point.y, 27, 4);
        one.fill = Rect(one.bar.left() + 1, one.bar.top() + 1, creature.getHealthFillWidth(), 2);
        one.fillColor = Batcher::packColor(creature.getHealthColor(), 1.0f);
        const Size size = font->calculateTextRectSize(creature.getName());
        // The cast drops the half pixel of an odd width: a name 61 wide at x = 560 starts at
        // int(529.5) = 529.
        font->fillTextCoords(one.name, creature.getName(),
                             Rect(int(point.x - size.width() * 0.5), point.y - 12, size.width(), size.height()),
                             Fw::AlignCenter);
    }

    void floor()
    {
        g_batcher.enable();
        const uint32_t white = Batcher::packColor(Color::white, 1.0f);
        const uint32_t black = Batcher::packColor(Color::black, 1.0f);
        // Goes creature by creature, as project() does, and not all outfits first and then all
        // names, so that the batcher meets the textures in a like alternation.
        for (Pushed& one : pushed) {
            g_batcher.addTexturedRect(one.cell, one.outfit->rect, one.outfit->texture, white);
            g_batcher.addFilledRect(one.bar, black);
            g_batcher.addFilledRect(one.fill, one.fillColor);
            g_batcher.addTextureCoords(one.name, font->getTexture(), one.fillColor, false, Point());
        }
        benchmark::DoNotOptimize(g_batcher.getVertices());
        g_batcher.disable();
    }

    // Declared first, so that the context is made before the other members and destroyed after
    // them.
    OffscreenGl gl;
    TempDir temp;
    BitmapFontPtr font;
    std::vector<CreaturePtr> creatures;
    std::deque<Pushed> pushed;
};

Scene& scene()
{
    // Built on the first call and then kept, since the library may call a benchmark function
    // several times while it settles the iteration count.
    static Scene instance;
    return instance;
}

void BM_PairedCreatures(benchmark::State& state)
{
    Scene& s = scene();
    double project = 0, floor = 0;
    int projectQuads = 0, floorQuads = 0;
    for (auto _ : state) {
        // getQuads() is a running total, so each side's share is a difference: with 5000 before,
        // 6200 after the project and 7400 after the floor, both come to 1200. The readings stay
        // outside timed(), and each round overwrites the last.
        const int before = g_graphics.getQuads();
        project += timed([&] { s.project(); });
        projectQuads = g_graphics.getQuads() - before;
        floor += timed([&] { s.floor(); });
        floorQuads = g_graphics.getQuads() - before - projectQuads;
    }
    const double count = double(state.iterations()) * kCreatures;
    state.counters["draw_ns_per_creature"] = project / count;
    state.counters["batcher_ns_per_creature"] = floor / count;
    state.counters["ratio"] = project / floor;
    // Both push the same quads: an outfit, a bar, its fill and the name's glyphs per creature.
    state.counters["quads_drawn"] = projectQuads;
    // If this differs from quads_drawn, the two sides did unequal work and the ratio means little.
    state.counters["quads_pushed"] = floorQuads;
}
BENCHMARK(BM_PairedCreatures)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

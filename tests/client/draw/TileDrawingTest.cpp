/*
 * Checks how one map tile is drawn: how far its things are lifted, in what order its passes run,
 * and where footprints, tooltip markers, texts and widgets land. The fixture writes a small set of
 * things and sprites, tests build tiles on the global map from them, and then call the tiledraw
 * functions directly with a screen point. Results are checked in two ways: by reading pixels back
 * from the offscreen device, or by swapping in a recording painter and comparing its log. That
 * painter is a global pointer to a local object, so the fixture's own painter has to be put back
 * before a test ends.
 */
#include "WorldDrawFixture.h"

#include "client/draw/TileDrawing.h"
#include "client/views/ShaderManager.h"
#include "client/world/Effect.h"
#include "client/world/Item.h"
#include "client/world/StaticText.h"
#include "client/world/Tile.h"

#include "framework/graphics/Painter.h"
#include "framework/ui/UIManager.h"
#include "framework/ui/UIWidget.h"

#include <sstream>

namespace {

using namespace drawtest;

// Has to match the black that SetUp clears to, since tests read this colour as "nothing was drawn
// here".
constexpr OffscreenGl::Pixel kBackground = {0, 0, 0, 255};
constexpr Rgb kGround = {60, 60, 60};
constexpr Rgb kBorder = {200, 0, 200};
constexpr Rgb kBottom = {0, 200, 200};
// Indexed by the distance from FirstCommon: item 103 is red, 104 green and 105 blue.
constexpr Rgb kItems[3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
constexpr Rgb kWalker = {255, 255, 0};

// The second value is the one used for effects from EffectSourceOthers; the pass order test sets
// it to 0.5 to show that.
const tiledraw::EffectOpacities kOpaque = {1.0f, 1.0f, 1.0f, 1.0f};

// The ids follow the order of the dat.item() calls in SetUp, so an item inserted there shifts
// those after it. The enum is unscoped so that sums such as FirstCommon + 1 can stand in the
// uint16_t lists given to put().
enum Ids : uint16_t
{
    RaisedGround = 100, ///< elevation 8
    Border = 101,
    Bottom = 102,      ///< elevation 8
    FirstCommon = 103, ///< 103 to 105: elevation 10 each
    FlatGround = 106,
    TopItem = 107,
    Corpse = 108, ///< lying corpse of 2 x 2 squares
};

/// Writes down, in order, what the passes hand to the world painter.
class PassRecorder : public WorldPainter
{
public:
    void drawThingType(const ThingType& type, const ThingDraw& draw) override
    {
        // The category has to be part of the entry because ids are counted per category; anything
        // that is not an effect is written as an item.
        record((type.getCategory() == ThingCategoryEffect ? "effect " : "item ") + std::to_string(type.getId()),
               draw.dest);
    }
    void drawCreature(Creature& creature, const Point& dest, float, bool, LightView*) override
    {
        // Only the name and the place are kept, so creatures in one test need different names to
        // be told apart in the log.
        record(creature.getName(), dest);
    }
    // A fixed answer of one 32 pixel square for every type, the 2 x 2 corpse included, because no
    // picture is measured here.
    int getExactSize(const ThingType&, int, int, int, int, int, FrameGroupType) override { return 32; }
    void setOpacity(float opacity) override
    {
        // The stream writes 0.5 and 1 in short form, where std::to_string would give 0.500000 and
        // the expected logs would not match.
        std::ostringstream out;
        out << "opacity " << opacity;
        log.push_back(out.str());
    }
    void drawBoundingRect(const Rect&, int, const Color&) override {}
    void drawText(const std::string& text, const std::string&, const Rect& rect, const Color&) override
    {
        // Texts are kept apart from the log, with their whole rectangle, because the text test
        // compares sizes as well as places.
        texts.emplace_back(text, rect);
    }

    std::vector<std::string> log;
    std::vector<std::pair<std::string, Rect>> texts;

private:
    void record(const std::string& what, const Point& at)
    {
        log.push_back(what + " " + std::to_string(at.x) + "," + std::to_string(at.y));
    }
};

class TileDrawingTest : public WorldDrawFixture
{
protected:
    void SetUp() override
    {
        // The base goes first: it starts the device, the resources and the map that the rest of
        // this method needs.
        WorldDrawFixture::SetUp();
        DatWriter dat;
        // Items take their ids from 100 upwards in the order written, and the numbers in sprites
        // count the pictures below from 1. Changing either order changes what the Ids enum and the
        // colour checks mean.
        dat.item().value(ThingAttrGround, 150).value(ThingAttrElevation, 8).group({.sprites = {1}});
        dat.item().flag(ThingAttrGroundBorder).group({.sprites = {2}});
        dat.item().flag(ThingAttrOnBottom).value(ThingAttrElevation, 8).group({.sprites = {3}});
        for (uint32_t sprite : {4u, 5u, 6u})
            dat.item().value(ThingAttrElevation, 10).group({.sprites = {sprite}});
        dat.item().value(ThingAttrGround, 150).group({.sprites = {1}});
        dat.item().flag(ThingAttrOnTop).group({.sprites = {8}});
        dat.item().flag(ThingAttrLyingCorpse).group({.width = 2, .height = 2, .sprites = {9, 9, 9, 9}});
        dat.creature().group({.patternX = 4, .sprites = {7, 7, 7, 7}});
        dat.effect().group({.phases = 2, .sprites = {10, 10}});
        SprWriter spr;
        spr.picture(spritePicture({{0, 0, 31, 31, kGround}}));         // 1
        // The border, the bottom item and the common items are small boxes in different columns of
        // the lowest four rows. Lifted by their different amounts they still do not overlap, so
        // one pixel is enough to identify each of them.
        spr.picture(spritePicture({{0, 28, 3, 31, kBorder}}));         // 2
        spr.picture(spritePicture({{4, 28, 7, 31, kBottom}}));         // 3
        spr.picture(spritePicture({{8, 28, 11, 31, kItems[0]}}));      // 4
        spr.picture(spritePicture({{16, 28, 19, 31, kItems[1]}}));     // 5
        spr.picture(spritePicture({{24, 28, 27, 31, kItems[2]}}));     // 6
        spr.picture(spritePicture({{12, 12, 19, 19, kWalker}}));       // 7
        spr.picture(spritePicture({{28, 0, 31, 3, {255, 255, 255}}})); // 8
        spr.picture(spritePicture({{0, 0, 31, 31, {100, 50, 0}}}));    // 9
        spr.picture(spritePicture({{0, 0, 3, 3, {255, 128, 0}}}));     // 10
        load(dat, spr);
        g_painter->clear(Color::black);
    }

    // Adds the items one after another, so the order of the list decides how common items pile up.
    // It can be called again for the same position to add to a tile that already exists.
    static TilePtr put(const Position& position, std::initializer_list<uint16_t> items)
    {
        for (const uint16_t id : items)
            g_map.addThing(Item::create(id), position);
        return g_map.getTile(position);
    }

    static CreaturePtr creature(const std::string& name, const Position& position)
    {
        // Look type 1 is the single creature that SetUp writes, drawn with sprite 7.
        const CreaturePtr made = creatureOf(1);
        made->setName(name);
        g_map.addThing(made, position);
        return made;
    }

    /// A creature half-way through a step East from `from`.
    CreaturePtr walker(const Position& from)
    {
        // The creature is placed on the square it steps to and then told that it walked there, so
        // its offset points back to `from`. After half the step that is half of 32 pixels, or -16
        // in x.
        const CreaturePtr made = creature("walker", from.translated(1, 0));
        made->setSpeed(0);
        made->walk(from, from.translated(1, 0));
        advance(made->getStepDuration() / 2);
        return made;
    }

    OffscreenGl::Pixel at(const Point& point)
    {
        // Finishes the drawing so far before reading, so that the pixel shows what the test has
        // just drawn.
        gl().finish();
        return pixel(point.x, point.y);
    }
};

TEST_F(TileDrawingTest, ThingsAreLiftedByWhatLiesBelowThemUpToTwentyFourPixels)
{
    const Position position(100, 100, 7);
    // Common items are stacked newest first: the first one put lies lowest.
    const TilePtr tile = put(position, {RaisedGround, Border, Bottom, FirstCommon, FirstCommon + 1, FirstCommon + 2});
    const Point dest(200, 200);
    tiledraw::draw(*tile, dest, 1.0f, DrawAll, kOpaque, nullptr, nullptr);

    // The full pile would be 8 + 8 + 10 + 10 + 10 = 46, which is cut to 24.
    EXPECT_EQ(tile->getDrawElevation(), 24);
    // Offsets are the sprite's box less the lift, in both x and y. The second common item has its
    // box at x 16 to 19 and y 28 to 31, so a lift of 24 puts it at -8 to -5 and 4 to 7, which
    // holds (-6, 5). A lift of 26 would end at x -7 and miss the probe.
    const struct
    {
        Point offset;
        Rgb color;
        const char* what;
    } cases[] = {
        {{20, 28}, kGround, "the ground, not lifted"}, {{-6, 21}, kBorder, "the border, by the ground's 8"},
        {{-2, 21}, kBottom, "the bottom item, by 8"},  {{-6, 13}, kItems[0], "the lowest common item, by 16"},
        {{-6, 5}, kItems[1], "the next, by 24 of 26"}, {{2, 5}, kItems[2], "the top one, by 24"},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(near(at(dest + c.offset), opaque(c.color))) << c.what;

    // Half the scale lifts half as far.
    const TilePtr flat = put(position.translated(0, 2), {FlatGround, Bottom, FirstCommon});
    tiledraw::draw(*flat, Point(400, 200), 0.5f, DrawAll, kOpaque, nullptr, nullptr);
    // The item's box starts at (8, 28), which is (4, 14) at half the scale, and the bottom item's
    // 8 lifts it by 4. The pixel read is (400, 210).
    EXPECT_TRUE(near(at(Point(400 + 4 - 4, 200 + 14 - 4)), opaque(kItems[0])));
}

TEST_F(TileDrawingTest, AWalkingCreatureIsDrawnOnceWhereItReallyIs)
{
    const Position from(100, 100, 7);
    const TilePtr fromTile = put(from, {FlatGround});
    const TilePtr toTile = put(from.translated(1, 0), {FlatGround});
    const CreaturePtr moving = walker(from);
    ASSERT_NEAR(moving->getWalkOffset().x, -16.0f, 0.5f);

    const Point fromDest(200, 100), toDest(232, 100);
    // Both grounds are drawn before any creature, so that neither can paint over the walker, which
    // reaches across the border between the two squares.
    for (const TilePtr& tile : {fromTile, toTile})
        tiledraw::drawGround(*tile, tile == fromTile ? fromDest : toDest, 1.0f, DrawAll, nullptr);
    for (const TilePtr& tile : {fromTile, toTile})
        tiledraw::drawCreatures(*tile, tile == fromTile ? fromDest : toDest, 1.0f, DrawAll, nullptr);
    // Its box (12 to 19) half a square back from the square it steps to.
    EXPECT_TRUE(near(at(toDest + Point(12 - 16, 15)), opaque(kWalker)));
    EXPECT_TRUE(near(at(toDest + Point(19 - 16, 15)), opaque(kWalker)));
    EXPECT_TRUE(near(at(toDest + Point(20 - 16, 15)), opaque(kGround)));

    PassRecorder recorder;
    world::setPainter(&recorder);
    // The second round leaves out DrawAnimations, which changes how the tile that draws the walker
    // is chosen. Both rounds must log the walker once, after the second ground and at the
    // destination square, so the expected list holds the same three entries twice.
    for (const uint32_t flags : {uint32_t(DrawAll), uint32_t(DrawAll & ~DrawAnimations)}) {
        for (const TilePtr& tile : {fromTile, toTile}) {
            tiledraw::drawGround(*tile, tile == fromTile ? fromDest : toDest, 1.0f, flags, nullptr);
            tiledraw::drawCreatures(*tile, tile == fromTile ? fromDest : toDest, 1.0f, flags, nullptr);
        }
    }
    // The recorder is a local object, so the global pointer must leave it before the test returns.
    world::setPainter(&m_painter);
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"item 106 200,100", "item 106 232,100", "walker 232,100",
                                                      "item 106 200,100", "item 106 232,100", "walker 232,100"}))
        << "animated by the square its walk crosses, else by the square that holds it";
}

TEST_F(TileDrawingTest, ThePassesDrawATileInTheirOrder)
{
    const Position position(100, 100, 7);
    const TilePtr tile = put(position, {FlatGround, Border, Bottom, TopItem, FirstCommon, FirstCommon + 1});
    creature("rat", position);
    const EffectPtr effect = Effect::createPooled();
    effect->setId(1);
    effect->setSource(Qvc::EffectSourceOthers);
    g_map.addThing(effect, position);

    PassRecorder recorder;
    world::setPainter(&recorder);
    // Only the opacity for effects from others differs from 1, so the log shows which value was
    // picked and that it is set back to 1 afterwards.
    tiledraw::draw(*tile, Point(0, 0), 1.0f, DrawAll, {1.0f, 0.5f, 1.0f, 1.0f}, nullptr, nullptr);
    world::setPainter(&m_painter);
    EXPECT_EQ(recorder.log, (std::vector<std::string>{
                                "item 106 0,0",   // ground
                                "item 101 0,0",   // border
                                "item 102 0,0",   // bottom item
                                "item 103 -8,-8", // common items from the lowest, over the bottom item's 8
                                "item 104 -18,-18",
                                "rat -24,-24", // creatures over all the pile (8 + 10 + 10, at most 24)
                                "opacity 0.5", "effect 1 -24,-24", "opacity 1", // effects by their source
                                "item 107 0,0",                                 // top items, not lifted
                            }));
}

TEST_F(TileDrawingTest, CreaturesUnderALargeCorpseAreDrawnAfterIt)
{
    // The map view marks the covers in its order of tiles, then runs the passes in the same order.
    const Position corner(100, 100, 7);
    // The corpse stands on the last square and reaches one square up and left, over the three
    // squares that come before it. Drawn square by square, their creatures would end up beneath
    // it.
    const std::vector<std::pair<Position, Point>> tiles = {
        {corner.translated(-1, -1), {0, 0}},
        {corner.translated(-1, 0), {0, 32}},
        {corner.translated(0, -1), {32, 0}},
        {corner, {32, 32}},
    };
    for (size_t i = 0; i < tiles.size(); ++i) {
        put(tiles[i].first, {FlatGround});
        if (i < 3)
            creature("c" + std::to_string(i), tiles[i].first);
    }
    put(corner, {Corpse});

    PassRecorder recorder;
    world::setPainter(&recorder);
    // All covers are marked before any pass runs, because the squares drawn first need to know
    // about the corpse on the last one.
    for (const auto& [position, dest] : tiles) {
        const TilePtr tile = g_map.getTile(position);
        const Size reach = tile->getCoverExtent();
        tile->markNeighborsCovered(reach.width(), reach.height());
    }
    for (const auto& [position, dest] : tiles)
        tiledraw::drawGround(*g_map.getTile(position), dest, 1.0f, DrawAll, nullptr);
    // Drops the four ground entries, so the comparison below holds only the corpse and the
    // creatures.
    recorder.log.clear();
    for (const auto& [position, dest] : tiles) {
        Tile& tile = *g_map.getTile(position);
        tiledraw::drawThings(tile, dest, 1.0f, DrawAll, kOpaque, nullptr, nullptr);
        tiledraw::drawCreatures(tile, dest, 1.0f, DrawAll, nullptr);
        tiledraw::drawEffects(tile, dest, 1.0f, DrawAll, kOpaque, nullptr, nullptr);
    }
    world::setPainter(&m_painter);
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"item 108 32,32", "c0 0,0", "c1 0,32", "c2 32,0"}));
}

TEST_F(TileDrawingTest, TheFootprintLiesUnderTheCreaturesWithTheTimeItHasShown)
{
    g_shaders.init();
    hooks.footprintId = 7;
    // The shader writes the elapsed seconds into red, which makes the time readable from a pixel:
    // 0.5 seconds gives about 127 of 255.
    hooks.footprintProgram = g_shaders.createFragmentShaderFromCode(
        "footprint", "uniform float u_TimeElapsed; void main() { gl_FragColor = vec4(u_TimeElapsed, 1.0, 0.0, 1.0); }");
    ASSERT_TRUE(hooks.footprintProgram);
    hooks.footprintTextures[Qvc::South] = makeSolidTexture(16, 16, {255, 255, 255, 255});

    const Position position(100, 100, 7);
    const TilePtr tile = put(position, {FlatGround, Bottom});
    tile->addFootprint(7, Qvc::South);
    advance(500);
    // Lifted by the bottom item's 8, at half the scale: from 4 pixels up and left, 8 x 8.
    tiledraw::drawCreatures(*tile, Point(200, 100), 0.5f, DrawAll, nullptr);
    EXPECT_TRUE(near(at(Point(196, 96)), {127, 255, 0, 255}, false, 2)) << "half a second shown";
    EXPECT_TRUE(near(at(Point(203, 103)), {127, 255, 0, 255}, false, 2));
    EXPECT_TRUE(near(at(Point(204, 104)), kBackground));
    // The footprint's program must not stay set on the painter, or later drawing would go through
    // it.
    EXPECT_EQ(g_painter->getShaderProgram(), nullptr);
    // At twice the scale: from 16 pixels up and left, 32 x 32, where the tile's creatures stand.
    tiledraw::drawCreatures(*tile, Point(500, 300), 2.0f, DrawAll, nullptr);
    EXPECT_TRUE(near(at(Point(484, 284)), {127, 255, 0, 255}, false, 2));
    EXPECT_TRUE(near(at(Point(515, 315)), {127, 255, 0, 255}, false, 2));
    EXPECT_TRUE(near(at(Point(483, 283)), kBackground));
    EXPECT_TRUE(near(at(Point(516, 316)), kBackground));

    // The hook returns null for a direction that is not in the map. Nothing may appear then, not
    // even the South footprint added earlier, which is still only half a second old.
    tile->addFootprint(7, Qvc::North); // no picture for North
    tiledraw::drawCreatures(*tile, Point(300, 100), 0.5f, DrawAll, nullptr);
    EXPECT_TRUE(near(at(Point(296, 96)), kBackground));

    // South has a picture again, so only its age of exactly 1000 ms can be what hides it.
    tile->addFootprint(7, Qvc::South);
    advance(1000);
    tiledraw::drawCreatures(*tile, Point(400, 100), 0.5f, DrawAll, nullptr);
    EXPECT_TRUE(near(at(Point(396, 96)), kBackground)) << "gone after a second";

    // Lets go of the test's reference to the program before the shader manager is shut down.
    hooks.footprintProgram.reset();
    g_shaders.terminate();
}

TEST_F(TileDrawingTest, TheTooltipMarkerAndTopItemsComeWithTheEffects)
{
    const Position position(100, 100, 7);
    const TilePtr tile = put(position, {FlatGround, Bottom, TopItem});
    const ItemPtr marked = Item::create(FirstCommon);
    marked->setTooltip(FirstCommon, "name", "text");
    g_map.addThing(marked, position);
    ASSERT_TRUE(tile->hasTooltip());
    const TexturePtr marker = makeSolidTexture(6, 6, {0, 255, 0, 255});

    tiledraw::drawEffects(*tile, Point(200, 100), 1.0f, DrawAll, kOpaque, marker, nullptr);
    // Lifted by the pile (8 + 10).
    EXPECT_TRUE(near(at(Point(182, 82)), {0, 255, 0, 255}));
    EXPECT_TRUE(near(at(Point(188, 88)), kBackground));
    // The top item's box is x 28 to 31 and y 0 to 3, so unlifted it covers 228 to 231 and 100 to
    // 103. With the pile's lift of 18 it would miss this point.
    EXPECT_TRUE(near(at(Point(230, 101)), {255, 255, 255, 255})) << "the top item, not lifted";

    tiledraw::drawEffects(*tile, Point(300, 100), 1.0f, DrawAll & ~DrawTooltipMarker, kOpaque, marker, nullptr);
    EXPECT_TRUE(near(at(Point(282, 82)), kBackground));
}

TEST_F(TileDrawingTest, TheTimerRunsAboveTheLabel)
{
    const Position position(100, 100, 7);
    const TilePtr tile = put(position, {FlatGround});
    tile->setTimer(5000, Color::red);
    advance(1250);

    PassRecorder recorder;
    world::setPainter(&recorder);
    const Point dest(200, 100);
    // Works out the expected rectangle from the text object itself, inside a 128 x 128 area
    // centred on the point, so the checks do not depend on the size of the font.
    const auto around = [](const StaticText& text, const Point& point) {
        return text.getTextRect(point, Rect(point.x - 64, point.y - 64, 128, 128));
    };
    tiledraw::drawTexts(*tile, dest);
    ASSERT_EQ(recorder.texts.size(), 1u);
    EXPECT_EQ(recorder.texts[0].first, "3.8") << "3.75 seconds left";
    EXPECT_EQ(recorder.texts[0].second, around(*tile->getTimerText(), dest)) << "without a label, at the point";

    recorder.texts.clear();
    tile->setText("label", Color::white);
    tiledraw::drawTexts(*tile, dest);
    ASSERT_EQ(recorder.texts.size(), 2u);
    // With both texts present they move apart by 8 pixels each, the timer up and the label down,
    // and the timer is drawn first.
    EXPECT_EQ(recorder.texts[0].second, around(*tile->getTimerText(), dest - Point(0, 8)));
    EXPECT_EQ(recorder.texts[1].first, "label");
    EXPECT_EQ(recorder.texts[1].second, around(*tile->getTextLabel(), dest + Point(0, 8)));

    recorder.texts.clear();
    // 1250 + 4000 ms is past the timer's 5000, so the label is alone again and returns to the
    // point itself.
    advance(4000);
    tiledraw::drawTexts(*tile, dest);
    ASSERT_EQ(recorder.texts.size(), 1u) << "the timer ran out";
    EXPECT_EQ(recorder.texts[0].second, around(*tile->getTextLabel(), dest));
    world::setPainter(&m_painter);
}

TEST_F(TileDrawingTest, TheWidgetIsCentredAndMayBeRemovedWhileItMoves)
{
    g_ui.init();
    const Position position(100, 100, 7);
    const TilePtr tile = put(position, {FlatGround});
    const auto widget = std::make_shared<UIWidget>();
    widget->setRect(Rect(0, 0, 10, 7));
    const auto layout = std::make_shared<CallbackLayout>(widget);
    widget->setLayout(layout);
    widget->setBackgroundColor(Color::red);
    tile->setWidget(widget);

    tiledraw::drawWidget(*tile, Point(200, 100));
    // Half of 10 x 7 in whole pixels is 5 and 3, so the corner is at (195, 97) and the last pixel
    // at (204, 103).
    EXPECT_EQ(widget->getRect(), Rect(195, 97, 10, 7));
    EXPECT_TRUE(near(at(Point(195, 97)), {255, 0, 0, 255}));
    EXPECT_TRUE(near(at(Point(204, 103)), {255, 0, 0, 255}));
    EXPECT_TRUE(near(at(Point(205, 103)), kBackground));

    // Set only after the first draw, so that the callback runs during the second one, when the
    // widget moves to its new place and is taken off the tile in the middle of drawWidget. The
    // test's own pointer keeps the object alive for the isDestroyed check.
    layout->onMove = [&] { g_map.getTile(position)->removeWidget(); };
    tiledraw::drawWidget(*tile, Point(300, 100));
    EXPECT_TRUE(widget->isDestroyed());
    EXPECT_FALSE(tile->getWidget());
    g_ui.terminate();
}

} // namespace

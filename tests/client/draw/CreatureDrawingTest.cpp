/*
 * Draws creatures offscreen and checks the resulting pixels, queued quads, light sources or buffer
 * sizes. SetUp writes a data file and a sprite file whose pictures are flat colour patches, so the
 * colour at one chosen point tells which sprite, column, layer or phase was used. Drawings within
 * a test go to separate places, because the surface is cleared in SetUp and not between draws.
 * Checks on quads read the queue while the batcher is still enabled, whereas checks on pixels come
 * after it is disabled. Animation tests set the time themselves.
 */
#include "WorldDrawFixture.h"

#include "client/draw/CreatureDrawing.h"
#include "client/views/LightView.h"
#include "client/world/Effect.h"
#include "client/world/LocalPlayer.h"
#include "client/world/Monster.h"
#include "client/world/Player.h"

#include "framework/graphics/AtlasManager.h"
#include "framework/graphics/FrameBufferManager.h"
#include "framework/graphics/Painter.h"
#include "framework/graphics/TextureAtlas.h"

namespace {

using namespace drawtest;

constexpr OffscreenGl::Pixel kBackground = {0, 0, 0, 255};
constexpr Rgb kGrey = {200, 200, 200};
/// The marker colour of each pattern column: North, East, South, West.
constexpr Rgb kColumns[4] = {{220, 20, 30}, {10, 40, 230}, {20, 200, 40}, {230, 200, 10}};
constexpr Rgb kMount = {10, 40, 230};
constexpr Rgb kAfoot = {220, 20, 30};
constexpr Rgb kMounted = {250, 150, 0};
constexpr Rgb kWings = {240, 240, 240};
constexpr Rgb kItemPhases[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};
constexpr Rgb kEffectPhases[5] = {{255, 0, 255}, {0, 255, 255}, {128, 0, 0}, {0, 128, 0}, {0, 0, 128}};

// These ids follow the order in which SetUp writes the types: creatures count from 1 and items
// from 100. A type inserted in the middle there would shift the ids after it.
enum Look : uint16_t
{
    Masked = 1,  ///< four columns, a colour mask and an addon row
    Mount = 2,   ///< blue over its lower half
    Rider = 3,   ///< red afoot (z 0), orange mounted (z 1)
    Wings = 4,   ///< a bar across rows 8 to 11
    Narrow = 5,  ///< one pattern column only
    Empty = 6,   ///< no visible pixel
    Phased = 100 ///< item of four phases, and effect 1 of five
};

/// The channel of a grey picture multiplied by a part colour.
OffscreenGl::Pixel tinted(const Rgb& base, const Color& color)
{
    // The integer division drops the fraction, as in 200 * 128 / 255 giving 100, so comparisons
    // with this result allow a margin of 2.
    return {uint8_t(base[0] * color.rByte() / 255), uint8_t(base[1] * color.gByte() / 255),
            uint8_t(base[2] * color.bByte() / 255), 255};
}

class CreatureDrawingTest : public WorldDrawFixture
{
protected:
    // Sprite numbers in the groups below refer to the order in which the pictures are added
    // further down, counted from 1; the trailing comments there keep the tally.
    void SetUp() override
    {
        WorldDrawFixture::SetUp();
        DatWriter dat;
        // Rows: layer 0 and its mask per column, then the addon row and its mask.
        dat.creature().group(
            {.layers = 2, .patternX = 4, .patternY = 2, .sprites = {1, 5, 2, 5, 3, 5, 4, 5, 6, 7, 6, 7, 6, 7, 6, 7}});
        dat.creature().group({.patternX = 4, .sprites = {8, 8, 8, 8}});
        // The first four sprites are the z 0 row, used afoot, and the last four the z 1 row, used
        // when mounted.
        dat.creature().group({.patternX = 4, .patternZ = 2, .sprites = {9, 9, 9, 9, 10, 10, 10, 10}});
        dat.creature().group({.patternX = 4, .sprites = {11, 11, 11, 11}});
        dat.creature().group({.sprites = {9}});
        dat.creature().group({.sprites = {21}});
        dat.item().group({.phases = 4, .sprites = {12, 13, 14, 15}});
        dat.effect().group({.phases = 5, .sprites = {16, 17, 18, 19, 20}});
        // Effect 1 is the five-phase one above, so these twelve blank effects fill the ids from 2
        // to 13.
        for (int effect = 2; effect <= 13; ++effect) // 13 is the invisibility outfit
            dat.effect().group({.sprites = {21}});
        SprWriter spr;
        // Grey fills rows 0 to 23 and takes the tints. Below it only the right half is painted,
        // which leaves the lower left corner free for the addon.
        for (const Rgb& column : kColumns) // 1 to 4
            spr.picture(spritePicture({{0, 0, 31, 23, kGrey}, {16, 24, 31, 31, column}}));
        // The mask ends at row 23, so the column's marker colour in rows 24 to 31 stays untinted
        // and can be compared exactly.
        spr.picture(spritePicture({{0, 0, 31, 11, {255, 255, 0}}, {0, 12, 31, 23, {255, 0, 0}}})); // 5: head, body
        spr.picture(spritePicture({{0, 24, 7, 31, {255, 255, 255}}}));                             // 6: the addon
        spr.picture(spritePicture({{0, 24, 7, 31, {0, 255, 0}}}));                                 // 7: its legs
        spr.picture(spritePicture({{0, 16, 31, 31, kMount}}));                                     // 8
        spr.picture(spritePicture({{8, 0, 23, 23, kAfoot}}));                                      // 9
        spr.picture(spritePicture({{8, 0, 23, 23, kMounted}}));                                    // 10
        spr.picture(spritePicture({{0, 8, 31, 11, kWings}}));                                      // 11
        for (const Rgb& phase : kItemPhases)                                                       // 12 to 15
            spr.picture(spritePicture({{0, 0, 31, 31, phase}}));
        for (const Rgb& phase : kEffectPhases) // 16 to 20
            spr.picture(spritePicture({{0, 0, 31, 31, phase}}));
        spr.picture(spritePicture({})); // 21
        load(dat, spr);
        g_painter->clear(Color::black);
    }

    OffscreenGl::Pixel at(const Point& point)
    {
        // Drawing must be complete before the pixel is read back.
        gl().finish();
        return pixel(point.x, point.y);
    }
};

TEST_F(CreatureDrawingTest, EachFacingShowsItsColumnWithItsPartsTintedFromTheAtlasOrByMultiplying)
{
    const CreaturePtr creature = creatureOf(Masked);
    Outfit outfit = creature->getOutfit();
    // Head, body and legs get different colours, so a part tinted from the wrong field shows up.
    outfit.setHead(94);
    outfit.setBody(7);
    outfit.setLegs(57);
    outfit.setAddons(1);
    creature->setOutfit(outfit);

    // The look has four columns, so the diagonals share East or West with their horizontal half,
    // and an invalid direction falls back to the South column.
    const struct
    {
        Qvc::Direction direction;
        int column;
    } cases[] = {{Qvc::North, 0},     {Qvc::East, 1},      {Qvc::South, 2},
                 {Qvc::West, 3},      {Qvc::NorthEast, 1}, {Qvc::SouthEast, 1},
                 {Qvc::SouthWest, 3}, {Qvc::NorthWest, 3}, {Qvc::InvalidDirection, 2}};
    // Both ways of tinting must give the same picture: batched drawing takes the composed look
    // from the atlas, unbatched drawing multiplies the mask in. Each has its own row of the
    // surface.
    for (const bool batched : {true, false}) {
        const int y = batched ? 100 : 200;
        if (batched)
            g_batcher.enable();
        for (size_t i = 0; i < std::size(cases); ++i) {
            creature->setDirection(cases[i].direction);
            creature->draw(Point(40 * int(i), y), 1.0f, false);
        }
        // The queued quads have to be drawn before the loop below can read their pixels.
        if (batched)
            g_batcher.disable();
        for (size_t i = 0; i < std::size(cases); ++i) {
            const Point cell(40 * int(i), y);
            const auto facing = ::testing::Message() << "facing " << cases[i].direction << (batched ? " batched" : "");
            // The four points each hit one patch: (20, 28) the column's marker, (5, 5) the head
            // mask, (5, 15) the body mask and (3, 28) the addon.
            EXPECT_TRUE(near(at(cell + Point(20, 28)), opaque(kColumns[cases[i].column]))) << facing;
            EXPECT_TRUE(near(at(cell + Point(5, 5)), tinted(kGrey, outfit.getHeadColor()), false, 2)) << facing;
            EXPECT_TRUE(near(at(cell + Point(5, 15)), tinted(kGrey, outfit.getBodyColor()), false, 2)) << facing;
            EXPECT_TRUE(near(at(cell + Point(3, 28)), tinted({255, 255, 255}, outfit.getLegsColor()), false, 2))
                << facing << ": the addon, in the legs colour";
        }
    }

    // Without the addon bit its row is left out.
    outfit.setAddons(0);
    creature->setOutfit(outfit);
    creature->setDirection(Qvc::South);
    creature->draw(Point(0, 300), 1.0f, false);
    // This is point (3, 28) of the cell at (0, 300), where the addon would be; the look itself
    // paints nothing there.
    EXPECT_TRUE(near(at(Point(3, 328)), kBackground));
}

TEST_F(CreatureDrawingTest, FromTheAtlasACreatureFollowsItsColoursAndAnAtlasThatWasEmptied)
{
    const CreaturePtr creature = creatureOf(Masked);
    Outfit outfit = creature->getOutfit();
    // Draws through the batcher and returns the pixel at (5, 15) of the creature, which lies under
    // the body mask.
    const auto drawnBody = [&](int x) {
        g_batcher.enable();
        creature->draw(Point(x, 100), 1.0f, false);
        g_batcher.disable();
        return at(Point(x + 5, 115));
    };
    // The same creature is drawn with two body colours in turn, at x 28 and x 376. A composed
    // picture kept from the first colour would fail the second check.
    for (const int body : {7, 94}) {
        outfit.setBody(body);
        creature->setOutfit(outfit);
        EXPECT_TRUE(near(drawnBody(body * 4), tinted(kGrey, outfit.getBodyColor()), false, 2)) << body;
    }
    // The outfit does not change here, so only the emptied atlas can make the creature compose its
    // picture anew. A place remembered from before the clearing would give the wrong pixel.
    g_atlases.getOutfitAtlas()->clear();
    EXPECT_TRUE(near(drawnBody(500), tinted(kGrey, outfit.getBodyColor()), false, 2)) << "composed again";
}

TEST_F(CreatureDrawingTest, WingsGoBehindFacingSouthOrEastAndInFrontFacingNorthOrWestOverTheMount)
{
    const CreaturePtr creature = creatureOf(Rider);
    // The pictures overlap in known bands: the rider covers x 8 to 23 and rows 0 to 23, the wings
    // rows 8 to 11 and the mount rows 16 to 31. The colour where two of them meet therefore tells
    // which was drawn last.
    const struct
    {
        Qvc::Direction direction;
        int mount;
        Rgb body;        ///< at (16, 20), over the mount's half
        bool wingsAhead; ///< at (16, 10), where wings and body meet
    } cases[] = {
        {Qvc::South, Mount, kMounted, false},
        {Qvc::East, Mount, kMounted, false},
        {Qvc::North, Mount, kMounted, true},
        {Qvc::West, Mount, kMounted, true},
        {Qvc::South, 0, kAfoot, false},
        {Qvc::North, 0, kAfoot, true},
        // A mount the file does not hold draws nothing, but its rider sits as mounted.
        {Qvc::South, 999, kMounted, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        Outfit outfit = creature->getOutfit();
        outfit.setMount(cases[i].mount);
        outfit.setWings(Wings);
        creature->setOutfit(outfit);
        creature->setDirection(cases[i].direction);
        const Point cell(40 * int(i), 100);
        creature->draw(cell, 1.0f, false);

        const auto facing = ::testing::Message() << "case " << i;
        EXPECT_TRUE(near(at(cell + Point(16, 20)), opaque(cases[i].body))) << facing;
        EXPECT_TRUE(near(at(cell + Point(16, 10)), opaque(cases[i].wingsAhead ? kWings : cases[i].body))) << facing;
        // Column 2 lies left of the rider, whose picture starts at x 8, so wings and mount are
        // seen there whatever the drawing order.
        EXPECT_TRUE(near(at(cell + Point(2, 10)), opaque(kWings))) << facing;
        EXPECT_TRUE(near(at(cell + Point(2, 20)), cases[i].mount == Mount ? opaque(kMount) : kBackground)) << facing;
    }
}

TEST_F(CreatureDrawingTest, SquaresAreOutlinedAroundTheAnimatedCreatureAtItsScale)
{
    const CreaturePtr creature = creatureOf(Masked);
    creature->setSpecialSquareColor(Color::green);
    creature->addTimedSquare(36);
    creature->showStaticSquare(Color::blue);

    // Offsets and sizes are scaled and cut to whole pixels. At 0.4 the special square's inset of 4
    // becomes 1 and its 24 pixels become 9, while the full 32 become 12. The line of 2 would
    // become 0, so it is kept at 1.
    const struct
    {
        float scale;
        Point dest;
        Rect special, timed, fixed;
        int line;
    } cases[] = {
        {1.0f, {100, 100}, Rect(104, 104, 24, 24), Rect(102, 102, 28, 28), Rect(100, 100, 32, 32), 2},
        {0.4f, {300, 100}, Rect(301, 101, 9, 9), Rect(300, 100, 11, 11), Rect(300, 100, 12, 12), 1},
    };
    for (const auto& c : cases) {
        g_batcher.enable();
        creature->draw(c.dest, c.scale, true);
        // The quads are taken before the batcher is disabled, while they are still in the queue.
        const auto quads = queuedQuads();
        g_batcher.disable();
        const auto check = [&](const Color& color, const Rect& expected) {
            // Each square has its own colour, which picks out its four sides from the queue; their
            // common bounds give the square and the thinner dimension of each side gives the line
            // width.
            const auto sides = quadsOf(quads, color);
            ASSERT_EQ(sides.size(), 4u) << "scale " << c.scale;
            EXPECT_EQ(boundsOf(sides), expected) << "scale " << c.scale;
            for (const Rect& side : sides)
                EXPECT_EQ(std::min(side.width(), side.height()), c.line) << "scale " << c.scale;
        };
        check(Color::green, c.special);
        check(Color::from8bit(36), c.timed);
        check(Color::blue, c.fixed);
    }

    // Not animated: no squares.
    g_batcher.enable();
    creature->draw(Point(500, 100), 1.0f, false);
    EXPECT_TRUE(quadsOf(queuedQuads(), Color::blue).empty());
    g_batcher.disable();

    // An invisible monster draws nothing at all; an invisible player is drawn.
    for (const bool player : {false, true}) {
        // Effect 13 has no visible pixel, so the blue square serves as the sign that the creature
        // was drawn: four sides for the player, none for the monster.
        const CreaturePtr hidden = player ? CreaturePtr(std::make_shared<Player>()) : std::make_shared<Monster>();
        Outfit invisible;
        invisible.setCategory(ThingCategoryEffect);
        invisible.setAuxId(13);
        hidden->setOutfit(invisible);
        hidden->showStaticSquare(Color::blue);
        g_batcher.enable();
        hidden->draw(Point(600, 100), 1.0f, true);
        EXPECT_EQ(quadsOf(queuedQuads(), Color::blue).size(), player ? 4u : 0u) << (player ? "player" : "monster");
        g_batcher.disable();
    }
}

TEST_F(CreatureDrawingTest, ItemAndEffectOutfitsStepThroughTheirPhasesAtTheirOwnPace)
{
    // The clock starts where both cycles (2000 and 270 ms) begin.
    m_now = 1'080'000'000;
    // The time is in microseconds: 1,080,000 ms is 540 item cycles and 4000 effect cycles, both
    // without remainder.
    g_clock.update();
    // An item spends 500 ms on each of four phases, so 499 shows phase 0 and 1999 shows phase 3.
    // An effect skips its first and last phases and spends 90 ms on each of phases 1 to 3, so 270
    // is back at phase 1. Without animation both show phase 3.
    const struct
    {
        ThingCategory category;
        int64_t ms;
        bool animate;
        Rgb shown;
    } cases[] = {
        {ThingCategoryItem, 0, true, kItemPhases[0]},       {ThingCategoryItem, 499, true, kItemPhases[0]},
        {ThingCategoryItem, 500, true, kItemPhases[1]},     {ThingCategoryItem, 1999, true, kItemPhases[3]},
        {ThingCategoryItem, 0, false, kItemPhases[3]},      {ThingCategoryEffect, 0, true, kEffectPhases[1]},
        {ThingCategoryEffect, 90, true, kEffectPhases[2]},  {ThingCategoryEffect, 180, true, kEffectPhases[3]},
        {ThingCategoryEffect, 270, true, kEffectPhases[1]}, {ThingCategoryEffect, 0, false, kEffectPhases[3]},
    };
    const int64_t start = m_now;
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Each case counts from the same start, so the clock also goes back, as from 1999 ms to 0.
        m_now = start + cases[i].ms * 1000;
        g_clock.update();
        const CreaturePtr creature = std::make_shared<Creature>();
        Outfit outfit;
        outfit.setCategory(cases[i].category);
        outfit.setAuxId(cases[i].category == ThingCategoryItem ? Phased : 1);
        creature->setOutfit(outfit);
        const Point cell(40 * int(i) + 20, 100);
        creature->draw(cell, 1.0f, cases[i].animate);
        // Effects are displaced by (8, 8), items not at all.
        EXPECT_TRUE(near(at(cell + Point(10, 10)), opaque(cases[i].shown))) << "case " << i;
    }
}

TEST_F(CreatureDrawingTest, ACreatureWidgetDrawsDirectlyIntoASquareAndThroughTheFrameBufferOtherwise)
{
    const CreaturePtr creature = creatureOf(Rider);
    const FrameBufferPtr& buffer = g_framebuffers.getTemporaryFrameBuffer();
    ASSERT_TRUE(buffer);
    // The shared buffer serves as a probe: shrunk to one pixel, it keeps that size unless a
    // drawing goes through it and resizes it.
    buffer->resize(Size(1, 1));

    // The rider's exact size is 32: shown as 48 pixels, its box from (16, 16) is at 40 to 71 of 64.
    creaturedraw::drawOutfit(*creature, Rect(100, 100, 64, 64), false, false);
    EXPECT_EQ(buffer->getSize(), Size(1, 1)) << "drawn directly";
    // Scaling 48 pixels to 64 maps (44, 40) back to about (33, 30), which is (17, 14) of the
    // sprite after the offset of 16, inside the rider. Point (30, 40) maps to about column 6, left
    // of the rider's first column, 8.
    EXPECT_TRUE(near(at(Point(100 + 44, 100 + 40)), opaque(kAfoot)));
    EXPECT_TRUE(near(at(Point(100 + 30, 100 + 40)), kBackground));

    // Directly drawn, it stays inside the painter's clip too, which is given back afterwards.
    const Rect keptClip = g_painter->getClipRect();
    // The clip is 42 pixels high, so row 41 is the last one drawn. The rider would cover row 42 as
    // well, which makes the black pixel there proof of the clipping.
    const Rect clip(500, 100, 64, 42);
    g_painter->setClipRect(clip);
    creaturedraw::drawOutfit(*creature, Rect(500, 100, 64, 64), false, false);
    EXPECT_EQ(g_painter->getClipRect(), clip);
    g_painter->setClipRect(keptClip);
    EXPECT_TRUE(near(at(Point(500 + 44, 100 + 41)), opaque(kAfoot)));
    EXPECT_TRUE(near(at(Point(500 + 44, 100 + 42)), kBackground));

    creaturedraw::drawOutfit(*creature, Rect(200, 100, 64, 48), false, false);
    EXPECT_EQ(buffer->getSize(), Size(48, 48)) << "through the frame buffer";
    // Here the 48 rows keep their height and only the width is stretched, so the same sprite point
    // (17, 14) now lies at (44, 30).
    EXPECT_TRUE(near(at(Point(200 + 44, 100 + 30)), opaque(kAfoot)));

    buffer->resize(Size(1, 1));
    g_painter->setOpacity(0.5f);
    creaturedraw::drawOutfit(*creature, Rect(300, 100, 64, 64), false, false);
    g_painter->setOpacity(1.0f);
    EXPECT_EQ(buffer->getSize(), Size(48, 48)) << "a translucent painter goes through the frame buffer";

    // Exactly sized, a creature of no visible pixel draws nothing.
    buffer->resize(Size(1, 1));
    // A target of this shape went through the buffer above, so a buffer still at one pixel shows
    // that the drawing stopped before using it.
    creaturedraw::drawOutfit(*creatureOf(Empty), Rect(400, 100, 64, 48), true, false);
    EXPECT_EQ(buffer->getSize(), Size(1, 1));
}

TEST_F(CreatureDrawingTest, ACreatureShedsItsLightAndTheLocalPlayerAlwaysSomeInTheDark)
{
    LightView lights;
    const CreaturePtr monster = creatureOf(Masked);
    monster->setLight({4, 180});
    monster->draw(Point(100, 100), 1.0f, false, &lights);
    ASSERT_EQ(lights.getLightSources().size(), 1u);
    // The light sits at the middle of the square, 16 pixels in from the draw point, and its radius
    // is the intensity times 32.
    EXPECT_EQ(lights.getLightSources()[0].centre, Point(116, 116));
    EXPECT_EQ(lights.getLightSources()[0].radius, 4 * 32);

    const auto player = creatureOf<LocalPlayer>(Masked);
    // Makes this creature the one the game knows as the local player, which the minimum light
    // depends on.
    hooks.player = player;
    // Radii are in pixels: the minimum intensity of 3 gives 96, and the player's own 5 gives 160
    // because the larger of the two wins.
    const struct
    {
        uint8_t ambient;
        int z;
        Light own;
        size_t sources;
        int radius;
    } cases[] = {
        {255, 7, {0, 215}, 0, 0},  // bright day on the surface: nothing
        {63, 7, {0, 215}, 1, 96},  // dark: raised to 3
        {255, 8, {0, 215}, 1, 96}, // underground
        {63, 7, {5, 0}, 1, 160},   // brighter on its own, colour 0 made white light
    };
    for (const auto& c : cases) {
        // Emptied for each case, since the check counts the sources and reads the first.
        lights.reset();
        g_map.setLight({c.ambient, 215});
        player->setPosition(Position(100, 100, int16_t(c.z)));
        player->setLight(c.own);
        player->draw(Point(200, 100), 1.0f, false, &lights);
        ASSERT_EQ(lights.getLightSources().size(), c.sources) << int(c.ambient) << " " << c.z;
        if (c.sources) {
            EXPECT_EQ(lights.getLightSources()[0].radius, c.radius);
        }
    }
}

/// A map view that only says whether effects are drawn.
class EffectSwitch : public MapViewSink
{
public:
    void onTileUpdate(const Position&) override {}
    void onMapCenterChange(const Position&) override {}
    bool isDrawingEffects() const override { return drawing; }
    bool drawing = true;
};

TEST_F(CreatureDrawingTest, AttachedEffectsPlayWhileTheViewDrawsEffectsAndLeaveTheirSlotsWhenDone)
{
    const CreaturePtr creature = creatureOf(Rider);
    creature->setDirection(Qvc::South);
    creature->addEffect(1);
    // Slots can hold null, so the filled ones are counted instead of taking the container's size.
    const auto attached = [&] {
        return std::count_if(creature->getAttachedEffects().begin(), creature->getAttachedEffects().end(),
                             [](const EffectPtr& effect) { return effect != nullptr; });
    };

    creature->draw(Point(100, 100), 1.0f, false);
    EXPECT_TRUE(near(at(Point(120, 110)), opaque(kAfoot))) << "no map view: no effect";

    // The effect was added before this view existed and must wait: it is still at its first phase
    // when the view finally draws it at x 300.
    const auto view = std::make_shared<EffectSwitch>();
    g_map.setMapView(view);
    view->drawing = false;
    creature->draw(Point(200, 100), 1.0f, false);
    EXPECT_TRUE(near(at(Point(220, 110)), opaque(kAfoot))) << "effects switched off";
    view->drawing = true;
    creature->draw(Point(300, 100), 1.0f, false);
    EXPECT_TRUE(near(at(Point(320, 110)), opaque(kEffectPhases[0]))) << "over the creature";
    EXPECT_EQ(attached(), 1);

    // The effect lasts 500 ms in all. It must still be held at 499 and be gone one millisecond
    // later, which pins the end to the exact limit.
    advance(499);
    creature->draw(Point(400, 100), 1.0f, false);
    EXPECT_EQ(attached(), 1);
    advance(1);
    creature->draw(Point(500, 100), 1.0f, false);
    EXPECT_EQ(attached(), 0) << "its five phases of 100 ms are over";
    EXPECT_TRUE(near(at(Point(520, 110)), opaque(kAfoot)));
}

TEST_F(CreatureDrawingTest, IdsAndIndexesOutsideTheFileDrawNothingOfTheirOwn)
{
    // The narrow look has one pattern column: facing West finds none.
    const CreaturePtr narrow = creatureOf(Narrow);
    // West asks for column 3 of a look that has column 0 alone, so nothing may be drawn; North
    // asks for column 0 and shows the look.
    narrow->setDirection(Qvc::West);
    narrow->draw(Point(100, 100), 1.0f, true);
    narrow->setDirection(Qvc::North);
    narrow->draw(Point(200, 100), 1.0f, true);
    EXPECT_TRUE(near(at(Point(116, 110)), kBackground));
    EXPECT_TRUE(near(at(Point(216, 110)), opaque(kAfoot)));

    // A mount, wings and companion the file does not hold, and every addon bit on a look of one row.
    const CreaturePtr creature = creatureOf(Rider);
    Outfit outfit = creature->getOutfit();
    // These values test the limits of 16-bit ids: 70000 does not fit and -3 is negative.
    outfit.setMount(70000);
    outfit.setWings(-3);
    // Cut to 16 bits, this number would become the rider's own id, 3, and a companion would
    // appear. It has to be refused as a whole.
    outfit.setCompanion(65536 + Rider);
    outfit.setAddons(-1);
    creature->setOutfit(outfit);
    creature->draw(Point(300, 100), 1.0f, true);
    // The unknown mount draws nothing itself, but being set it still selects the rider's mounted
    // row.
    EXPECT_TRUE(near(at(Point(316, 110)), opaque(kMounted)));
    EXPECT_TRUE(near(at(Point(316 - 32, 110)), kBackground)) << "no companion beside it";
    EXPECT_TRUE(near(at(Point(302, 110)), kBackground)) << "no wings";
    // The unknown companion still counts in the size: 32 for the look and 32 for the square beside
    // it.
    EXPECT_EQ(creature->getExactSize(), 32 + 32) << "the look, and a companion's square";

    // Mounted, a look is measured by its second z pattern, which the masked look lacks.
    const CreaturePtr rider = creatureOf(Masked);
    EXPECT_EQ(rider->getExactSize(), 32);
    outfit = rider->getOutfit();
    outfit.setMount(Mount);
    rider->setOutfit(outfit);
    // Mounting asks for z pattern 1, and the masked look has z pattern 0 alone, so no size can be
    // measured.
    EXPECT_EQ(rider->getExactSize(), 0);

    // Without a sprite file no type has textures: nothing is drawn.
    g_sprites.unload();
    // A creature made after the unloading is used, so no texture from an earlier draw of it can be
    // shown.
    creatureOf(Masked)->draw(Point(400, 100), 1.0f, true);
    EXPECT_TRUE(near(at(Point(416, 110)), kBackground));
}

} // namespace

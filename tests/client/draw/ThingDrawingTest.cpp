#include "DrawFixture.h"

#include "client/draw/OutfitComposites.h"
#include "client/draw/ThingTypeDrawing.h"
#include "client/draw/ThingTypeTextures.h"

#include "framework/graphics/Batcher.h"
#include "framework/graphics/Painter.h"

namespace {

using namespace drawtest;

constexpr Rgb kRed = {220, 20, 30};
constexpr Rgb kGrey = {200, 200, 200};
constexpr Rgb kBlue = {10, 40, 230};
constexpr Rgb kWhite = {255, 255, 255};
constexpr OffscreenGl::Pixel kBackground = {0, 0, 0, 255};

// The outfit's part colours: exact in single precision, so their bytes are 255, 127, 63 and 0.
const Color kHead(1.0f, 0.0f, 0.0f);
const Color kBody(0.5f, 0.25f, 1.0f);
const Color kLegs(0.25f, 0.5f, 1.0f);
const Color kFeet(1.0f, 1.0f, 1.0f);

/// An item, a creature with a colour mask and an addon row, and an effect of two phases.
class ThingDrawingTest : public DrawFixture
{
protected:
    void SetUp() override
    {
        DrawFixture::SetUp();
        DatWriter dat;
        dat.item().group({.sprites = {1}});                                                      // 100
        dat.item().displacement(8, 8).group({.width = 2, .height = 2, .sprites = {2, 3, 4, 0}}); // 101
        dat.item().light(5, 215).group({.sprites = {2}});                                        // 102
        // Sprites: row 0 layer 0, row 0 mask, row 1 (the addon) layer 0, row 1 mask.
        dat.creature().group({.layers = 2, .patternY = 2, .sprites = {2, 5, 6, 7}});
        dat.effect().group({.phases = 2, .durations = {{100, 100}, {100, 100}}, .sprites = {8, 4}});
        SprWriter spr;
        spr.picture(spritePicture({{4, 10, 27, 31, kRed}}));                                       // 1
        spr.picture(spritePicture({{0, 0, 31, 31, kGrey}}));                                       // 2
        spr.picture(spritePicture({{0, 0, 31, 31, kBlue}}));                                       // 3
        spr.picture(spritePicture({{0, 0, 31, 31, kRed}}));                                        // 4
        spr.picture(spritePicture({{0, 0, 31, 15, {255, 255, 0}}, {0, 16, 31, 31, {255, 0, 0}}})); // 5: head, body
        spr.picture(spritePicture({{8, 0, 15, 7, kWhite}}));                                       // 6: the addon
        spr.picture(spritePicture({{8, 0, 15, 7, {0, 255, 0}}}));                                  // 7: its legs mask
        spr.picture(spritePicture({{0, 0, 31, 31, kBlue}}));                                       // 8
        load(dat, spr);
        g_painter->clear(Color(0, 0, 0));
    }

    void draw(const ThingType& type, Point dest, float scale = 1.0f, int layer = 0, int yPattern = 0, int phase = 0,
              LightView* lightView = nullptr)
    {
        thingdraw::drawThingType(type, dest, scale, layer, 0, yPattern, 0, phase, lightView, FrameGroupIdle);
    }

    /// Every pixel of a rectangle, checked against what `expected` answers for its position in it.
    template <typename Expected> void expectArea(const Rect& area, Expected&& expected)
    {
        gl().finish();
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const OffscreenGl::Pixel want = expected(x - area.left(), y - area.top());
                ASSERT_TRUE(near(pixel(x, y), want)) << "at " << x << ", " << y;
            }
    }

    /// The outfit of the creature with its addon, as composed on the CPU: head red over the grey
    /// top half, body over the bottom half, the addon box in the legs colour.
    static OffscreenGl::Pixel outfitPixel(int x, int y)
    {
        if (x >= 8 && x <= 15 && y <= 7)
            return {63, 127, 255, 255};
        if (y < 16)
            return {200, 0, 0, 255};
        return {127 * 200 / 255, 63 * 200 / 255, 200, 255};
    }
};

TEST_F(ThingDrawingTest, AnItemLandsPixelForPixelWithAndWithoutTheAtlas)
{
    // Item 100's visible pixels start at (4, 10) of its tile.
    const auto itemPixel = [](int x, int y) { return x >= 4 && y >= 10 && x <= 27 ? opaque(kRed) : kBackground; };
    draw(item(100), {100, 100});
    expectArea(Rect(100, 100, 32, 32), itemPixel);

    g_batcher.enable();
    draw(item(100), {200, 100});
    EXPECT_GT(g_batcher.getVertexCount(), 0) << "queued from the atlas";
    g_batcher.disable();
    expectArea(Rect(200, 100, 32, 32), itemPixel);
}

TEST_F(ThingDrawingTest, TilesFillFromTheBottomRightAndTheDisplacementShiftsBack)
{
    // 2 x 2 tiles: tile (0, 0) grey bottom-right, (1, 0) blue bottom-left, (0, 1) red top-right, (1, 1)
    // empty; drawn 8 pixels up and left of the last tile's corner minus one tile.
    draw(item(101), {300, 300});
    expectArea(Rect(258, 258, 68, 68), [](int x, int y) {
        x -= 2, y -= 2;
        if (x < 0 || y < 0 || x >= 64 || y >= 64)
            return kBackground;
        if (x >= 32 && y >= 32)
            return opaque(kGrey);
        if (y >= 32)
            return opaque(kBlue);
        if (x >= 32)
            return opaque(kRed);
        return kBackground;
    });
}

TEST_F(ThingDrawingTest, AColourMaskedOutfitWithAnAddonIsTintedPartByPart)
{
    // What a creature's drawing does without the outfit atlas: each worn row, then each part's mask
    // multiplied in with its colour.
    const Point dest(100, 200);
    for (const int row : {0, 1}) {
        draw(creature(1), dest, 1.0f, 0, row);
        g_painter->setCompositionMode(Painter::CompositionMode_Multiply);
        const std::pair<int, Color> parts[] = {{ThingTypeTextures::kHeadMaskSlot, kHead},
                                               {ThingTypeTextures::kBodyMaskSlot, kBody},
                                               {ThingTypeTextures::kLegsMaskSlot, kLegs},
                                               {ThingTypeTextures::kFeetMaskSlot, kFeet}};
        for (const auto& [slot, color] : parts) {
            g_painter->setColor(color);
            draw(creature(1), dest, 1.0f, slot, row);
        }
        g_painter->setColor(Color::white);
        g_painter->setCompositionMode(Painter::CompositionMode_Normal);
    }
    expectArea(Rect(dest, Size(32, 32)), outfitPixel);

    // The same frame from the outfit atlas, as one batched quad.
    const AtlasRegion* region =
        g_outfitComposites.getOutfitComposite(&creature(1), FrameGroupIdle, 0, 1, 0, 0, {kHead, kBody, kLegs, kFeet});
    ASSERT_TRUE(region);
    g_batcher.enable();
    g_batcher.addTexturedRect(Rect(300, 200, 32, 32), region->rect, region->texture, 0xffffffffu);
    g_batcher.disable();
    expectArea(Rect(300, 200, 32, 32), outfitPixel);
}

TEST_F(ThingDrawingTest, AnEffectShowsThePhaseAskedForAndNothingPastItsLast)
{
    draw(effect(1), {100, 300}, 1.0f, 0, 0, 0);
    draw(effect(1), {200, 300}, 1.0f, 0, 0, 1);
    draw(effect(1), {300, 300}, 1.0f, 0, 0, 2);
    draw(effect(1), {400, 300}, 1.0f, 0, 0, -1);
    draw(*g_things.getThingType(0, ThingCategoryEffect), {500, 300});
    gl().finish();
    EXPECT_TRUE(near(pixel(116, 316), opaque(kBlue)));
    EXPECT_TRUE(near(pixel(216, 316), opaque(kRed)));
    EXPECT_TRUE(near(pixel(316, 316), kBackground));
    EXPECT_TRUE(near(pixel(416, 316), kBackground));
    EXPECT_TRUE(near(pixel(516, 316), kBackground));
}

TEST_F(ThingDrawingTest, ScaledFramesStretchIntoTheirScaledCell)
{
    // Scale 2: the tile's cell covers (400, 100) to (463, 163); the frame's visible pixels (4, 10) to
    // (27, 31) of the tile become (408, 120) to (455, 163), with filtered edges.
    draw(item(100), {400, 100}, 2.0f);
    gl().finish();
    EXPECT_TRUE(near(pixel(430, 140), opaque(kRed)));
    EXPECT_TRUE(near(pixel(410, 122), opaque(kRed)));
    EXPECT_TRUE(near(pixel(453, 160), opaque(kRed)));
    EXPECT_TRUE(near(pixel(404, 140), kBackground));
    EXPECT_TRUE(near(pixel(460, 140), kBackground));
    EXPECT_TRUE(near(pixel(430, 116), kBackground));
    EXPECT_TRUE(near(pixel(430, 165), kBackground));

    // Half size: a grey tile becomes 16 x 16.
    draw(item(102), {600, 100}, 0.5f);
    gl().finish();
    EXPECT_TRUE(near(pixel(607, 107), opaque(kGrey)));
    EXPECT_TRUE(near(pixel(617, 107), kBackground));
    EXPECT_TRUE(near(pixel(607, 117), kBackground));
}

TEST_F(ThingDrawingTest, LaterDrawsOfATypeLandWhereTheFirstDid)
{
    // The first draw of a type builds what later ones look up; each case is drawn twice, one above
    // the other, and both must show the same pixels.
    const struct
    {
        const char* what;
        const ThingType& type;
        FrameGroupType group;
        int layer;
        int yPattern;
        int phase;
    } cases[] = {
        {"displaced 2 x 2 item", item(101), FrameGroupIdle, 0, 0, 0},
        {"moving group of an item without one", item(100), FrameGroupMoving, 0, 0, 0},
        {"mask slot of the addon row", creature(1), FrameGroupIdle, ThingTypeTextures::kLegsMaskSlot, 1, 0},
        {"second phase", effect(1), FrameGroupIdle, 0, 0, 1},
    };
    const int top = 80, below = 300;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        for (const int y : {top, below})
            thingdraw::drawThingType(c.type, {int(i) * 120 + 100, y}, 1.0f, c.layer, 0, c.yPattern, 0, c.phase, nullptr,
                                     c.group);
    }
    // A frame past the phase's draws nothing, also once the type is built.
    draw(creature(1), {580, below}, 1.0f, ThingTypeTextures::kMaskedSlots);
    // Nor does an x pattern past the group's one column, which would otherwise name the addon row.
    thingdraw::drawThingType(creature(1), {700, below}, 1.0f, 0, 1, 0, 0, 0, nullptr, FrameGroupIdle);

    gl().finish();
    for (size_t i = 0; i < std::size(cases); ++i) {
        int covered = 0;
        for (int dy = -70; dy < 40; ++dy)
            for (int dx = -70; dx < 40; ++dx) {
                const int x = int(i) * 120 + 100 + dx;
                const OffscreenGl::Pixel first = pixel(x, top + dy);
                ASSERT_TRUE(near(pixel(x, below + dy), first)) << cases[i].what << " at " << dx << ", " << dy;
                covered += near(first, kBackground) ? 0 : 1;
            }
        EXPECT_GT(covered, 0) << cases[i].what;
    }
    EXPECT_TRUE(near(pixel(596, below + 16), kBackground));
    for (int dy = 0; dy < 32; ++dy)
        for (int dx = 0; dx < 32; ++dx)
            ASSERT_TRUE(near(pixel(700 + dx, below + dy), kBackground)) << "at " << dx << ", " << dy;
}

TEST_F(ThingDrawingTest, ABuiltItemIsDrawnNoMoreOnceItsSpritesAreGone)
{
    draw(item(100), {100, 100});
    g_sprites.unload();
    draw(item(100), {200, 100});
    gl().finish();
    EXPECT_TRUE(near(pixel(116, 116), opaque(kRed)));
    EXPECT_TRUE(near(pixel(216, 116), kBackground));
}

TEST_F(ThingDrawingTest, ThingsWithALightAddItAtTheCentreOfWhatTheyCover)
{
    struct Recorder : LightSink
    {
        void addLightSource(LightView& view, const Point& center, float scale, const Light& light) override
        {
            calls.push_back({&view, center, scale, light});
        }
        struct Call
        {
            LightView* view;
            Point center;
            float scale;
            Light light;
        };
        std::vector<Call> calls;
    } recorder;
    // The drawing only hands the view on; it never looks inside.
    int storage = 0;
    auto* view = reinterpret_cast<LightView*>(&storage);

    thingdraw::setLightSink(&recorder);
    draw(item(102), {100, 100}, 1.0f, 0, 0, 0, view);
    draw(item(102), {100, 100}, 2.0f, 0, 0, 0, view);
    draw(item(102), {100, 100}, 1.0f, 0, 0, 0, nullptr);
    draw(item(100), {100, 100}, 1.0f, 0, 0, 0, view);
    thingdraw::setLightSink(nullptr);
    draw(item(102), {100, 100}, 1.0f, 0, 0, 0, view);

    ASSERT_EQ(recorder.calls.size(), 2u) << "only a type with a light, given a view and a sink";
    EXPECT_EQ(recorder.calls[0].view, view);
    EXPECT_EQ(recorder.calls[0].center, Point(115, 115));
    EXPECT_EQ(recorder.calls[0].scale, 1.0f);
    EXPECT_EQ(recorder.calls[0].light, (Light{5, 215}));
    EXPECT_EQ(recorder.calls[1].center, Point(131, 131));
    EXPECT_EQ(recorder.calls[1].scale, 2.0f);
}

} // namespace

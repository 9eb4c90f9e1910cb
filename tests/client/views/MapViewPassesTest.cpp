#include "client/draw/WorldDrawFixture.h"

#include "client/views/MapView.h"
#include "client/views/ShaderManager.h"
#include "client/world/AnimatedText.h"
#include "client/world/Item.h"
#include "client/world/Missile.h"
#include "client/world/Monster.h"
#include "client/world/StaticText.h"
#include "client/world/Tile.h"

#include "framework/graphics/Batcher.h"
#include "framework/graphics/Painter.h"
#include "framework/ui/UIManager.h"
#include "framework/ui/UIWidget.h"

#include <array>
#include <functional>
#include <set>
#include <sstream>

namespace {

using namespace drawtest;

/// The part of the screen a 15 x 11 view at 32 pixels per square fills one to one; the camera's
/// square starts at (224, 160) there.
const Rect kDest(0, 0, 480, 352);

constexpr Rgb kGround = {60, 60, 60};
constexpr Rgb kDeepGround = {0, 0, 160};
constexpr Rgb kBorder = {200, 0, 200};
constexpr Rgb kItem = {255, 0, 0};
constexpr Rgb kGreen = {0, 200, 0};
constexpr Rgb kYellow = {230, 230, 0};

enum Ids : uint16_t
{
    Ground = 100,
    Border = 101,
    Common = 102, ///< a red square from (8, 8) to (23, 23)
    DeepGround = 103,
    BigGround = 104, ///< a ground of 2 x 2 squares
    Lamp = 105,      ///< the common item's picture, with a light
    Roof = 106,      ///< a full ground
    Raised = 107,    ///< a green square that lifts what lies on it by 8 pixels
    Animated = 108,  ///< red and green in turn, 100 ms each
    Coins = 109,     ///< stackable: red, green or yellow by count
    Bottom = 110,    ///< a yellow bar, kept at the bottom
    Top = 111,       ///< a green square, kept on top
};

/// Writes down, in order, the things handed to the world painter and the texts drawn.
class PassRecorder : public WorldPainter
{
public:
    void drawThingType(const ThingType& type, const ThingDraw& draw) override
    {
        std::ostringstream out;
        out << (type.getCategory() == ThingCategoryMissile ? "missile " : "item ") << type.getId() << " " << draw.dest.x
            << "," << draw.dest.y;
        log.push_back(out.str());
    }
    int getExactSize(const ThingType&, int, int, int, int, int, FrameGroupType) override { return 32; }
    void setOpacity(float) override {}
    void drawBoundingRect(const Rect&, int, const Color&) override {}
    void drawText(const std::string& text, const std::string&, const Rect&, const Color&) override
    {
        log.push_back("text " + text);
    }

    std::vector<std::string> log;
};

class MapViewPassesTest : public WorldDrawFixture
{
protected:
    void SetUp() override
    {
        WorldDrawFixture::SetUp();
        loadTypes(3);
        view = std::make_shared<MapView>();
        g_map.setMapView(view);
    }

    /// The test's thing types and sprites; the common item shows sprite `commonSprite`.
    void loadTypes(uint32_t commonSprite)
    {
        DatWriter dat;
        dat.item().value(ThingAttrGround, 150).group({.sprites = {1}});
        dat.item().flag(ThingAttrGroundBorder).group({.sprites = {2}});
        dat.item().group({.sprites = {commonSprite}});
        dat.item().value(ThingAttrGround, 150).group({.sprites = {4}});
        dat.item().value(ThingAttrGround, 150).group({.width = 2, .height = 2, .sprites = {1, 1, 1, 1}});
        dat.item().light(3, 215).group({.sprites = {3}});
        dat.item().value(ThingAttrGround, 150).flag(ThingAttrFullGround).group({.sprites = {1}});
        dat.item().value(ThingAttrElevation, 8).group({.sprites = {5}});
        dat.item().group({.phases = 2, .sprites = {3, 5}});
        dat.item().flag(ThingAttrStackable).group({.patternX = 4, .patternY = 2, .sprites = {3, 5, 6, 3, 5, 6, 3, 5}});
        dat.item().flag(ThingAttrOnBottom).group({.sprites = {6}});
        dat.item().flag(ThingAttrOnTop).group({.sprites = {5}});
        // Effect 13 is the one an effect outfit hides a creature with.
        for (int i = 0; i < 13; ++i)
            dat.effect().group({});
        dat.missile().group({.patternX = 3, .patternY = 3, .sprites = {3, 3, 3, 3, 3, 3, 3, 3, 3}});
        SprWriter spr;
        spr.picture(spritePicture({{0, 0, 31, 31, kGround}}));     // 1
        spr.picture(spritePicture({{0, 28, 31, 31, kBorder}}));    // 2
        spr.picture(spritePicture({{8, 8, 23, 23, kItem}}));       // 3
        spr.picture(spritePicture({{0, 0, 31, 31, kDeepGround}})); // 4
        spr.picture(spritePicture({{4, 4, 27, 27, kGreen}}));      // 5
        spr.picture(spritePicture({{2, 20, 29, 25, kYellow}}));    // 6
        load(dat, spr);
    }

    void TearDown() override
    {
        view.reset();
        WorldDrawFixture::TearDown();
    }

    /// A lamp on floor 7 seen from above, with floor 6 drawn and its square over the lamp holding
    /// `roofItems`; lights on. Answers the square over the lamp.
    Position lampUnderRoof(std::initializer_list<uint16_t> roofItems)
    {
        const Position lamp(103, 100, 7);
        const Position roof(104, 101, 6);
        put(lamp, {Ground, Lamp});
        put(roof.translated(0, 1), {Common}); // floor 6 is drawn either way
        if (roofItems.size() > 0)
            put(roof, roofItems);
        view->setCameraPosition(Position(100, 100, 7));
        view->setDrawHigherFloors(true);
        view->setDrawLights(true);
        return roof;
    }

    /// The light sources a fresh frame gives.
    size_t drawnLights()
    {
        view->draw();
        return view->getLightView()->getLightSources().size();
    }

    static TilePtr put(const Position& position, std::initializer_list<uint16_t> items)
    {
        for (const uint16_t id : items)
            g_map.addThing(Item::create(id), position);
        return g_map.getTile(position);
    }

    /// The view shown in `kDest` on a red screen, read back.
    void show()
    {
        g_painter->clear(Color::red);
        view->drawToScreen(kDest);
        Painter::flushBatch();
        gl().finish();
    }

    /// Draws the floors with the recorder attached in place of the client's world painter.
    std::vector<std::string> recordFloors()
    {
        PassRecorder recorder;
        world::setPainter(&recorder);
        advance(1);
        view->drawToScreen(kDest);
        world::setPainter(&m_painter);
        return recorder.log;
    }

    MapViewPtr view;
};

TEST_F(MapViewPassesTest, GroundsAndItemsLandOnTheirSquaresAndUpperFloorsCoverDeeperOnes)
{
    // Underground floors 8 to 10 are drawn; a square of floor 9 lies one cell right and down.
    const Position camera(100, 100, 8);
    put(camera, {Ground});
    put(camera.translated(1, 0), {Ground, Common});
    put({99, 99, 9}, {DeepGround});   // under the camera's square: covered by floor 8
    put({101, 101, 9}, {DeepGround}); // where floor 8 has nothing
    view->setCameraPosition(camera);

    show();
    EXPECT_TRUE(near(gl().pixel(230, 170), opaque(kGround))) << "the camera's square";
    EXPECT_TRUE(near(gl().pixel(258, 162), opaque(kGround))) << "floor 8 over floor 9";
    EXPECT_TRUE(near(gl().pixel(272, 176), opaque(kItem))) << "the item in the middle of its square";
    EXPECT_TRUE(near(gl().pixel(300, 236), opaque(kDeepGround))) << "floor 9 where floor 8 has nothing";
    EXPECT_TRUE(near(gl().pixel(200, 170), {0, 0, 0, 255})) << "no tile: the frame's black";
    EXPECT_TRUE(near(gl().pixel(481, 170), {255, 0, 0, 255})) << "outside the destination";
}

TEST_F(MapViewPassesTest, ALightUnderAFullGroundOfAFloorAboveIsLeftOutOnlyWhileThatGroundLies)
{
    const Position roof = lampUnderRoof({});
    EXPECT_EQ(drawnLights(), 1u);

    put(roof, {Common});
    EXPECT_EQ(drawnLights(), 1u) << "not a full ground";
    g_map.addThing(Item::create(Roof), roof);
    EXPECT_EQ(drawnLights(), 0u);
    g_map.removeThing(g_map.getTile(roof)->getThings().front());
    EXPECT_EQ(drawnLights(), 1u);
    g_map.addThing(Item::create(Roof), roof);
    EXPECT_EQ(drawnLights(), 0u);

    // Changed while the lights are off: worked out when they come on.
    view->setDrawLights(false);
    g_map.removeThing(g_map.getTile(roof)->getThings().front());
    view->draw();
    view->setDrawLights(true);
    EXPECT_EQ(drawnLights(), 1u);
}

TEST_F(MapViewPassesTest, EachFloorDrawsGroundsThenBordersThenTheRestThenItsMissiles)
{
    const Position camera(100, 100, 8);
    put(camera.translated(-1, 0), {BigGround, Common}); // not single-sized: drawn whole, in the last pass
    put(camera, {Ground, Border, Common});
    put(camera.translated(1, 0), {Ground, Border, Common});
    put({100, 100, 9}, {DeepGround});
    auto missile = std::make_shared<Missile>();
    missile->setId(1);
    missile->setPath({100, 100, 9}, {100, 100, 9});
    g_map.addThing(missile, {100, 100, 9});
    view->setCameraPosition(camera);

    // The camera's square starts at (256, 192) in the frame buffer; floor 9 lies one cell further.
    EXPECT_EQ(recordFloors(), (std::vector<std::string>{
                                  "item 103 288,224",
                                  "missile 1 288,224",
                                  "item 100 256,192",
                                  "item 100 288,192",
                                  "item 101 256,192",
                                  "item 101 288,192",
                                  "item 104 224,192",
                                  "item 102 224,192",
                                  "item 102 256,192",
                                  "item 102 288,192",
                              }));

    view->setDrawMissiles(false);
    const auto withoutMissiles = recordFloors();
    EXPECT_EQ(std::count(withoutMissiles.begin(), withoutMissiles.end(), "missile 1 288,224"), 0);
}

TEST_F(MapViewPassesTest, AnItemGivenAnotherTypeOnItsSquareChangesWhatTheViewDrawsAndCovers)
{
    // A ground that becomes two squares wide leaves the grounds pass for the last one, drawn whole.
    const Position camera(100, 100, 8);
    const TilePtr tile = put(camera, {Ground, Common});
    put(camera.translated(1, 0), {Ground});
    view->setCameraPosition(camera);
    EXPECT_EQ(recordFloors(), (std::vector<std::string>{"item 100 256,192", "item 100 288,192", "item 102 256,192"}));
    tile->getThings().front()->setId(BigGround);
    EXPECT_EQ(recordFloors(), (std::vector<std::string>{"item 100 288,192", "item 104 256,192", "item 102 256,192"}));

    // A common item above the lamp's square that becomes a full ground hides the lamp's light.
    const TilePtr roofTile = g_map.getTile(lampUnderRoof({Common}));
    EXPECT_EQ(drawnLights(), 1u);
    roofTile->getThings().front()->setId(Roof);
    EXPECT_EQ(drawnLights(), 0u);
    roofTile->getThings().front()->setId(Common);
    EXPECT_EQ(drawnLights(), 1u);
}

TEST_F(MapViewPassesTest, StaticTextsOnTheCameraFloorAndAnimatedTextsWithTilePingsLast)
{
    const Position camera(100, 100, 7);
    view->setCameraPosition(camera);
    auto say = std::make_shared<StaticText>();
    say->addMessage("Ann", Qvc::MessageSay, "hi");
    g_map.addThing(say, camera);
    auto below = std::make_shared<StaticText>();
    below->addMessage("Bob", Qvc::MessageSay, "down");
    g_map.addThing(below, {100, 100, 8}); // another floor, but a spoken message
    auto animated = [](const std::string& text, uint8_t mode, const Position& at) {
        auto made = std::make_shared<AnimatedText>();
        made->setText(text);
        made->setMode(mode);
        g_map.addThing(made, at);
    };
    animated("ping", 2, camera);
    animated("7", 0, camera.translated(1, 0));
    animated("9", 0, {100, 100, 8}); // another floor: not shown

    const auto texts = [this] {
        std::vector<std::string> drawn;
        for (const std::string& line : recordFloors())
            if (line.starts_with("text "))
                drawn.push_back(line.substr(5));
        return drawn;
    };
    struct Case
    {
        bool statics, animateds, pings;
        size_t count;
        std::vector<std::string> last;
    };
    const Case cases[] = {
        {true, true, true, 4, {"7", "ping"}},
        {true, true, false, 3, {"7"}},
        {true, false, true, 2, {}},
        {false, true, true, 2, {"7", "ping"}},
    };
    for (const Case& c : cases) {
        view->setDrawStaticTexts(c.statics);
        view->setDrawAnimatedTexts(c.animateds);
        view->setDrawTilePings(c.pings);
        const auto drawn = texts();
        SCOPED_TRACE(::testing::Message() << c.statics << c.animateds << c.pings);
        ASSERT_EQ(drawn.size(), c.count);
        EXPECT_TRUE(std::equal(c.last.rbegin(), c.last.rend(), drawn.rbegin()));
    }
}

/// Hands everything to another world painter, counting the thing types drawn; `walks` makes the map
/// view walk the stacks as it does for painters of its own.
class ForwardingPainter : public WorldPainter
{
public:
    ForwardingPainter(WorldPainter& inner, bool walks) : m_inner(inner), m_walks(walks) {}

    void drawThingType(const ThingType& type, const ThingDraw& draw) override
    {
        ++thingTypes;
        m_inner.drawThingType(type, draw);
    }
    bool drawsThingTypesWithPainter() const override { return !m_walks; }
    void drawCreature(Creature& creature, const Point& dest, float scale, bool animate, LightView* light) override
    {
        m_inner.drawCreature(creature, dest, scale, animate, light);
    }
    int getExactSize(const ThingType& type, int layer, int x, int y, int z, int phase, FrameGroupType group) override
    {
        return m_inner.getExactSize(type, layer, x, y, z, phase, group);
    }
    void setOpacity(float opacity) override { m_inner.setOpacity(opacity); }
    void drawBoundingRect(const Rect& rect, int width, const Color& color) override
    {
        m_inner.drawBoundingRect(rect, width, color);
    }
    void drawText(const std::string& text, const std::string& font, const Rect& rect, const Color& color) override
    {
        m_inner.drawText(text, font, rect, color);
    }

    int thingTypes = 0;

private:
    WorldPainter& m_inner;
    bool m_walks;
};

class MapViewDrawListTest : public MapViewPassesTest
{
protected:
    void SetUp() override
    {
        MapViewPassesTest::SetUp();
        g_shaders.init();
        ASSERT_TRUE(
            g_shaders.createFragmentShaderFromCode("blue", "void main() { gl_FragColor = vec4(0.0, 0.0, 1.0, 1.0); }"));
        g_map.setLight({60, 215});
        view->setCameraPosition(kCamera);
        view->setDrawLights(true);
    }
    void TearDown() override
    {
        g_shaders.terminate();
        MapViewPassesTest::TearDown();
    }

    /// The screen after `shown` was shown, and the light sources it gathered.
    std::pair<std::vector<uint8_t>, size_t> screenOf(MapView& shown)
    {
        g_painter->clear(Color::red);
        shown.drawToScreen(kDest);
        Painter::flushBatch();
        return {gl().pixels(), shown.getLightView()->getLightSources().size()};
    }

    /// Shows the view, which keeps its draw lists from frame to frame, then a view made afresh that walks
    /// the stacks: the two pictures and their lights must be the same. Answers the first picture.
    std::vector<uint8_t> expectSameAsAFreshView(const std::string& what)
    {
        advance(1);
        ForwardingPainter replaying(m_painter, false);
        world::setPainter(&replaying);
        const auto kept = screenOf(*view);
        auto fresh = std::make_shared<MapView>();
        fresh->setCameraPosition(view->getCameraPosition());
        fresh->setDrawLights(true);
        fresh->setMapShader(view->getMapShader());
        ForwardingPainter walking(m_painter, true);
        world::setPainter(&walking);
        const auto walked = screenOf(*fresh);
        world::setPainter(&m_painter);
        EXPECT_TRUE(kept.first == walked.first) << what;
        EXPECT_EQ(kept.second, walked.second) << what;
        EXPECT_LT(replaying.thingTypes, walking.thingTypes) << what << ": the kept view replays its lists";
        return kept.first;
    }

    /// The pixel at a screen point of a picture.
    OffscreenGl::Pixel pixelOf(const std::vector<uint8_t>& picture, const Point& point)
    {
        const size_t at = (size_t(point.y) * size_t(gl().width()) + size_t(point.x)) * 4;
        return {picture[at], picture[at + 1], picture[at + 2], picture[at + 3]};
    }

    /// The camera's square starts at (224, 160) on the screen.
    static Point screenPoint(const Position& position, int x, int y)
    {
        return {224 + (position.x - kCamera.x) * 32 + x, 160 + (position.y - kCamera.y) * 32 + y};
    }

    static constexpr Position kCamera{100, 100, 7};
};

TEST_F(MapViewDrawListTest, AKeptListDrawsLikeTheStackAfterEveryChangeOfTheTile)
{
    const Position square = kCamera;
    const Position lamp = kCamera.translated(1, 0);
    put(square, {Ground, Border, Bottom, Common, Coins});
    put(lamp, {Ground, Lamp, Top});
    put(kCamera.translated(-1, 1), {Ground, Common});
    const TilePtr tile = g_map.getTile(square);
    expectSameAsAFreshView("first frame");
    expectSameAsAFreshView("nothing changed");

    const auto itemOf = [&](uint16_t id) {
        for (const ThingPtr& thing : tile->getThings())
            if (thing->getId() == id)
                return std::static_pointer_cast<Item>(thing);
        return ItemPtr();
    };
    struct Case
    {
        const char* what;
        std::function<void()> change;
        Point probe; ///< a pixel of the square that the change turns into another colour
    };
    const Case cases[] = {
        // The floor's grounds and borders are replayed together: a change of one square's shows.
        {"a ground of another kind", [&] { itemOf(Ground)->setId(DeepGround); }, {2, 2}},
        {"the border taken off", [&] { g_map.removeThing(itemOf(Border)); }, {16, 30}},
        {"a border put back", [&] { g_map.addThing(Item::create(Border), square); }, {16, 30}},
        {"a thing added", [&] { g_map.addThing(Item::create(Raised), square); }, {6, 6}},
        {"a thing taken off", [&] { g_map.removeThing(itemOf(Raised)); }, {6, 6}},
        {"an id", [&] { itemOf(Common)->setId(Raised); }, {6, 6}},
        {"a count", [&] { itemOf(Coins)->setCount(2); }, {8, 8}},
        // The common item is green now, and the coins lie on it 8 pixels higher.
        {"a colour", [&] { itemOf(Raised)->setColor(Color::blue); }, {24, 24}},
        {"a shader", [&] { itemOf(Raised)->setShader("blue"); }, {24, 24}},
        {"a mark", [&] { itemOf(Raised)->setMarked("yellow"); }, {30, 30}},
        {"hidden", [&] { tile->getThings().back()->hide(); }, {24, 24}},
        {"shown again", [&] { tile->getThings().back()->show(); }, {24, 24}},
    };
    std::vector<uint8_t> before = expectSameAsAFreshView("before the changes");
    for (const Case& c : cases) {
        c.change();
        const std::vector<uint8_t> after = expectSameAsAFreshView(c.what);
        const Point probe = screenPoint(square, c.probe.x, c.probe.y);
        EXPECT_NE(pixelOf(before, probe), pixelOf(after, probe)) << c.what << " shows";
        before = after;
    }
}

TEST_F(MapViewDrawListTest, ReloadedTypesAndAnimatedItemsAreDrawnAnew)
{
    const Position animated = kCamera.translated(2, 0);
    put(kCamera, {Ground, Common});
    put(animated, {Ground, Animated});
    const Point common = screenPoint(kCamera, 16, 16);
    const Point moving = screenPoint(animated, 6, 6);
    const std::vector<uint8_t> first = expectSameAsAFreshView("first frame");

    // The animation steps every 100 ms: the item shows each of its phases, as a fresh view shows it.
    std::set<OffscreenGl::Pixel> shown;
    for (int i = 0; i < 4; ++i) {
        advance(50);
        shown.insert(pixelOf(expectSameAsAFreshView("animated"), moving));
    }
    EXPECT_EQ(shown.size(), 2u) << "both phases";

    loadTypes(5);
    const std::vector<uint8_t> reloaded = expectSameAsAFreshView("types reloaded");
    EXPECT_NE(pixelOf(first, common), pixelOf(reloaded, common)) << "the common item's new picture";
}

class MapViewCreaturesTest : public MapViewPassesTest
{
protected:
    void SetUp() override
    {
        MapViewPassesTest::SetUp();
        g_ui.init();
        loadFont();
    }
    void TearDown() override
    {
        g_ui.terminate();
        MapViewPassesTest::TearDown();
    }
};

TEST_F(MapViewCreaturesTest, InformationAndWidgetsFollowTheCreaturesSquareOnTheScreen)
{
    const Position camera(100, 100, 7);
    put(camera, {Ground});
    put(camera.translated(2, 1), {Ground});
    auto rat = std::make_shared<Monster>();
    rat->setId(0x40000001);
    rat->setName("Rat");
    rat->setHealthPercent(100);
    g_map.addThing(rat, camera.translated(2, 1));
    auto badge = std::make_shared<UIWidget>();
    badge->setRect(Rect(0, 0, 10, 6));
    rat->addBottomWidget(badge);
    view->setCameraPosition(camera);

    // Half the screen's scale: the view shown in a 240 x 176 destination.
    const Rect half(0, 0, 240, 176);
    g_batcher.enable();
    view->drawToScreen(half);
    const auto quads = queuedQuads();
    g_batcher.disable();
    // The square (102, 101) starts at (320, 224) in the frame buffer, whose shown part begins at
    // (32, 32): (144, 96) on the screen. Information sits at (16, -2) of it, widgets at (16, 16), both
    // in pixels of the frame buffer.
    const std::vector<Rect> bars = quadsOf(quads, Color::black);
    ASSERT_FALSE(bars.empty());
    EXPECT_EQ(bars.front(), Rect(int(152 - 13.5), 95, 27, 4));
    EXPECT_EQ(badge->getRect(), Rect(147, 101, 10, 6));

    // An effect outfit of this kind hides a creature that is no player: nothing over it.
    Outfit hidden;
    hidden.setCategory(ThingCategoryEffect);
    hidden.setAuxId(13);
    rat->setOutfit(hidden);
    badge->setRect(Rect(0, 0, 10, 6));
    advance(1);
    g_batcher.enable();
    view->drawToScreen(half);
    const auto none = queuedQuads();
    g_batcher.disable();
    EXPECT_TRUE(quadsOf(none, Color::black).empty());
    EXPECT_EQ(badge->getRect(), Rect(0, 0, 10, 6));
}

} // namespace

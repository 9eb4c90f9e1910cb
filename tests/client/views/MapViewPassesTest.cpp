#include "client/draw/WorldDrawFixture.h"

#include "client/luaapi/ClientLuaApiSegments.h"
#include "client/views/MapView.h"
#include "client/views/ShaderManager.h"
#include "client/world/AnimatedText.h"
#include "client/world/Effect.h"
#include "client/world/Item.h"
#include "client/world/LocalPlayer.h"
#include "client/world/Missile.h"
#include "client/world/Monster.h"
#include "client/world/StaticText.h"
#include "client/world/Tile.h"

#include "framework/graphics/Batcher.h"
#include "framework/graphics/Painter.h"
#include "framework/lua/LuaInterface.h"
#include "framework/ui/UIManager.h"
#include "framework/ui/UIWidget.h"
#include "support/PngWriter.h"

#include <array>
#include <functional>
#include <optional>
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
    Corpse = 112,    ///< a lying corpse of 2 x 2 squares, deep blue all over
    Glass = 113,     ///< see-through: the square under it on floor 8 shows a light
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
        dat.item().flag(ThingAttrLyingCorpse).group({.width = 2, .height = 2, .sprites = {4, 4, 4, 4}});
        dat.item().flag(ThingAttrTranslucent).group({.sprites = {3}});
        // Creature 1 is a green square facing any way.
        dat.creature().group({.patternX = 4, .sprites = {5, 5, 5, 5}});
        // Effect 1 is a yellow bar; effect 13 is the one an effect outfit hides a creature with.
        dat.effect().group({.phases = 2, .sprites = {6, 6}});
        for (int i = 1; i < 13; ++i)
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
        if (g_lua.isInitialized())
            g_lua.closeLuaState();
        MapViewPassesTest::TearDown();
    }

    /// The screen after `shown` was shown, in a batch as the client shows it when `batched`, and the light
    /// sources it gathered.
    std::pair<std::vector<uint8_t>, size_t> screenOf(MapView& shown, bool batched = true)
    {
        g_painter->clear(Color::red);
        if (batched)
            g_batcher.enable();
        shown.drawToScreen(kDest);
        g_batcher.disable();
        return {gl().pixels(), lightsOf(shown)};
    }

    static size_t lightsOf(const MapView& shown)
    {
        return shown.getLightView() ? shown.getLightView()->getLightSources().size() : 0;
    }

    /// Shows the view, which keeps its draw lists from frame to frame, in a batch, then a view made afresh
    /// that walks the stacks, outside one: the two pictures and their lights must be the same. Answers the
    /// first picture.
    std::vector<uint8_t> expectSameAsAFreshView(const std::string& what)
    {
        advance(1);
        m_replaying.thingTypes = 0;
        world::setPainter(&m_replaying);
        const auto kept = screenOf(*view);
        auto fresh = std::make_shared<MapView>();
        if (view->isFollowingCreature())
            fresh->followCreature(view->getFollowingCreature());
        else
            fresh->setCameraPosition(view->getCameraPosition());
        fresh->setDrawLights(view->isDrawingLights());
        fresh->setDrawHigherFloors(view->isDrawingHigherFloors());
        if (view->getLockedFirstVisibleFloor() != -1)
            fresh->lockVisibleFloor(view->getLockedFirstVisibleFloor());
        fresh->setMapShader(view->getMapShader());
        if (!markerFile.empty())
            fresh->setTooltipTexture(markerFile);
        ForwardingPainter walking(m_painter, true);
        world::setPainter(&walking);
        const auto walked = screenOf(*fresh, false);
        EXPECT_TRUE(kept.first == walked.first) << what;
        EXPECT_EQ(kept.second, walked.second) << what;
        for (int z = 0; z < Map::kFloors; ++z)
            EXPECT_EQ(view->getVisibleTiles(z), fresh->getVisibleTiles(z)) << what << ": the tiles of floor " << z;
        // A map with nothing on it leaves nothing to replay.
        if (walking.thingTypes > 0) {
            EXPECT_LT(m_replaying.thingTypes, walking.thingTypes) << what << ": the kept view replays its lists";
        }
        // A second frame alike: from it on the view keeps its floors' pictures, and the next change has to
        // reach a kept picture to show.
        world::setPainter(&m_replaying);
        advance(1);
        screenOf(*view);
        world::setPainter(&m_painter);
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
    /// The kept view's painter, one for the whole test: a view keeps its pictures only for the painter it
    /// drew them with.
    ForwardingPainter m_replaying{m_painter, false};
    /// The tooltip marker both views show, if any.
    std::string markerFile;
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

TEST_F(MapViewDrawListTest, EveryChangeOfASquareOrOfTheViewShowsInTheNextFrame)
{
    // The map's centre, so that a smaller aware range drops squares. Set first: it drops what lies out
    // of the area, as floor 8 does; squares laid later stay until the area changes.
    g_map.setCentralPosition(kCamera);
    // Floor 7 is grounds from (96, 97) to (104, 103) with a lamp; floor 6 is one ground square, drawn
    // over (103, 101) of floor 7; floor 8 has grounds under (100, 100) to (101, 101).
    for (int x = 96; x <= 104; ++x)
        for (int y = 97; y <= 103; ++y)
            put({x, y, 7}, {Ground});
    put({103, 98, 7}, {Lamp});
    // On the scanned area's left column: a step east takes it out, and the step back brings it in again,
    // first of its diagonal, ahead of the squares that stayed.
    put({92, 100, 7}, {Ground});
    // Just ahead of it in the cache's order, a square that stays: after the step the tiles that follow
    // keep their own parts, not those of the square that left.
    put({93, 98, 7}, {Ground});
    // Below the picture, on the view range's last row once the camera is on (100, 99): in daylight the step
    // south back brings it into the range, without a change of the square, and its light shines.
    put({100, 107, 7}, {Ground, Lamp});
    const Position upper(104, 102, 6);
    put(upper, {Ground});
    for (int x = 100; x <= 101; ++x)
        for (int y = 100; y <= 101; ++y)
            put({x, y, 8}, {Ground});
    const Position lit(101, 100, 8);
    view->setDrawHigherFloors(true);
    view->lockVisibleFloor(6);

    // A creature that stays, on the square a corpse will lie over.
    const Position guarded(101, 99, 7);
    g_map.addThing(creatureOf(1), guarded);
    const Position corpse = guarded.translated(1, 1);

    const Position effectAt(98, 100, 7);
    auto effect = std::make_shared<Effect>();
    effect->setId(1);
    effect->setCustomDuration(60000);

    const Position walkFrom(98, 102, 7);
    const Position walkTo = walkFrom.translated(1, 0);
    const CreaturePtr walker = creatureOf(1);
    walker->setSpeed(0);

    const Position stepped(100, 102, 7);
    hooks.footprintId = 7;
    hooks.footprintProgram =
        g_shaders.createFragmentShaderFromCode("footprint", "void main() { gl_FragColor = vec4(1.0, 1.0, 1.0, 1.0); }");
    ASSERT_TRUE(hooks.footprintProgram);
    hooks.footprintTextures[Qvc::South] = makeSolidTexture(16, 16, {255, 255, 255, 255});

    const Position tipped(102, 102, 7);
    const ItemPtr tipItem = Item::create(Common);
    g_map.addThing(tipItem, tipped);
    writeFile(m_temp.path() / "marker.png", PngWriter::rgbaFile(6, 6, [](int, int) {
                  return std::array<uint8_t, 4>{0, 255, 255, 255};
              }));
    markerFile = "/marker.png";
    view->setTooltipTexture(markerFile);

    const ItemPtr raised = Item::create(Raised);
    const ItemPtr corpseItem = Item::create(Corpse);
    const ItemPtr glass = Item::create(Glass);

    // The oldest item of a pile, which lies at the end of the stack.
    const Position piled(97, 101, 7);
    const ItemPtr pileBottom = Item::create(Common);
    g_map.addThing(pileBottom, piled);
    g_map.addThing(Item::create(Common), piled);

    // An empty square of floor 6 drawn over the lamp, where a full ground hides the lamp's light; scripts
    // change it through the tile's own methods.
    const Position overLamp(104, 99, 6);
    g_lua.init();
    luaapi::registerThingClass(g_lua);
    luaapi::registerItemClass(g_lua);
    luaapi::registerTile(g_lua);
    g_lua.pushObject(g_map.createTile(overLamp));
    g_lua.setGlobal("square");
    g_lua.pushObject(Item::create(Roof));
    g_lua.setGlobal("roof");
    const auto script = [](const std::string& code) {
        g_lua.loadBuffer(code, "test");
        g_lua.safeCall(0, 0);
    };
    // Just right of the cached squares while the camera is on (100, 100): a lamp that a step east brings
    // into the cache, and its light with it.
    const Position farLamp(110, 100, 7);
    put(farLamp, {Ground, Lamp});
    // On the row below the picture, the last one cached: in daylight its light shines only while a step
    // north or south widens the view range by a row.
    put({100, 108, 7}, {Ground, Lamp});
    // The local player, whom the view follows in the last rows, and a creature that walks out of the
    // picture and back.
    const auto leader = creatureOf<LocalPlayer>(1);
    const CreaturePtr stroller = creatureOf(1);
    stroller->setLight({4, 215});
    // A step takes 375 ms.
    leader->setSpeed(0);
    stroller->setSpeed(0);
    const Position strollFrom(107, 100, 7); // the last column of the picture
    // A step as the server sends it; the map's centre moves with the followed creature's.
    const auto step = [&](const CreaturePtr& creature, Qvc::Direction direction, bool moveCentre) {
        const Position to = creature->getPosition().translatedToDirection(direction);
        g_map.removeThing(creature);
        creature->allowAppearWalk();
        g_map.addThing(creature, to);
        if (moveCentre)
            g_map.setCentralPosition(to);
    };
    const auto halfWay = [&](const CreaturePtr& creature) { advance(creature->getStepDuration() / 2); };
    const auto arrive = [&](const CreaturePtr& creature) { advance(creature->getStepDuration()); };
    const auto stepHalfWay = [&](Qvc::Direction direction) {
        step(leader, direction, true);
        halfWay(leader);
    };
    const auto moveLeader = [&](const Position& to) {
        g_map.addThing(leader, to);
        g_map.setCentralPosition(to);
    };

    struct Case
    {
        const char* what;
        std::function<void()> change;
        /// A screen pixel that the change turns into another colour, if it shows there.
        std::optional<Point> probe;
        /// Whether the change brings or takes away a light; with neither, nothing may change.
        bool lights = false;
        /// Whether the whole picture moves: some pixel changes.
        bool moves = false;
    };
    const Case cases[] = {
        {"an effect appears", [&] { g_map.addThing(effect, effectAt); }, screenPoint(effectAt, 16, 22)},
        {"the effect goes", [&] { g_map.removeThing(effect); }, screenPoint(effectAt, 16, 22)},
        {"a creature appears", [&] { g_map.addThing(walker, walkFrom); }, screenPoint(walkFrom, 16, 16)},
        // Half-way: drawn over both squares, from the one it walks over.
        {"the creature steps east",
         [&] {
             g_map.removeThing(walker);
             walker->allowAppearWalk();
             g_map.addThing(walker, walkTo);
             advance(walker->getStepDuration() / 2);
         },
         screenPoint(walkTo, 6, 16)},
        {"the creature leaves the map", [&] { g_map.removeThing(walker); }, screenPoint(walkTo, 6, 16)},
        {"a footprint", [&] { g_map.getTile(stepped)->addFootprint(7, Qvc::South); }, screenPoint(stepped, 2, 2)},
        {"the footprint's second is over", [&] { advance(Tile::kFootprintMs); }, screenPoint(stepped, 2, 2)},
        {"a tooltip", [&] { tipItem->setTooltip(Common, "name", "text"); }, screenPoint(tipped, 2, 2)},
        {"the tooltip cleared", [&] { tipItem->setTooltip(0, "", ""); }, screenPoint(tipped, 2, 2)},
        // Floor 6's square lies one square up and left of its place on floor 7.
        {"a thing added on the floor above", [&] { g_map.addThing(raised, upper); },
         screenPoint(upper.translated(-1, -1), 6, 6)},
        {"the thing taken off the floor above", [&] { g_map.removeThing(raised); },
         screenPoint(upper.translated(-1, -1), 6, 6)},
        {"the camera moved east", [&] { view->setCameraPosition(kCamera.translated(1, 0)); },
         screenPoint({104, 100, 7}, 16, 16)},
        {"the camera moved back", [&] { view->setCameraPosition(kCamera); }, screenPoint({104, 100, 7}, 16, 16)},
        {"lights off", [&] { view->setDrawLights(false); }, screenPoint(kCamera, 16, 16), true},
        {"lights on", [&] { view->setDrawLights(true); }, screenPoint(kCamera, 16, 16), true},
        // It reaches over the guarded square, whose creature is drawn again above it.
        {"a corpse over its neighbours", [&] { g_map.addThing(corpseItem, corpse); }, screenPoint(guarded, 1, 1)},
        {"the corpse taken away", [&] { g_map.removeThing(corpseItem); }, screenPoint(guarded, 1, 1)},
        // From underground only floors 8 to 10 are drawn: the square under the see-through one shows.
        {"the camera goes underground",
         [&] {
             view->unlockVisibleFloor();
             view->setCameraPosition(kCamera.translated(0, 0, 1));
         },
         screenPoint(kCamera.translated(-2, 0), 16, 16)},
        {"a see-through thing over a square below", [&] { g_map.addThing(glass, lit.translated(0, 0, -1)); },
         screenPoint(lit, 16, 16), true},
        {"the see-through thing taken away", [&] { g_map.removeThing(glass); }, screenPoint(lit, 16, 16), true},
        {"the camera back on the surface",
         [&] {
             view->setCameraPosition(kCamera);
             view->lockVisibleFloor(6);
         },
         screenPoint(kCamera.translated(-2, 0), 16, 16)},
        {"nothing", [] {}, std::nullopt},
        // Walking: each step seen half-way, while the view range is one square wider along its axes,
        // and once more when it is over.
        {"daylight: a lamp beyond the view range no longer lights the picture",
         [&] {
             g_map.setLight({255, 215});
         },
         screenPoint(kCamera, 16, 16), true},
        {"the view follows a creature on the camera's square",
         [&] {
             g_map.addThing(leader, kCamera);
             view->followCreature(leader);
         },
         screenPoint(kCamera, 16, 16)},
        {"the followed creature steps north", [&] { stepHalfWay(Qvc::North); }, std::nullopt, false, true},
        {"its step north is over", [&] { arrive(leader); }, std::nullopt, false, true},
        {"it steps south, back", [&] { stepHalfWay(Qvc::South); }, std::nullopt, false, true},
        {"its step south is over", [&] { arrive(leader); }, std::nullopt, false, true},
        {"it steps east: the lamp comes into the cache", [&] { stepHalfWay(Qvc::East); }, std::nullopt, true, true},
        {"its step east is over", [&] { arrive(leader); }, std::nullopt, false, true},
        {"it steps west, back", [&] { stepHalfWay(Qvc::West); }, std::nullopt, true, true},
        {"its step west is over", [&] { arrive(leader); }, std::nullopt, false, true},
        {"it steps north-east", [&] { stepHalfWay(Qvc::NorthEast); }, std::nullopt, true, true},
        {"its step north-east is over", [&] { arrive(leader); }, std::nullopt, false, true},
        {"it steps south-west, back", [&] { stepHalfWay(Qvc::SouthWest); }, std::nullopt, false, true},
        {"its step south-west is over", [&] { arrive(leader); }, std::nullopt, false, true},
        // Nothing but the creature's own move tells the view that its camera moved.
        {"it steps east while the map's centre stays",
         [&] {
             step(leader, Qvc::East, false);
             arrive(leader);
         },
         std::nullopt, true, true},
        {"it steps west while the map's centre stays",
         [&] {
             step(leader, Qvc::West, false);
             arrive(leader);
         },
         std::nullopt, true, true},
        {"a step walked ahead of the server: the lamp below the picture shines",
         [&] {
             leader->preWalk(Qvc::North);
             halfWay(leader);
         },
         std::nullopt, true, true},
        {"the server refuses the step half way",
         [&] {
             leader->cancelWalk(Qvc::North);
             advance(leader->getStepDuration());
         },
         std::nullopt, true, true},
        {"the followed creature goes down to the floor below", [&] { moveLeader(lit); }, std::nullopt, false, true},
        {"and back up", [&] { moveLeader(kCamera); }, std::nullopt, false, true},
        {"the followed creature is teleported three squares away", [&] { moveLeader(kCamera.translated(3, 2)); },
         std::nullopt, false, true},
        {"and back", [&] { moveLeader(kCamera); }, std::nullopt, false, true},
        {"another creature stands in the picture's last column", [&] { g_map.addThing(stroller, strollFrom); },
         screenPoint(strollFrom, 16, 16), true},
        {"it walks out of the picture",
         [&] {
             step(stroller, Qvc::East, false);
             halfWay(stroller);
         },
         screenPoint(strollFrom, 8, 16)},
        {"it is out of the picture", [&] { arrive(stroller); }, screenPoint(strollFrom, 24, 16)},
        {"it walks back into the picture",
         [&] {
             step(stroller, Qvc::West, false);
             halfWay(stroller);
         },
         screenPoint(strollFrom, 24, 16)},
        {"it is in the picture again", [&] { arrive(stroller); }, screenPoint(strollFrom, 8, 16)},
        {"the view's own camera again, at night",
         [&] {
             view->setCameraPosition(kCamera);
             g_map.setLight({60, 215});
         },
         screenPoint(kCamera, 16, 16), true},
        // Ground now: it lies on the ground, under the rest of the pile.
        {"the pile's oldest item turned ground", [&] { pileBottom->setId(DeepGround); }, screenPoint(piled, 2, 2)},
        {"a script lays a full ground on an empty square", [&] { script("square:addThing(roof, -1)"); },
         screenPoint(overLamp.translated(-1, -1), 16, 16), true},
        {"a script takes it away", [&] { script("square:removeThing(roof)"); },
         screenPoint(overLamp.translated(-1, -1), 16, 16), true},
        {"a script lays it again", [&] { script("square:addThing(roof, -1)"); },
         screenPoint(overLamp.translated(-1, -1), 16, 16), true},
        {"a script cleans the square", [&] { script("square:clean()"); },
         screenPoint(overLamp.translated(-1, -1), 16, 16), true},
        // Only below and to the left: a view's ranges follow the top and the right, which a view made
        // afresh would take smaller.
        {"the aware range shrunk",
         [&] {
             g_map.setAwareRange({8, 11, 1, 2});
         },
         screenPoint({96, 100, 7}, 16, 16)},
        {"the map cleaned", [&] { g_map.clean(); }, screenPoint(kCamera, 16, 16)},
    };
    std::vector<uint8_t> before = expectSameAsAFreshView("before the changes");
    size_t lightsBefore = lightsOf(*view);
    for (const Case& c : cases) {
        c.change();
        const std::vector<uint8_t> after = expectSameAsAFreshView(c.what);
        const size_t lightsAfter = lightsOf(*view);
        if (c.probe) {
            EXPECT_NE(pixelOf(before, *c.probe), pixelOf(after, *c.probe)) << c.what << " shows";
        }
        if (c.lights) {
            EXPECT_NE(lightsBefore, lightsAfter) << c.what << " changes the lights";
        }
        if (c.moves) {
            EXPECT_FALSE(before == after) << c.what << " moves the picture";
        }
        if (!c.probe && !c.lights && !c.moves) {
            EXPECT_TRUE(before == after) << c.what << " changes nothing";
        }
        before = after;
        lightsBefore = lightsAfter;
    }
    hooks.footprintProgram.reset();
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

TEST_F(MapViewPassesTest, AttachedEffectsFollowTheEffectSwitchOfTheViewThatDrawsThem)
{
    const Position camera(100, 100, 7);
    put(camera, {Ground});
    const CreaturePtr creature = creatureOf(1);
    g_map.addThing(creature, camera);
    creature->addEffect(1);
    view->setCameraPosition(camera);
    auto without = std::make_shared<MapView>();
    without->setCameraPosition(camera);
    without->setDrawEffects(false);

    // The effect's yellow bar reaches left of the creature's green square.
    const auto showsEffect = [this](MapView& shown) {
        advance(1);
        g_painter->clear(Color::red);
        shown.drawToScreen(kDest);
        Painter::flushBatch();
        return near(gl().pixel(226, 182), opaque(kYellow));
    };
    // Either may be the map's view.
    for (const MapViewPtr& mapView : {view, without}) {
        g_map.setMapView(mapView);
        EXPECT_TRUE(showsEffect(*view));
        EXPECT_FALSE(showsEffect(*without));
    }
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

TEST_F(MapViewCreaturesTest, InformationIsGreyExactlyWhileAFullGroundOfAFloorAboveCoversTheSquare)
{
    const Position camera(100, 100, 7);
    const Position square = camera.translated(2, 1);
    const Position roof(square.x + 1, square.y + 1, 6);
    put(camera, {Ground});
    // Larger than a square: the full ground over it covers it, yet does not hide it, so that it stays cached.
    put(square, {BigGround});
    put(roof.translated(0, 1), {Common}); // floor 6 is drawn either way
    auto rat = std::make_shared<Monster>();
    rat->setId(0x40000001);
    rat->setName("Rat");
    rat->setHealthPercent(100);
    g_map.addThing(rat, square);
    view->setCameraPosition(camera);
    view->setDrawHigherFloors(true);

    const Color grey(96, 96, 96);
    const auto showsGrey = [&] {
        advance(1);
        g_batcher.enable();
        view->drawToScreen(kDest);
        const auto quads = queuedQuads();
        g_batcher.disable();
        return !quadsOf(quads, grey).empty();
    };
    // Without the light map, which would otherwise have worked out what each cached square lies under.
    EXPECT_FALSE(showsGrey());
    g_map.addThing(Item::create(Roof), roof);
    EXPECT_TRUE(showsGrey());
    g_map.removeThing(g_map.getTile(roof)->getThings().front());
    EXPECT_FALSE(showsGrey());
    // The camera's step brings the square to another cell of the cache.
    g_map.addThing(Item::create(Roof), roof);
    EXPECT_TRUE(showsGrey());
    view->setCameraPosition(camera.translated(1, 0));
    EXPECT_TRUE(showsGrey());
    g_map.removeThing(g_map.getTile(roof)->getThings().front());
    EXPECT_FALSE(showsGrey());
}

} // namespace

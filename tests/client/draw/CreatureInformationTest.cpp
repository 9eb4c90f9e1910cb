/*
 * Checks where and in what order a creature's bars, name, title, status pictures, text and
 * attached widgets are drawn. The information tests set up a creature, let drawInformation fill
 * the batcher's queue and compare the queued quads, told apart by colour, height or texture, with
 * positions worked out by hand. The widget tests call drawWidgets instead and look at the widgets'
 * rectangles, at the order in which they were moved and at one drawn pixel. Titles and race
 * indicators are switched by static setters on Creature, so a test that turns one off turns it on
 * again before it ends.
 */
#include "WorldDrawFixture.h"

#include "client/draw/CreatureInformation.h"
#include "client/world/LocalPlayer.h"
#include "client/world/Monster.h"
#include "client/world/WorldSeams.h"

#include "framework/graphics/BitmapFont.h"
#include "framework/graphics/Texture.h"
#include "framework/ui/UIManager.h"
#include "framework/ui/UIWidget.h"

namespace {

using namespace drawtest;

// Large enough that points such as (100, 50) or (200, 100) leave the name and bars where they
// fall; only the edge test picks points that push them against this rectangle.
const Rect kView(0, 0, 800, 600);
const Color kMana(21, 185, 255);

/// Status pictures of one colour each, as big as their file name's number says ("11" is 11 x 11).
class SolidPictures : public TextureSource
{
public:
    TexturePtr getTexture(const std::string& fileName, Size& size) override
    {
        // The name has to begin with a number, as std::stoi throws otherwise.
        const int side = std::stoi(fileName);
        size = Size(side, side);
        auto texture = GlFixture::makeSolidTexture(side, side, {255, 255, 255, 255});
        loaded[fileName] = texture;
        return texture;
    }
    // Holds each texture under its file name so that a quad can be traced back to its picture by
    // pointer. Asking for the same name again replaces the entry, and operator[] on a name that
    // was never requested adds a null one.
    std::map<std::string, TexturePtr> loaded;
};

// Offers a monster called "Rat" at half health, plus helpers that turn a draw call into quads and
// quads into glyph rectangles.
class CreatureInformationTest : public WorldDrawFixture
{
protected:
    void SetUp() override
    {
        WorldDrawFixture::SetUp();
        // Empty type and sprite files are enough: these tests draw no creature sprite, only what
        // surrounds it.
        load(DatWriter(), SprWriter());
        loadFont();
        m_font = g_fonts.getFont("verdana-11px-rounded");
        world::setTextureSource(&m_pictures);
        m_monster = std::make_shared<Monster>();
        m_monster->setName("Rat");
        m_monster->setHealthPercent(50);
    }

    void TearDown() override
    {
        // m_pictures is a member of this fixture, so the global source must stop pointing at it
        // before the fixture is destroyed.
        world::setTextureSource(nullptr);
        WorldDrawFixture::TearDown();
    }

    /// What the information of a creature queues.
    std::vector<QueuedQuad> information(Creature& creature, const Point& point,
                                        uint32_t flags = DrawBars | DrawNames | DrawManaBarOthers, bool useGray = false)
    {
        // The quads are read while the batcher is still enabled, between queueing and disabling.
        // The default flags leave out DrawManaBar, which is the local player's own switch.
        g_batcher.enable();
        creaturedraw::drawInformation(creature, point, kView, useGray, flags);
        auto quads = queuedQuads();
        g_batcher.disable();
        return quads;
    }

    /// The glyphs (the quads higher than a bar's fill) of a colour.
    static std::vector<Rect> glyphsOf(const std::vector<QueuedQuad>& quads, const Color& color)
    {
        // Bar fills are 2 high and share colours with text (the health fill with the name), so
        // height separates them. Do not ask for black: the bars' backs are 4 high and would pass
        // as glyphs.
        std::vector<Rect> glyphs;
        for (const Rect& rect : quadsOf(quads, color))
            if (rect.height() > 2)
                glyphs.push_back(rect);
        return glyphs;
    }

    Size textSize(const std::string& text) const { return m_font->calculateTextRectSize(text); }

    /// The name's rectangle over a point, inside the whole view.
    Rect nameRect(const std::string& name, const Point& point) const
    {
        // The cast drops the half pixel: a name 17 wide over x 100 starts at int(91.5) = 91.
        // Nothing is clamped here, so use it only for points well inside the view.
        const Size size = textSize(name);
        return Rect(int(point.x - size.width() * 0.5), point.y - 12, size.width(), size.height());
    }

    BitmapFontPtr m_font;
    SolidPictures m_pictures;
    std::shared_ptr<Monster> m_monster;
};

TEST_F(CreatureInformationTest, BarsStackBelowTheInformationPoint)
{
    m_monster->setManaPercent(40);
    // The bar starts before the clock moves, so 500 of its 1000 ms have passed when it is drawn.
    m_monster->setProgressBar(1000, true);
    advance(500);
    const auto quads = information(*m_monster, Point(100, 50));

    // A back is 27 x 4 with its fill inset by one pixel, leaving 25 x 2. Bars step down by 3
    // rather than 4, so neighbours share a border row: y 50, 53, 56.
    EXPECT_EQ(quadsOf(quads, Color::black),
              (std::vector<Rect>{Rect(86, 50, 27, 4), Rect(86, 53, 27, 4), Rect(86, 56, 27, 4)}))
        << "health, mana and progress, each from the bottom row of the one above";
    // The name and percentage glyphs have this colour too; front() relies on the bar's fill being
    // queued before them. 50 % of 25 is 12.5, cut to 12.
    EXPECT_EQ(quadsOf(quads, m_monster->getHealthColor()).front(), Rect(87, 51, 12, 2)) << "50 % of 25 pixels";
    EXPECT_EQ(quadsOf(quads, kMana), std::vector<Rect>{Rect(87, 54, 10, 2)});
    EXPECT_EQ(quadsOf(quads, Color::white), std::vector<Rect>{Rect(87, 57, 12, 2)}) << "the progress at 50 %";

    // Grey when asked; no mana bar of others without its flag, and none for a creature without mana.
    const auto grey = information(*m_monster, Point(100, 50), DrawBars, true);
    EXPECT_EQ(quadsOf(grey, Color(96, 96, 96)).size(), 1u);
    EXPECT_EQ(quadsOf(grey, Color::black).size(), 2u) << "health and progress";
}

TEST_F(CreatureInformationTest, TheLocalPlayerHasItsOwnBarSwitches)
{
    const auto player = std::make_shared<LocalPlayer>();
    player->setName("Me");
    player->setHealthPercent(100);
    // The player's mana bar follows DrawManaBar alone, DrawManaBarOthers has no effect on it, and
    // DrawArcs removes both bars.
    const struct
    {
        uint32_t flags;
        size_t bars;
    } cases[] = {
        {DrawBars, 1},
        {DrawBars | DrawManaBar, 2},
        {DrawBars | DrawManaBar | DrawArcs, 0},
        {DrawBars | DrawManaBarOthers, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(quadsOf(information(*player, Point(100, 50), c.flags), Color::black).size(), c.bars) << c.flags;

    // Its companion's name, up and left of the point, while the outfit has a companion (in the green of
    // full health: the name is drawn in another colour here).
    player->setHealthPercent(50);
    player->setCompanionName("Pet");
    const Color green(0, 188, 0);
    EXPECT_TRUE(glyphsOf(information(*player, Point(200, 100)), green).empty());
    Outfit outfit;
    outfit.setId(0);
    outfit.setCompanion(1);
    // The companion's name needs both the text and an outfit with a companion; the text alone drew
    // nothing above.
    player->setOutfit(outfit);
    const Size label = textSize("Pet");
    // The label is centred 64 left of the point and starts 60 above it.
    EXPECT_EQ(boundsOf(glyphsOf(information(*player, Point(200, 100)), green)).topLeft(),
              Point(int(200 - 64 - label.width() * 0.5), 100 - 60));
    EXPECT_TRUE(glyphsOf(information(*player, Point(200, 100), DrawBars), green).empty());
}

TEST_F(CreatureInformationTest, TitleNameAndPercentageSitAroundTheNameRectangle)
{
    m_monster->setTitle("Sir");
    m_monster->setTitleColor(Color::yellow);
    const Point point(200, 100);
    const Rect name = nameRect("Rat", point);
    const auto quads = information(*m_monster, point);

    // The name and the percentage are both in the health colour: the name from the name rectangle's
    // corner, the percentage 4 pixels left of it.
    const Rect named = boundsOf(glyphsOf(quads, m_monster->getHealthColor()));
    const Size percent = textSize("50%");
    EXPECT_EQ(named.topLeft(), Point(name.left() - percent.width() - 4, name.top()));
    EXPECT_EQ(named.bottom(), name.bottom());
    const Size title = textSize("Sir");
    EXPECT_EQ(boundsOf(glyphsOf(quads, Color::yellow)).topLeft(),
              Point(name.left() + name.width() / 2 - title.width() / 2, name.top() - title.height()));

    // Titles off: no title; names off: bars only.
    Creature::setDrawTitles(false);
    EXPECT_TRUE(glyphsOf(information(*m_monster, point), Color::yellow).empty());
    Creature::setDrawTitles(true);
    EXPECT_TRUE(glyphsOf(information(*m_monster, point, DrawBars), m_monster->getHealthColor()).empty());
    // A hidden name takes the title and the percentage with it even though DrawNames is set, while
    // the health bar stays.
    m_monster->setNameHidden(true);
    const auto hidden = information(*m_monster, point);
    EXPECT_TRUE(glyphsOf(hidden, m_monster->getHealthColor()).empty());
    EXPECT_TRUE(glyphsOf(hidden, Color::yellow).empty());
    EXPECT_EQ(quadsOf(hidden, Color::black).size(), 1u);
}

TEST_F(CreatureInformationTest, TheNameFollowsTheLoadedFonts)
{
    const Point point(200, 100);
    const auto glyphs = [&] { return glyphsOf(information(*m_monster, point), m_monster->getHealthColor()); };
    const auto drawn = glyphs();
    ASSERT_FALSE(drawn.empty());

    // Without its font the name falls back to the empty default one; loaded again, it is drawn as before.
    g_fonts.clearFonts();
    EXPECT_TRUE(glyphs().empty());
    loadFont();
    EXPECT_EQ(glyphs(), drawn);
}

TEST_F(CreatureInformationTest, AtTheEdgesOfTheViewTheNameAndTheBarsKeepTheirGap)
{
    // With y 5 the name would start at -7 and is pushed to 0. With y 598 a bar 4 high must start
    // at 596 to end at the view's 600, and the name goes to 584.
    const struct
    {
        Point point;
        bool mana;
        int barTop;
        int nameTop;
    } cases[] = {
        {{100, 5}, false, 12, 0},     // the name against the top: the bars 12 below it
        {{100, 5}, true, 24, 0},      // 24 for a creature with mana
        {{100, 598}, false, 596, 584} // the bars against the bottom: the name 12 above them
    };
    for (const auto& c : cases) {
        const auto creature = std::make_shared<Monster>();
        creature->setName("Rat");
        if (c.mana)
            creature->setManaPercent(100);
        // DrawManaBarOthers is left out, so the 24 pixel gap depends on the creature having mana,
        // not on its mana bar being drawn.
        const auto quads = information(*creature, c.point, DrawBars | DrawNames);
        EXPECT_EQ(quadsOf(quads, Color::black).front().top(), c.barTop) << c.point;
        EXPECT_EQ(boundsOf(glyphsOf(quads, creature->getHealthColor())).top(), c.nameTop) << c.point;
    }
}

TEST_F(CreatureInformationTest, DeadCreaturesShowNothingUnlessTheirBarsAreHidden)
{
    m_monster->setHealthPercent(0);
    EXPECT_TRUE(information(*m_monster, Point(100, 50)).empty());
    // Zero health suppresses everything only while the health bar is not hidden; with it hidden
    // the name is still drawn.
    m_monster->setHealthBarHidden(true);
    const auto quads = information(*m_monster, Point(100, 50));
    EXPECT_TRUE(quadsOf(quads, Color::black).empty());
    EXPECT_FALSE(glyphsOf(quads, m_monster->getHealthColor()).empty());
}

TEST_F(CreatureInformationTest, StatusPicturesSitByTheBarsAndTheTextBelowThePoint)
{
    m_monster->setSkull(1);
    m_monster->setSkullTexture("11");
    m_monster->setShield(1);
    m_monster->setShieldTexture("12", false);
    m_monster->setEmblem(1);
    m_monster->setEmblemTexture("13");
    m_monster->setTypeTexture("14"); // type 255: not shown
    m_monster->setRace(1);
    m_monster->setRaceTexture("15");
    m_monster->setText("hi", Color::teal);
    const Point point(100, 50);
    const auto quads = information(*m_monster, point);

    // Gives the corner of the first quad with the file's texture, or (-1, -1) when none was
    // queued.
    const auto placed = [&](const std::string& file) {
        for (const QueuedQuad& quad : quads)
            if (quad.texture == m_pictures.loaded[file].get())
                return quad.rect.topLeft();
        return Point(-1, -1);
    };
    // The bar runs from x 86 at y 50.
    EXPECT_EQ(placed("11"), Point(111, 55));
    EXPECT_EQ(placed("12"), Point(99, 55));
    EXPECT_EQ(placed("13"), Point(111, 66));
    EXPECT_EQ(placed("14"), Point(-1, -1));
    const Rect name = nameRect("Rat", point);
    // right() and bottom() are the last pixels inside the rectangle, so three columns stay free
    // between the name and the picture.
    EXPECT_EQ(placed("15"), Point(name.right() + 4, name.bottom() - 11));
    const Size below = textSize("hi");
    EXPECT_EQ(boundsOf(glyphsOf(quads, Color::teal)).topLeft(), Point(int(100 - below.width() * 0.5), 65));

    // Any type shown here differs from 255 only by this call; the texture was already set above.
    m_monster->setType(3);
    Creature::setDrawRaceIndicators(false);
    const auto switched = information(*m_monster, point);
    Creature::setDrawRaceIndicators(true);
    const auto count = [&](const std::string& file) {
        return std::count_if(switched.begin(), switched.end(),
                             [&](const QueuedQuad& quad) { return quad.texture == m_pictures.loaded[file].get(); });
    };
    EXPECT_EQ(count("14"), 1) << "at (123, 66)";
    EXPECT_EQ(count("15"), 0);
}

// Adds a running UI around the information fixture; it starts after the graphics and ends before
// them.
class CreatureWidgetsTest : public CreatureInformationTest
{
protected:
    void SetUp() override
    {
        CreatureInformationTest::SetUp();
        g_ui.init();
    }
    void TearDown() override
    {
        g_ui.terminate();
        CreatureInformationTest::TearDown();
    }

    /// A widget of a size whose moves are written down by name.
    std::pair<UIWidgetPtr, std::shared_ptr<CallbackLayout>> widget(const std::string& name, const Size& size)
    {
        auto made = std::make_shared<UIWidget>();
        made->setRect(Rect(Point(0, 0), size));
        auto layout = std::make_shared<CallbackLayout>(made);
        made->setLayout(layout);
        // Set last, so placing the widget and attaching the layout are not recorded. The layout is
        // returned too, letting a test swap in its own callback.
        layout->onMove = [this, name] { moves.push_back(name); };
        return {made, layout};
    }

    std::vector<std::string> moves;
};

TEST_F(CreatureWidgetsTest, WidgetsAreCentredBottomDirectionalThenTop)
{
    const auto [bottom, bottomLayout] = widget("bottom", {10, 6});
    const auto [directional, directionalLayout] = widget("directional", {4, 4});
    const auto [top, topLayout] = widget("top", {20, 8});
    // Added in the reverse of the expected order, which shows that the kind of widget decides and
    // not the order of adding.
    m_monster->addTopWidget(top);
    m_monster->addDirectionalWidget(directional);
    m_monster->addBottomWidget(bottom);

    m_monster->setDirection(Qvc::East);
    creaturedraw::drawWidgets(*m_monster, Point(100, 50));
    EXPECT_EQ(moves, (std::vector<std::string>{"bottom", "directional", "top"}));
    // Each widget is centred on the point: 10 x 6 around (100, 50) starts at (100 - 5, 50 - 3).
    EXPECT_EQ(bottom->getRect(), Rect(95, 47, 10, 6));
    EXPECT_EQ(directional->getRect(), Rect(98, 48, 4, 4));
    EXPECT_EQ(top->getRect(), Rect(90, 46, 20, 8));
    // Drawn where they were moved, the top one over the others.
    bottom->setBackgroundColor(Color::red);
    top->setBackgroundColor(Color::blue);
    creaturedraw::drawWidgets(*m_monster, Point(100, 50));
    gl().finish();
    // This pixel lies inside both the bottom and the top widget, so blue proves that the top one
    // was drawn later.
    EXPECT_TRUE(near(pixel(95, 47), {0, 0, 255, 255}));

    moves.clear();
    // On a diagonal the directional widget is skipped. The point changes as well, so the other two
    // have somewhere new to move to.
    m_monster->setDirection(Qvc::NorthEast);
    creaturedraw::drawWidgets(*m_monster, Point(200, 50));
    EXPECT_EQ(moves, (std::vector<std::string>{"bottom", "top"}));
}

TEST_F(CreatureWidgetsTest, AScriptThatDropsTheCreatureAndItsWidgetsWhileTheyMoveLeavesNothingDangling)
{
    auto creature = std::make_shared<Monster>();
    const auto [first, firstLayout] = widget("first", {10, 10});
    const auto [second, secondLayout] = widget("second", {10, 10});
    const auto [top, topLayout] = widget("top", {10, 10});
    creature->addBottomWidget(first);
    creature->addBottomWidget(second);
    creature->addTopWidget(top);
    std::weak_ptr<Creature> watched = creature;
    // Replaces the recording callback. While the first widget is being moved it empties the lists
    // being walked and drops the test's only owning pointer to the creature.
    firstLayout->onMove = [&] {
        moves.push_back("first");
        creature->clearWidgets();
        creature.reset();
    };

    // The temporary from lock() is gone after this statement; the reference stays valid because
    // `creature` still owns the object. Once the callback resets that, drawWidgets itself has to
    // keep the creature alive until it returns.
    Creature& drawn = *watched.lock();
    creaturedraw::drawWidgets(drawn, Point(100, 50));
    EXPECT_EQ(moves, std::vector<std::string>{"first"}) << "the cleared lists are not walked further";
    EXPECT_TRUE(first->isDestroyed());
    EXPECT_TRUE(watched.expired()) << "let go once drawn";
}

} // namespace

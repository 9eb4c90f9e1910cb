/*
 * Tests what a map view puts on the screen and the decisions that lead there: draw flags, view
 * range, clock, light and shader. Drawing to the screen first renders the floors into a frame of
 * 18 x 14 squares, at most once per clock tick, and then copies the visible 15 x 11 part to the
 * destination. Tests that draw a second time must therefore move the clock to see a change. Pixel
 * checks flush the painter and finish GL before they read.
 */
#include "MapViewFixture.h"

#include "client/views/ShaderManager.h"

#include "framework/graphics/GlFixture.h"
#include "framework/graphics/PainterShaderProgram.h"
#include "framework/graphics/PainterShaderSources.h"

namespace {

/// The part of the screen a 15 x 11 view at 32 pixels per square fills one to one.
const Rect kDest(0, 0, 480, 352);

} // namespace

// Effects hold bit 0x40 and missiles bit 0x80 of the tile flags, so 0x408FF falls to 0x408BF and
// then to 0x4083F. Names and the mana bars of others together take 0x22000 from the information
// flags.
TEST_F(MapViewTest, TheDrawFlagsFollowTheSwitches)
{
    EXPECT_EQ(view->getTileDrawFlags(), 0x408FFu);
    view->setDrawEffects(false);
    EXPECT_EQ(view->getTileDrawFlags(), 0x408BFu);
    view->setDrawMissiles(false);
    EXPECT_EQ(view->getTileDrawFlags(), 0x4083Fu);

    EXPECT_EQ(view->getMapInformationFlags(), 0x3B000u);
    view->setDrawNames(false);
    view->setDrawManaBarOthers(false);
    EXPECT_EQ(view->getMapInformationFlags(), 0x19000u);

    view->setEffectDrawStatus(Qvc::EffectSourceOthers, false);
    // An unknown source is ignored when set and reported as not drawn when asked.
    view->setEffectDrawStatus(7, false); // no such source: nothing
    view->setEffectDrawOpacity(Qvc::EffectSourceNeutral, 0.25f);
    EXPECT_TRUE(view->isDrawingEffectSource(Qvc::EffectSourceOwn));
    EXPECT_FALSE(view->isDrawingEffectSource(Qvc::EffectSourceOthers));
    EXPECT_FALSE(view->isDrawingEffectSource(7));
    EXPECT_FLOAT_EQ(view->getEffectSettings().opacity[Qvc::EffectSourceNeutral], 0.25f);
}

// Things larger than a square reach left and up from it, so one standing just past the right or
// bottom edge can still show. That edge column or row, 111 or 108 here, passes for a large thing
// only. A tile one floor down appears one square further right and down, so (107, 107, 8) is
// judged like (108, 108, 7) and fails.
TEST_F(MapViewTest, TheViewRangeLetsTheFarEdgePassOnlyForWhatReachesBackIntoThePicture)
{
    const Position camera(100, 100, 7);
    struct Case
    {
        Position position;
        bool large; ///< holds a thing of 2 x 2 squares
        bool east;  ///< the camera moves east
        bool passes;
    };
    const Case cases[] = {
        {{100, 100, 7}, false, false, true},  {{90, 100, 7}, false, false, true},
        {{89, 100, 7}, false, false, false}, // 11 columns left
        {{111, 100, 7}, false, false, false}, {{111, 100, 7}, true, false, true},
        {{112, 100, 7}, true, false, false},  {{111, 100, 7}, false, true, true}, // one more column while moving
        {{112, 100, 7}, true, true, true},    {{100, 92, 7}, false, false, false},
        {{100, 93, 7}, false, false, true},   {{100, 108, 7}, false, false, false},
        {{100, 108, 7}, true, false, true},   {{107, 107, 7}, false, false, true},
        {{107, 107, 8}, false, false, false}, // a floor below lies one square further
    };
    for (const Case& c : cases) {
        g_map.clean();
        g_map.addThing(item(c.large ? ids::Big : ids::Ground), c.position);
        const MapView::ViewRange& range = view->getViewRange(c.east ? Point(5, 0) : Point(0, 0));
        EXPECT_EQ(view->isTileInViewRange(camera, *g_map.getTile(c.position), range), c.passes)
            << c.position.x << "," << c.position.y << "," << c.position.z << (c.large ? " large" : "")
            << (c.east ? " east" : "");
    }

    // The records by the camera's pixel offset.
    EXPECT_EQ(view->getViewRange(Point(0, 0)).right, 11);
    EXPECT_EQ(view->getViewRange(Point(-3, 0)).right, 12);
    // Each axis is handled by itself: a vertical offset widens the top and leaves the right edge
    // at 11, and a diagonal one widens both.
    EXPECT_EQ(view->getViewRange(Point(0, 3)).top, 9);
    EXPECT_EQ(view->getViewRange(Point(0, 3)).right, 11);
    EXPECT_EQ(view->getViewRange(Point(3, 3)).top, 9);
    EXPECT_EQ(view->getViewRange(Point(3, 3)).right, 12);

    // In a dark picture a light far outside still reaches in.
    g_map.clean();
    const Position far(130, 100, 7);
    g_map.addThing(item(ids::Lantern), far);
    const MapView::ViewRange& range = view->getViewRange(Point(0, 0));
    EXPECT_FALSE(view->isTileInViewRange(camera, *g_map.getTile(far), range));
    // The far light counts only while lights are drawn and the surroundings are dark; at a global
    // intensity of 250 the plain range applies again.
    view->setDrawLights(true);
    EXPECT_TRUE(view->isTileInViewRange(camera, *g_map.getTile(far), range));
    view->getLightView()->setGlobalLight({250, 215});
    EXPECT_FALSE(view->isTileInViewRange(camera, *g_map.getTile(far), range));
}

// The pending flag serves as the witness: it is cleared only when the floors are really drawn, so
// finding it still set proves that the frame was reused. The stamp is in microseconds, hence 5000
// for 5 milliseconds.
TEST_F(MapViewTest, TheFloorsAreDrawnAtMostOncePerClockTick)
{
    view->setCameraPosition({100, 100, 7});
    setMillis(5);
    view->drawToScreen(kDest);
    EXPECT_EQ(view->getLastRenderStamp(), 5000);
    EXPECT_FALSE(view->mustUpdateVisibleTiles());

    view->requestVisibleTilesCacheUpdate();
    view->drawToScreen(Rect(500, 0, 240, 176));
    EXPECT_TRUE(view->mustUpdateVisibleTiles()) << "the second showing in the same tick reuses the frame";

    setMillis(6);
    view->drawToScreen(kDest);
    EXPECT_FALSE(view->mustUpdateVisibleTiles());
    EXPECT_EQ(view->getLastRenderStamp(), 6000);
}

TEST_F(MapViewTest, TheFrameReplacesTheDestinationAndATileFillCoversOneSquareCentredOnItsCorner)
{
    const Position camera(100, 100, 7);
    g_map.addThing(item(ids::Ground), camera);
    g_map.getTile(camera)->setFill(Color::green);
    view->setCameraPosition(camera);

    // Red sets the screen apart from the frame, which is cleared to black, so black inside the
    // destination shows that the frame replaced what was there.
    g_painter->clear(Color::red);
    view->drawToScreen(kDest);
    Painter::flushBatch();
    // The camera's square is column 7, row 5 of the visible part, which gives (7 * 32, 5 * 32);
    // the fill starts half a square before that corner on both axes.
    gl().finish();
    // The camera's cell starts at (224, 160) on the screen; the fill runs from (208, 144) to (239, 175).
    EXPECT_TRUE(near(gl().pixel(210, 146), {0, 255, 0, 255}));
    EXPECT_TRUE(near(gl().pixel(238, 174), {0, 255, 0, 255}));
    EXPECT_TRUE(near(gl().pixel(241, 160), {0, 0, 0, 255})) << "the frame, cleared to black";
    EXPECT_TRUE(near(gl().pixel(205, 160), {0, 0, 0, 255}));
    EXPECT_TRUE(near(gl().pixel(479, 351), {0, 0, 0, 255}));
    EXPECT_TRUE(near(gl().pixel(481, 10), {255, 0, 0, 255})) << "outside the destination";

    // Without a camera the frame is still shown, with nothing over it.
    view->setCameraPosition({});
    // Without a new tick the old frame would be shown again, and (220, 160) would still be green.
    setMillis(1);
    g_painter->clear(Color::red);
    view->drawToScreen(kDest);
    Painter::flushBatch();
    gl().finish();
    EXPECT_TRUE(near(gl().pixel(220, 160), {0, 0, 0, 255}));
}

TEST_F(MapViewTest, TheLightMethodChosenBeforeTheLightViewExistsReachesIt)
{
    // There is no light view yet, so the choice has to be remembered and applied when lights are
    // turned on.
    view->setAddLightMethod(false);
    EXPECT_EQ(view->getLightView(), nullptr);
    view->setDrawLights(true);
    ASSERT_NE(view->getLightView(), nullptr);
    EXPECT_EQ(view->getLightView()->getBlendEquation(), Painter::BlendEquation_Max);

    view->setAddLightMethod(true);
    EXPECT_EQ(view->getLightView()->getBlendEquation(), Painter::BlendEquation_Add);
    // Weak pointers, because a shared one held by the test would keep the object alive and the
    // expiry checks below could never pass.
    const std::weak_ptr<LightView> first = view->getLightView();
    const std::weak_ptr<FrameBuffer> lightMap = view->getLightView()->getFrameBuffer();
    view->setDrawLights(true);
    EXPECT_EQ(view->getLightView(), first.lock()) << "no change, no new light view";
    view->setDrawLights(false);
    EXPECT_EQ(view->getLightView(), nullptr);
    EXPECT_FALSE(view->isDrawingLights());
    EXPECT_TRUE(first.expired());
    EXPECT_TRUE(lightMap.expired()) << "turning lights off frees the light map";
}

// The minimum is limited to 0..1 and multiplied by 255, and the larger intensity wins: 0.9 gives
// 229, above the map's 200. Only the intensity is raised; the colour stays the map's 100, or 215
// underground.
TEST_F(MapViewTest, TheAmbientLightIsTheMapsOnTheSurfaceAndDarknessUndergroundRaisedToTheMinimum)
{
    struct Case
    {
        int cameraZ;
        float minimum;
        Light expected;
    };
    const Case cases[] = {
        {7, 0.0f, {200, 100}}, {7, 0.9f, {229, 100}}, {8, 0.0f, {0, 215}},
        {8, 0.5f, {127, 215}}, {8, 7.0f, {255, 215}}, // limited to 1
        {8, -1.0f, {0, 215}},
    };
    g_map.setLight({200, 100});
    // Creates the light view the loop reads from.
    view->setDrawLights(true);
    for (const Case& c : cases) {
        view->setCameraPosition({100, 100, int16_t(c.cameraZ)});
        view->setMinimumAmbientLight(c.minimum);
        // The ambient light is handed to the light view during drawing, so the result can be read
        // only after this call.
        view->draw();
        EXPECT_EQ(view->getLightView()->getGlobalLight(), c.expected) << c.cameraZ << " " << c.minimum;
    }
    EXPECT_EQ(view->getLightView()->getFrameBuffer()->getSize(), Size(288, 224)) << "half the 576 x 448 frame";
}

TEST_F(MapViewTest, TheLightMapDarkensTheTileOverlaysOnTheScreen)
{
    const Position camera(100, 100, 7);
    g_map.addThing(item(ids::Ground), camera);
    g_map.getTile(camera)->setFill(Color::green);
    view->setCameraPosition(camera);
    view->setDrawLights(true);
    g_map.setLight({0, 215});
    view->setMinimumAmbientLight(0.5f);

    view->drawToScreen(kDest);
    Painter::flushBatch();
    gl().finish();
    // The map's light of 0 is raised to half, 127, and multiplying the green fill by it leaves
    // 127. A fill drawn after the light map would still show 255.
    EXPECT_TRUE(near(gl().pixel(220, 160), {0, 127, 0, 255}, false, 2));
}

TEST_F(MapViewTest, AMapShaderReceivesTheViewsCentreAndZoomAndKeepsThePaintersTransform)
{
    // As the game's shader manager makes map shaders: the painter's textured vertex shader, which
    // follows its transform, and the view's uniforms bound after linking.
    auto shader = std::make_shared<PainterShaderProgram>();
    shader->addShaderFromSourceCode(Shader::Vertex, std::string(PainterShaderSources::kTextureMain) +
                                                        std::string(PainterShaderSources::kPosition));
    // Writes the uniforms out as a colour: red is the zoom, green the centre's x and blue its y,
    // so one pixel read checks all three.
    shader->addShaderFromSourceCode(Shader::Fragment, R"(
uniform highp vec2 u_MapCenterCoord;
uniform highp float u_MapZoom;
void main() { gl_FragColor = vec4(u_MapZoom, u_MapCenterCoord, 1.0); }
)");
    ASSERT_TRUE(shader->link());
    shader->bindUniformLocation(ShaderManager::MAP_CENTER_COORD_UNIFORM, "u_MapCenterCoord");
    // The fragment shader declares neither this uniform nor u_TextureSize. GL reports location -1
    // for such names and ignores values set there.
    shader->bindUniformLocation(ShaderManager::MAP_GLOBAL_COORD_UNIFORM, "u_MapGlobalCoord");
    shader->bindUniformLocation(ShaderManager::MAP_ZOOM_UNIFORM, "u_MapZoom");
    shader->bindUniformLocation(ShaderManager::MAP_TEXTURE_SIZE_UNIFORM, "u_TextureSize");
    view->setMapShader(shader);
    view->setCameraPosition({100, 100, 7});

    // The widget tree draws its children moved by their parents' offsets.
    g_painter->clear(Color::red);
    g_painter->pushTransformMatrix();
    g_painter->translate(200, 100);
    view->drawToScreen(Rect(0, 0, 240, 176));
    // Popped before the flush, so the map has to land by the transform that was in force when it
    // was drawn.
    g_painter->popTransformMatrix();
    Painter::flushBatch();
    gl().finish();
    // The source rect (32, 32)-(511, 383) of a 576 x 448 frame: centre 271 / 576 and 1 - 207 / 448.
    EXPECT_TRUE(near(gl().pixel(300, 150), {255, 120, 137, 255}, false, 2));
    EXPECT_TRUE(near(gl().pixel(100, 50), {255, 0, 0, 255})) << "where the map would be without the transform";
    EXPECT_EQ(g_painter->getTransformMatrix(), Matrix3()) << "the painter's own transform is back";
}

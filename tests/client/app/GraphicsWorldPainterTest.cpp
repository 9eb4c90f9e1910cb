/*
 * Draws items through the painter that the client attaches to the world and checks the pixels, the
 * painter's state afterwards and the lights collected. The fixture loads two items that look
 * alike, a red square each, of which the second sheds light. One object serves as both world
 * painter and light sink, and both hooks are set before a test draws and cleared before the
 * managers are shut down.
 */
#include "client/app/GraphicsWorldPainter.h"
#include "client/draw/ThingTypeTextures.h"
#include "client/views/LightView.h"
#include "client/views/ShaderManager.h"
#include "client/world/Item.h"

#include "framework/graphics/GlFixture.h"
#include "framework/graphics/PainterShaderProgram.h"

#include "support/LoadedThings.h"

namespace {

constexpr const char* kGreen = "void main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }";
// The undeclared name makes the compilation fail, which leaves the shader name without a program.
constexpr const char* kBroken = "void main() { gl_FragColor = undefinedThing; }";

/// The world's things drawn through the painter the client attaches, with the game's shaders.
class GraphicsWorldPainterTest : public GlFixture
{
protected:
    void SetUp() override
    {
        GlFixture::SetUp();
        g_things.init();
        DatWriter dat;
        // Written in this order, the plain item becomes id 100 and the one with light becomes 101.
        dat.item().group({});
        dat.item().light(3, 215).group({});
        ASSERT_TRUE(loadThings(dat, SprWriter().picture(spritePicture({{0, 0, 31, 31, {220, 20, 30}}}))));
        g_shaders.init();
        world::setPainter(&m_painter);
        thingdraw::setLightSink(&m_painter);
        g_painter->clear(Color(0, 0, 0));
    }

    void TearDown() override
    {
        // The world holds a plain pointer to m_painter, which dies with the fixture, so both hooks
        // are cleared here.
        world::setPainter(nullptr);
        thingdraw::setLightSink(nullptr);
        g_shaders.terminate();
        g_things.terminate();
        g_sprites.unload();
        GlFixture::TearDown();
    }

    /// The centre pixel of an item drawn with that shader name at (x, 100).
    OffscreenGl::Pixel drawnWith(const std::string& shader, int x, const Color& color = Color::alpha)
    {
        // The item covers 32 by 32 pixels from (x, 100), so its centre is at (x + 16, 116).
        // Callers step x by 40 to keep the drawings apart.
        const ItemPtr item = Item::create(100);
        item->setShader(shader);
        item->setColor(color);
        item->draw(Point(x, 100), 1.0f, false);
        EXPECT_EQ(g_painter->getShaderProgram(), nullptr) << "the program is taken off again";
        EXPECT_EQ(g_painter->getColor(), Color::white);
        gl().finish();
        return pixel(x + 16, 116);
    }

    GraphicsWorldPainter m_painter;
};

TEST_F(GraphicsWorldPainterTest, AnItemIsDrawnThroughItsShaderOrPlainWhenItHasNoBuiltOne)
{
    ASSERT_TRUE(g_shaders.createFragmentShaderFromCode("green", kGreen));
    EXPECT_EQ(g_shaders.createFragmentShaderFromCode("broken", kBroken), nullptr);
    EXPECT_TRUE(logged("unable to load fragment shader 'broken'"));

    EXPECT_TRUE(near(drawnWith("", 0), {220, 20, 30, 255}));
    EXPECT_TRUE(near(drawnWith("green", 40), {0, 255, 0, 255}));
    EXPECT_TRUE(near(drawnWith("broken", 80), {220, 20, 30, 255})) << "drawn with the default program";
    EXPECT_TRUE(near(drawnWith("unknown", 120), {220, 20, 30, 255}));
    EXPECT_TRUE(near(drawnWith("Item", 160), {220, 20, 30, 255}));
    // Half of (220, 20, 30) is (110, 10, 15); the margin of 2 absorbs rounding in the colour and
    // the blending.
    EXPECT_TRUE(near(drawnWith("", 200, Color(0.5f, 0.5f, 0.5f)), {110, 10, 15, 255}, false, 2)) << "tinted";
}

TEST_F(GraphicsWorldPainterTest, SizesAndOutlinesGoThroughTheDrawing)
{
    const ThingType& type = *g_things.getThingType(100, ThingCategoryItem);
    EXPECT_EQ(type.getExactSize(0, 0, 0, 0, 0, FrameGroupIdle), 32);
    EXPECT_EQ(Item::create(100)->getExactSize(), 32);

    m_painter.drawBoundingRect(Rect(300, 100, 20, 20), 2, Color(0, 0, 255));
    gl().finish();
    EXPECT_TRUE(near(pixel(301, 110), {0, 0, 255, 255}));
    EXPECT_TRUE(near(pixel(310, 110), {0, 0, 0, 255}));
    EXPECT_EQ(g_painter->getColor(), Color::white);
}

TEST_F(GraphicsWorldPainterTest, TheLightsOfDrawnThingsReachTheLightView)
{
    LightView lights;
    Item::create(101)->draw(Point(100, 60), 1.0f, false, &lights);
    Item::create(100)->draw(Point(200, 60), 1.0f, false, &lights);
    ASSERT_EQ(lights.getLightSources().size(), 1u) << "only the item with a light";
    // The centre is the draw point (100, 60) plus 15 each way, and the intensity of 3 becomes a
    // radius of 3 squares of 32 pixels.
    EXPECT_EQ(lights.getLightSources()[0].centre, Point(115, 75));
    EXPECT_EQ(lights.getLightSources()[0].radius, 3 * 32);
}

} // namespace

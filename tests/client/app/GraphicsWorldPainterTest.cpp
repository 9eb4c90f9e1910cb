#include "client/app/GraphicsWorldPainter.h"
#include "client/draw/ThingTypeTextures.h"
#include "client/views/ShaderManager.h"
#include "client/world/Item.h"
#include "client/world/SpriteManager.h"
#include "client/world/ThingTypeManager.h"

#include "framework/graphics/GlFixture.h"
#include "framework/graphics/PainterShaderProgram.h"
#include "framework/resources/FileStream.h"

#include "support/DatWriter.h"
#include "support/SprWriter.h"

namespace {

constexpr const char* kGreen = "void main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }";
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
        dat.item().group({});
        std::vector<uint8_t> red(32 * 32 * 4);
        for (size_t i = 0; i < red.size(); i += 4)
            red[i] = 220, red[i + 1] = 20, red[i + 2] = 30, red[i + 3] = 255;
        ASSERT_TRUE(g_things.loadDat(std::make_shared<FileStream>("Velmora.dat", dat.plain()), "Velmora.dat"));
        ASSERT_TRUE(g_sprites.loadSpr(std::make_shared<FileStream>("Velmora.spr", SprWriter().picture(red).bytes()),
                                      "Velmora.spr"));
        g_shaders.init();
        world::setPainter(&m_painter);
        g_painter->clear(Color(0, 0, 0));
    }

    void TearDown() override
    {
        world::setPainter(nullptr);
        g_shaders.terminate();
        g_things.terminate();
        g_sprites.unload();
        GlFixture::TearDown();
    }

    /// The centre pixel of an item drawn with that shader name at (x, 100).
    OffscreenGl::Pixel drawnWith(const std::string& shader, int x, const Color& color = Color::alpha)
    {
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

} // namespace

/*
 * Checks which painter calls are queued in the batch and which go straight to GL, with a recorder
 * standing in for the real batch. While it reports that it is batching, queued shapes appear in
 * its lists and the device's draw count stays still; a direct draw raises that count and first
 * flushes the batch. The recorder is reached through a static setter, so the fixture installs it
 * for each test and takes it out again before the recorder is destroyed. The last tests need no
 * device and check only how colour and opacity are packed into 32 bits.
 */
#include "framework/graphics/GlFixture.h"
#include "framework/graphics/PainterBatch.h"
#include "framework/graphics/PainterOGL2.h"
#include "framework/graphics/PainterShaderProgram.h"
#include "support/GlSpy.h"

#include <limits>
#include <numbers>
#include <string>

namespace {

/// Records what the painter hands over instead of drawing it.
class RecordingBatch : public PainterBatch
{
public:
    bool isBatching() const override { return batching; }
    void flush() override { ++flushes; }
    // The parameter hides the field of the same name, hence the explicit this.
    void setTransformMatrix(const Matrix3& transform) override { this->transform = transform; }
    void addTexturedRect(const Rect&, const Rect&, const TexturePtr&, uint32_t color) override { add("rect", color); }
    void addTexturedRect(const RectF&, const Rect&, const TexturePtr&, uint32_t color) override { add("rectf", color); }
    void addFilledRect(const Rect&, uint32_t color) override { add("filled", color); }
    void addFillCoords(CoordsBuffer& coords, const Point&, uint32_t color) override
    {
        // The vertex count becomes part of the name, so shapes can be told apart: a triangle is
        // recorded as "fill3", a bounding rect as "fill24", four sides of 6 vertices each.
        add("fill" + std::to_string(coords.getVertexCount()), color);
    }
    void addTextureCoords(CoordsBuffer&, const TexturePtr&, uint32_t color, bool strip, const Point&) override
    {
        add(strip ? "strip" : "triangles", color);
    }

    void add(std::string what, uint32_t color)
    {
        added.push_back(std::move(what));
        colors.push_back(color);
    }

    // A test sets this to false to see what the painter does outside a batch.
    bool batching = true;
    int flushes = 0;
    Matrix3 transform;
    std::vector<std::string> added;
    std::vector<uint32_t> colors;
};

} // namespace

class PainterBatchingTest : public GlFixture
{
protected:
    void SetUp() override
    {
        // The base comes first: it creates the painter and the GL context that the lines below
        // use.
        GlFixture::SetUp();
        Painter::setBatch(&batch);
        white = makeSolidTexture(1, 1, {255, 255, 255, 255});
        // Gives filled rects a white texel to sample, so they can be drawn like textured ones and
        // tinted by the colour.
        g_painter->setWhiteRegion(white, Rect(0, 0, 1, 1));
        // Starts the counters at zero, so the tests can compare draw calls with absolute numbers.
        g_graphics.beginFrame();
    }
    void TearDown() override
    {
        // Unhooked before the device goes down, so the painter's static pointer never outlasts the
        // recorder, which is destroyed with the fixture after TearDown.
        Painter::setBatch(nullptr);
        GlFixture::TearDown();
    }

    RecordingBatch batch;
    TexturePtr white;
};

TEST_F(PainterBatchingTest, ColourAndTranslationChangesKeepTheBatchAndDrawNothing)
{
    const auto texture = makeSolidTexture(2, 2, {255, 0, 0, 255});
    // The red values are 0, 50 and 100; the second entry, with 50, is the one compared with the
    // packed colour below.
    for (int i = 0; i < 3; ++i) {
        g_painter->setColor(Color(i * 50, 0, 0));
        g_painter->translate(10, 0);
        g_painter->drawTexturedRect(Rect(0, 0, 10, 10), texture, Rect(0, 0, 2, 2));
    }
    // Scaling keeps a rect's sides parallel to the axes, as moving does, so these draws are still
    // queued; the next test shows that a rotation is not.
    g_painter->scale(2, 2);
    g_painter->drawFilledRect(Rect(0, 0, 4, 4));
    g_painter->drawFilledTriangle({0, 0}, {4, 0}, {0, 4});
    g_painter->drawBoundingRect(Rect(0, 0, 10, 10), 1);
    EXPECT_EQ(batch.added, (std::vector<std::string>{"rect", "rect", "rect", "filled", "fill3", "fill24"}));
    EXPECT_EQ(batch.flushes, 0);
    EXPECT_EQ(g_graphics.getDrawCalls(), 0);
    EXPECT_EQ(batch.transform, g_painter->getTransformMatrix()) << "the batch transforms on the CPU";
    EXPECT_EQ(batch.colors[1], PainterBatch::packColor(Color(50, 0, 0), 1.0f));

    // State that changes how pixels land ends the batch first.
    g_painter->setClipRect(Rect(0, 0, 5, 5));
    g_painter->setCompositionMode(Painter::CompositionMode_Add);
    g_painter->setBlendEquation(Painter::BlendEquation_Max);
    g_painter->setAlphaWriting(true);
    g_painter->pushTransformMatrix();
    g_painter->popTransformMatrix();
    // One flush for each of the six calls above, the push and the pop of the matrix included.
    EXPECT_EQ(batch.flushes, 6);
    g_painter->setColor(Color(1, 2, 3));
    g_painter->setOpacity(0.5f);
    // Colour and opacity travel with each queued shape in its packed colour, so changing them
    // leaves earlier shapes alone and needs no flush.
    EXPECT_EQ(batch.flushes, 6);
}

TEST_F(PainterBatchingTest, RotationCustomProgramsAndUpsideDownTexturesGoDirect)
{
    const auto texture = makeSolidTexture(2, 2, {255, 0, 0, 255});
    // Same pixels as the other texture; only the upside-down flag differs, so the flag alone
    // decides the direct draw.
    const auto flipped = makeSolidTexture(2, 2, {255, 0, 0, 255});
    flipped->setUpsideDown(true);

    g_painter->drawTexturedRect(Rect(0, 0, 10, 10), flipped, Rect(0, 0, 2, 2));
    EXPECT_EQ(g_graphics.getDrawCalls(), 1);
    EXPECT_EQ(batch.flushes, 1) << "a direct draw flushes what is queued first";

    // An eighth of a turn, which leaves no side of a rect parallel to the axes.
    g_painter->rotate(std::numbers::pi_v<float> / 4);
    g_painter->drawTexturedRect(Rect(0, 0, 10, 10), texture, Rect(0, 0, 2, 2));
    g_painter->drawFilledRect(Rect(0, 0, 10, 10));
    EXPECT_EQ(g_graphics.getDrawCalls(), 3);
    // Back to the identity, so that the next draw goes direct because of the program and not the
    // rotation.
    g_painter->setTransformMatrix(Matrix3());

    auto* painter = static_cast<PainterOGL2*>(g_painter);
    // One of the painter's own programs counts as custom too once it is set explicitly.
    g_painter->setShaderProgram(painter->getDrawSolidColorProgram());
    g_painter->drawFilledRect(Rect(0, 0, 10, 10));
    EXPECT_EQ(g_graphics.getDrawCalls(), 4);
    g_painter->setShaderProgram(nullptr);

    // Neither a rotation nor a custom program is in force here: the kind of call alone keeps these
    // two out of the batch.
    g_painter->drawUpsideDownTexturedRect(Rect(0, 0, 10, 10), texture, Rect(0, 0, 2, 2));
    g_painter->drawRepeatedTexturedRect(Rect(0, 0, 10, 10), texture, Rect(0, 0, 2, 2));
    EXPECT_EQ(g_graphics.getDrawCalls(), 6) << "never batched";
    EXPECT_TRUE(batch.added.empty());
}

TEST_F(PainterBatchingTest, FilledRectsOutsideABatchUseTheWhiteTexelOrTheCustomProgram)
{
    batch.batching = false;
    auto* painter = static_cast<PainterOGL2*>(g_painter);
    GlSpy<&GlFunctions::glUseProgram> useProgram;
    GlSpy<&GlFunctions::glDrawArrays> drawArrays;

    g_painter->setColor(Color(0, 255, 0));
    g_painter->drawFilledRect(Rect(0, 0, 10, 10));
    gl().finish();
    // The comparison leaves alpha out by default, so the 0 given for it here has no effect.
    EXPECT_TRUE(near(pixel(5, 5), {0, 255, 0, 0}));
    ASSERT_EQ(drawArrays.count(), 1u);
    EXPECT_EQ(drawArrays.calls[0], std::make_tuple(GLenum(GL_TRIANGLE_STRIP), 0, 4)) << "one textured quad";
    // The last program put in use is the textured one: the green comes from the white texel
    // multiplied by the painter's colour.
    EXPECT_EQ(std::get<0>(useProgram.calls.back()), painter->getDrawTexturedProgram()->getProgramId());

    g_painter->setShaderProgram(painter->getDrawSolidColorProgram());
    g_painter->drawFilledRect(Rect(20, 0, 10, 10));
    // Six vertices instead of four: with a custom program the rect is drawn as plain geometry and
    // the white texel is not used.
    EXPECT_EQ(drawArrays.calls.back(), std::make_tuple(GLenum(GL_TRIANGLES), 0, 6)) << "two plain triangles";
    EXPECT_EQ(std::get<0>(useProgram.calls.back()), painter->getDrawSolidColorProgram()->getProgramId());
    g_painter->setShaderProgram(nullptr);
    EXPECT_TRUE(batch.added.empty());
}

TEST(PainterBatchTest, PackedColoursRoundEachChannelAndTakeTheOpacityInAlpha)
{
    // Red sits in the lowest byte and alpha in the highest, so opaque red reads 0xff0000ff.
    EXPECT_EQ(PainterBatch::packColor(Color(255, 0, 0), 1.0f), 0xff0000ffu);
    // Alpha is 255 * 0.5 = 127.5, rounded up to 128 = 0x80; cutting the fraction off would give
    // 0x7f.
    EXPECT_EQ(PainterBatch::packColor(Color(1, 2, 3, 255), 0.5f), 0x80030201u);
    EXPECT_EQ(PainterBatch::packColor(Color(0.5f, 0.5f, 0.5f, 1.0f), 1.0f), 0xff808080u);
}

TEST(PainterBatchTest, ColoursAndOpacitiesOutsideTheirRangeAreClampedAsTheColourBufferClampsThem)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Values below 0 become 0, values above 1 become 1, and NaN counts as 0. Alpha is multiplied
    // by the opacity before the clamp: -2 * -2 = 4 ends as 0xff, whereas clamping each factor
    // first would give 0.
    const struct
    {
        Color color;
        float opacity;
        uint32_t packed;
    } cases[] = {
        {Color(-1.0f, 2.0f, 0.5f, 1.0f), 1.0f, 0xff80ff00u},
        {Color(-1e30f, 1e30f, nan, 1.0f), 1.0f, 0xff00ff00u},
        {Color::white, -0.5f, 0x00ffffffu},
        {Color::white, 3.0f, 0xffffffffu},
        {Color(1.0f, 1.0f, 1.0f, -2.0f), -2.0f, 0xffffffffu},
        {Color::white, nan, 0x00ffffffu},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PainterBatch::packColor(c.color, c.opacity), c.packed)
            << c.color.r() << ' ' << c.color.g() << ' ' << c.color.b() << ' ' << c.color.a() << " x " << c.opacity;
}

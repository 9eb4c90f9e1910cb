/*
 * Draws small coloured rectangles through the painter and the batcher into an offscreen GL
 * surface, then compares draw calls, queued vertices and pixels with what batching should give.
 * Between `enable()` and `disable()` quads collect in a queue, which goes out as one indexed draw
 * when it is flushed, when a texture finds no free slot, when the index buffer is full or when the
 * scope closes. The spies record those draws, while the vertex array shows what is still waiting.
 * The batcher and painter are globals shared by the tests, so changes to their state have to be
 * undone.
 */
#include "framework/graphics/Batcher.h"
#include "framework/graphics/CoordsBuffer.h"
#include "framework/graphics/GlFixture.h"
#include "framework/graphics/Painter.h"
#include "support/GlSpy.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using Draws = GlSpy<&GlFunctions::glDrawElements>;

/// Index counts of the batch draws recorded so far.
std::vector<int> drawnIndices(const Draws& draws)
{
    // The second argument of `glDrawElements` is the index count. A quad takes six indices, so 18
    // stands for three quads in one draw.
    std::vector<int> counts;
    for (const auto& call : draws.calls)
        counts.push_back(std::get<1>(call));
    return counts;
}

} // namespace

// Gives each test a begun frame cleared to black, the background that untouched pixels are
// compared with.
class BatcherTest : public GlFixture
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, before anything is drawn, and is torn down last, after the
        // batcher has been closed.
        GlFixture::SetUp();
        g_graphics.beginFrame();
        g_painter->clear(Color::black);
    }
    void TearDown() override
    {
        // Runs after a failed ASSERT too, so a test that stops early or switches batching off does
        // not pass that state on to the next one.
        g_batcher.disable();
        g_batcher.setEnabled(true);
        GlFixture::TearDown();
    }
};

TEST_F(BatcherTest, ASlotLimitOfTwoDrawsBeforeTheThirdTexture)
{
    const auto a = makeSolidTexture(2, 2, {255, 0, 0, 255});
    const auto b = makeSolidTexture(2, 2, {0, 255, 0, 255});
    const auto c = makeSolidTexture(2, 2, {0, 0, 255, 255});
    Draws draws;
    g_batcher.enable();
    g_batcher.setTextureSlots(2);
    // A and B fill the two slots and the second A reuses its own. C finds no room, so three quads
    // are drawn and C starts over in slot 0 with its four vertices; closing the scope draws those
    // as six indices.
    const std::vector<TexturePtr> sequence = {a, b, a, c};
    for (size_t i = 0; i < sequence.size(); ++i)
        g_painter->drawTexturedRect(Rect(int(i) * 10, 0, 10, 10), sequence[i], Rect(0, 0, 2, 2));

    EXPECT_EQ(drawnIndices(draws), (std::vector<int>{18})) << "A, B, A drawn when C arrived";
    EXPECT_EQ(g_batcher.getUsedSlots(), 1);
    EXPECT_EQ(g_batcher.getSlotTexture(0), c);
    EXPECT_EQ(g_batcher.getVertexCount(), 4);
    g_batcher.disable();
    EXPECT_EQ(drawnIndices(draws), (std::vector<int>{18, 6}));

    gl().finish();
    const std::vector<OffscreenGl::Pixel> expected = {
        {255, 0, 0, 255}, {0, 255, 0, 255}, {255, 0, 0, 255}, {0, 0, 255, 255}};
    // Samples the centre of each 10-pixel square, away from edges where neighbours meet.
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(near(pixel(int(i) * 10 + 5, 5), expected[i])) << i;
    EXPECT_EQ(g_graphics.getBatches(), 2);
    EXPECT_EQ(g_graphics.getQuads(), 4);
}

TEST_F(BatcherTest, EightTexturesShareOneDrawCall)
{
    // With fewer slots the eight textures could not share a draw, and the single count of 48 (8
    // quads x 6 indices) would not hold.
    ASSERT_EQ(g_batcher.getMaxTextureSlots(), Batcher::kMaxSlots) << "the software rasteriser has 16 units";
    std::vector<TexturePtr> textures;
    std::vector<OffscreenGl::Pixel> colors;
    for (int i = 0; i < 8; ++i) {
        // No two colours are alike: i = 0 gives (0, 255, 0) and i = 7 gives (210, 45, 255).
        // Sampling the wrong slot therefore shows up in the pixels.
        const OffscreenGl::Pixel color = {uint8_t(i * 30), uint8_t(255 - i * 30), uint8_t(i % 2 * 255), 255};
        colors.push_back(color);
        textures.push_back(makeSolidTexture(4, 4, color));
    }
    Draws draws;
    g_batcher.enable();
    for (int i = 0; i < 8; ++i)
        g_painter->drawTexturedRect(Rect(i * 20, 0, 20, 20), textures[size_t(i)], Rect(0, 0, 4, 4));
    EXPECT_EQ(g_batcher.getUsedSlots(), 8);
    g_batcher.disable();
    EXPECT_EQ(drawnIndices(draws), (std::vector<int>{48}));

    gl().finish();
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(near(pixel(i * 20 + 10, 10), colors[size_t(i)])) << "slot " << i;
}

TEST_F(BatcherTest, PreparedQuadsDrawWhatTheirRectsDrawnOneByOneDraw)
{
    const auto red = makeSolidTexture(2, 2, {255, 0, 0, 255});
    const auto green = makeSolidTexture(2, 2, {0, 255, 0, 255});
    const auto blue = makeSolidTexture(2, 2, {0, 0, 255, 255});
    // A named empty pointer, because `Drawn` holds its texture by reference; a temporary made from
    // nullptr would be gone before the run is drawn.
    const TexturePtr none;
    struct Drawn
    {
        Rect dest;
        Rect source;
        const TexturePtr& texture;
    };
    // Two slots: the third texture draws the batch and starts the slots over in the middle of the run.
    const std::vector<Drawn> run = {
        {Rect(0, 0, 10, 10), Rect(0, 0, 2, 2), red},    {Rect(10, 0, 10, 10), Rect(1, 1, 1, 1), red},
        {Rect(20, 0, 10, 10), Rect(0, 0, 2, 2), green}, {Rect(30, 0, 0, 10), Rect(0, 0, 2, 2), green},
        {Rect(30, 0, 10, 10), Rect(0, 0, 2, 2), none},  {Rect(40, 0, 10, 10), Rect(0, 0, 2, 2), blue},
        {Rect(50, 0, 10, 10), Rect(0, 0, 2, 2), red},   {Rect(60, 0, 10, 10), Rect(0, 0, 2, 2), blue},
    };
    // Made ready at their places, then drawn 20 pixels lower in a batch and 40 pixels lower outside one.
    std::vector<BatchQuad> ready;
    // Two of the eight entries are turned down, the one of zero width and the one without a
    // texture, which leaves six quads in `ready`.
    for (const Drawn& drawn : run) {
        BatchQuad quad;
        const bool prepared = Batcher::prepareQuad(drawn.dest, drawn.texture, drawn.source, quad);
        EXPECT_EQ(prepared, drawn.dest.width() > 0 && drawn.texture) << "only what the batch takes";
        if (prepared)
            ready.push_back(quad);
    }

    Draws draws;
    g_batcher.enable();
    g_batcher.setTextureSlots(2);
    // With two slots, red, red and green go out together when the first blue arrives; blue, red
    // and blue follow at the end. That makes two draws of 18 indices, and the prepared quads must
    // split at the same place.
    for (const Drawn& drawn : run)
        g_painter->drawTexturedRect(drawn.dest, drawn.texture, drawn.source);
    g_batcher.disable();
    const std::vector<int> oneByOne = drawnIndices(draws);
    g_batcher.enable();
    g_batcher.setTextureSlots(2);
    g_painter->drawPreparedQuads(ready, Point(0, 20));
    g_batcher.disable();
    const std::vector<int> all = drawnIndices(draws);
    // The spy goes on recording, so the second run is whatever follows the first run's entries.
    // The copy is taken before the draw outside the batch, which therefore stays out of the
    // comparison.
    const std::vector<int> asRun(all.begin() + std::ptrdiff_t(oneByOne.size()), all.end());
    g_painter->drawPreparedQuads(ready, Point(0, 40));

    EXPECT_EQ(asRun, oneByOne);
    EXPECT_GE(asRun.size(), 2u) << "the slots started over within the run";
    gl().finish();
    // Steps through the centres of seven columns. The one at x = 35 received only the rejected
    // rectangles, so there the background is compared with itself.
    for (int x = 5; x < 70; x += 10) {
        EXPECT_TRUE(near(pixel(x, 25), pixel(x, 5))) << x;
        EXPECT_TRUE(near(pixel(x, 45), pixel(x, 5))) << x;
    }
}

TEST_F(BatcherTest, MoreQuadsThanTheIndexBufferTakeTwoDraws)
{
    const auto texture = makeSolidTexture(1, 1, {255, 255, 255, 255});
    Draws draws;
    g_batcher.enable();
    // One quad more than a single draw can index. The calls go straight to the batcher, with the
    // colour already packed, and `i % 100` keeps the squares within 100 pixels.
    for (int i = 0; i < Batcher::kMaxQuads + 1; ++i)
        g_batcher.addTexturedRect(Rect(i % 100, 0, 1, 1), Rect(0, 0, 1, 1), texture, 0xffffffff);
    g_batcher.disable();
    EXPECT_EQ(drawnIndices(draws), (std::vector<int>{Batcher::kMaxQuads * 6, 6}));
    EXPECT_GE(g_batcher.getVertexCapacity(), Batcher::kMaxQuads * 4) << "the array keeps its high-water mark";
}

TEST_F(BatcherTest, SwitchedOffInsideAScopeDrawsDirectAndKeepsWhatIsQueued)
{
    const auto texture = makeSolidTexture(2, 2, {255, 0, 0, 255});
    Draws draws;
    GlSpy<&GlFunctions::glDrawArrays> direct;
    g_batcher.enable();
    g_painter->drawTexturedRect(Rect(0, 0, 10, 10), texture, Rect(0, 0, 2, 2));
    // Switching off does not flush: the first quad stays queued while the second is drawn at once.
    // The later rectangle thus reaches the screen first, which cannot be seen here because the two
    // do not overlap.
    g_batcher.setEnabled(false);
    EXPECT_FALSE(g_batcher.isEnabled());
    g_painter->drawTexturedRect(Rect(10, 0, 10, 10), texture, Rect(0, 0, 2, 2));
    EXPECT_EQ(direct.count(), 1u);
    EXPECT_EQ(g_batcher.getVertexCount(), 4);
    g_batcher.disable();
    EXPECT_EQ(drawnIndices(draws), (std::vector<int>{6}));
    gl().finish();
    EXPECT_TRUE(near(pixel(5, 5), {255, 0, 0, 255}));
    EXPECT_TRUE(near(pixel(15, 5), {255, 0, 0, 255}));
}

TEST_F(BatcherTest, PaintedQuadsTakeTheColourAndOpacityInEffectAtTheirDraw)
{
    const auto texture = makeSolidTexture(2, 2, {255, 255, 255, 255});
    const Color red(200, 10, 20), green(5, 210, 30, 128);
    // The steps build on each other: every one starts from the painter state the previous one
    // left, so their order matters and each save is paired with a later restore.
    const struct
    {
        const char* change;
        std::function<void()> apply;
        Color color;
        float opacity;
    } steps[] = {
        {"none", [] {}, Color::white, 1.0f},
        {"colour", [&] { g_painter->setColor(red); }, red, 1.0f},
        {"same colour again", [&] { g_painter->setColor(red); }, red, 1.0f},
        {"opacity", [] { g_painter->setOpacity(0.5f); }, red, 0.5f},
        {"saved, then another colour",
         [&] {
             // What is saved is red at opacity 0.5. Green brings an alpha of its own, 128, which
             // is multiplied by the opacity still in effect.
             g_painter->saveState();
             g_painter->setColor(green);
         },
         green, 0.5f},
        {"restored", [] { g_painter->restoreSavedState(); }, red, 0.5f},
        {"saved and reset", [] { g_painter->saveAndResetState(); }, Color::white, 1.0f},
        {"restored again", [] { g_painter->restoreSavedState(); }, red, 0.5f},
    };
    g_batcher.enable();
    for (const auto& step : steps) {
        step.apply();
        g_painter->drawTexturedRect(Rect(0, 0, 10, 10), texture, Rect(0, 0, 2, 2));
        // Stops the test here if nothing is queued, since the index below would otherwise fall
        // before the start of the array.
        ASSERT_GE(g_batcher.getVertexCount(), 4) << step.change;
        // Four back from the end is the first vertex of the quad just added.
        const Batcher::Vertex& last = g_batcher.getVertices()[g_batcher.getVertexCount() - 4];
        EXPECT_EQ(last.color, PainterBatch::packColor(step.color, step.opacity)) << step.change;
    }

    // A turned transform goes direct; turned back, quads are queued again. Empty rectangles and a
    // missing texture give nothing either way.
    GlSpy<&GlFunctions::glDrawArrays> direct;
    // A rotated rectangle is not queued. The waiting quads have to be drawn before it to keep the
    // painting order, which is why the vertex count falls to 0.
    g_painter->rotate(0.5f);
    g_painter->drawTexturedRect(Rect(0, 0, 10, 10), texture, Rect(0, 0, 2, 2));
    EXPECT_EQ(direct.count(), 1u);
    EXPECT_EQ(g_batcher.getVertexCount(), 0) << "what was queued is drawn first";
    g_painter->setTransformMatrix(Matrix3());
    g_painter->drawTexturedRect(Rect(0, 0, 10, 10), texture, Rect(0, 0, 2, 2));
    // An empty destination, an empty source and no texture: the queue stays at the one quad from
    // the line above, and no direct draw is added either.
    g_painter->drawTexturedRect(Rect(0, 0, 0, 10), texture, Rect(0, 0, 2, 2));
    g_painter->drawTexturedRect(Rect(0, 0, 10, 10), texture, Rect(0, 0, 0, 2));
    g_painter->drawTexturedRect(Rect(0, 0, 10, 10), nullptr, Rect(0, 0, 2, 2));
    EXPECT_EQ(g_batcher.getVertexCount(), 4);
    EXPECT_EQ(direct.count(), 1u);
    // The painter is global, so opacity and colour are put back for whatever runs next.
    g_painter->setOpacity(1.0f);
    g_painter->setColor(Color::white);
}

TEST_F(BatcherTest, TextureSlotsAreClampedToTheDevice)
{
    // Requests below one become one and those above the eight slots available here become eight;
    // values between pass unchanged.
    const std::vector<std::pair<int, int>> cases = {{0, 1}, {-3, 1}, {3, 3}, {8, 8}, {100, 8}};
    for (const auto& [asked, got] : cases) {
        g_batcher.setTextureSlots(asked);
        EXPECT_EQ(g_batcher.getTextureSlots(), got) << asked;
    }
}

TEST(BatcherRendererTest, OldMobileGpusAreHeldToOneSlot)
{
    const std::vector<std::pair<const char*, bool>> cases = {{"Adreno (TM) 330", true},
                                                             {"Adreno (TM) 430", false},
                                                             {"Mali-400 MP", true},
                                                             {"Mali-T860", false},
                                                             {"PowerVR SGX 544MP", true},
                                                             {"VideoCore IV HW", true},
                                                             {"llvmpipe (LLVM 15.0.6, 256 bits)", false},
                                                             {nullptr, false}};
    // A null renderer name is valid input and means no restriction. The message substitutes a text
    // because a null `char*` must not be streamed.
    for (const auto& [renderer, single] : cases)
        EXPECT_EQ(Batcher::isSingleSlotRenderer(renderer), single) << (renderer ? renderer : "null");
}

TEST(BatcherRendererTest, PacksColourTimesOpacity)
{
    const uint32_t packed = PainterBatch::packColor(Color(1.0f, 0.5f, 0.0f, 1.0f), 0.5f);
    // Read byte by byte in memory order: red, green, blue, alpha. Opacity scales only the alpha,
    // 1.0 x 0.5, and a half becomes 128, as 127.5 is rounded up.
    const auto* bytes = reinterpret_cast<const uint8_t*>(&packed);
    EXPECT_EQ((std::vector<int>{bytes[0], bytes[1], bytes[2], bytes[3]}), (std::vector<int>{255, 128, 0, 128}));
}

TEST(BatcherRendererTest, ShadersPickTheSlotByRange)
{
    // A single slot needs no choice, so its shader has no slot variable. With more, the slot
    // number arrives as a float and is compared with the midpoint to the next slot, so small
    // interpolation errors do no harm; the last slot is the plain else.
    EXPECT_EQ(Batcher::fragmentShaderSource(1).find("v_TexSlot"), std::string::npos);
    const std::string three = Batcher::fragmentShaderSource(3);
    EXPECT_NE(three.find("uniform sampler2D u_Tex2;"), std::string::npos);
    EXPECT_NE(three.find("v_TexSlot < 1.5) texel = texture2D(u_Tex1"), std::string::npos);
    EXPECT_NE(three.find("else texel = texture2D(u_Tex2"), std::string::npos);
    EXPECT_NE(Batcher::vertexShaderSource(2).find("attribute mediump float a_TexSlot;"), std::string::npos);
}

TEST_F(BatcherTest, CoordinatesBecomeQuads)
{
    const auto texture = makeSolidTexture(4, 4, {255, 255, 255, 255});
    g_batcher.enable();
    // Flushing first empties the queue, so the count returned belongs to this call alone. `strip`
    // has no effect when `fill` is set.
    const auto quadsOf = [&](CoordsBuffer& coords, bool strip, bool fill) {
        g_batcher.flush();
        if (fill)
            g_batcher.addFillCoords(coords, Point(), 0xffffffff);
        else
            g_batcher.addTextureCoords(coords, texture, 0xffffffff, strip, Point());
        return g_batcher.getVertexCount() / 4;
    };

    CoordsBuffer rect;
    rect.addRect(Rect(0, 0, 4, 4), Rect(0, 0, 4, 4));
    EXPECT_EQ(quadsOf(rect, false, false), 1) << "the rectangle pattern is one quad";
    // The six vertices of two triangles shrink to four, the last being the corner opposite the
    // first. Its texture coordinates are normalised: 4 pixels of a 4-pixel texture give 1.
    const Batcher::Vertex* v = g_batcher.getVertices();
    EXPECT_EQ((std::vector<float>{v[3].x, v[3].y, v[3].u, v[3].v}), (std::vector<float>{4, 4, 1, 1}));
    // Read as a strip, the same six vertices describe four triangles, which pair up into (6 - 2) /
    // 2 = 2 quads.
    EXPECT_EQ(quadsOf(rect, true, false), 2) << "six strip vertices";

    CoordsBuffer triangles;
    // Together these triangles cover the same square as `rect`, but their corners come in another
    // order. Each becomes its own quad with the third corner repeated, so the second half of that
    // quad has no area.
    triangles.addTriangle({0, 0}, {4, 0}, {0, 4});
    triangles.addTriangle({4, 0}, {4, 4}, {0, 4});
    EXPECT_EQ(quadsOf(triangles, false, true), 2) << "not the pattern: each triangle repeats a corner";
    v = g_batcher.getVertices();
    EXPECT_EQ(v[3].x, v[2].x);
    EXPECT_EQ(v[3].y, v[2].y);
    CoordsBuffer fillRect;
    fillRect.addRect(Rect(0, 0, 4, 4));
    EXPECT_EQ(quadsOf(fillRect, false, true), 1);

    // Rectangles only are taken six vertices at a time; a triangle among them sends the buffer
    // through the comparisons again, until it is cleared.
    CoordsBuffer mixed;
    // An 8 x 4 area tiled with a 4 x 4 source gives two rectangles, hence two quads.
    mixed.addRepeatedRects(Rect(0, 0, 8, 4), Rect(0, 0, 4, 4));
    EXPECT_TRUE(mixed.holdsRectanglePairs());
    EXPECT_EQ(quadsOf(mixed, false, false), 2);
    mixed.addTriangle({0, 0}, {4, 0}, {0, 4});
    // This rectangle starts at vertex 15, after two rectangles and a triangle. That is no multiple
    // of six, so stepping through the buffer six at a time would misread it.
    mixed.addRect(Rect(8, 0, 4, 4), Rect(0, 0, 4, 4));
    EXPECT_FALSE(mixed.holdsRectanglePairs());
    // Filled rather than textured, because the triangle has brought positions without texture
    // coordinates. Vertex 15 below is the last of the fourth quad, the far corner at (8 + 4, 4).
    EXPECT_EQ(quadsOf(mixed, false, true), 4) << "two rectangles, the triangle, a rectangle";
    v = g_batcher.getVertices();
    EXPECT_EQ((std::vector<float>{v[15].x, v[15].y}), (std::vector<float>{12, 4}));
    mixed.clear();
    EXPECT_TRUE(mixed.holdsRectanglePairs());

    CoordsBuffer tooFew;
    tooFew.addTriangle({0, 0}, {4, 0}, {0, 4});
    // Three positions with no matching texture coordinates queue nothing at all.
    EXPECT_EQ(quadsOf(tooFew, false, false), 0) << "no texture coordinates";
}

TEST_F(BatcherTest, TheTransformMovesVerticesOnTheCpu)
{
    const auto texture = makeSolidTexture(2, 2, {0, 255, 0, 255});
    g_batcher.enable();
    g_painter->translate(100, 50);
    g_painter->scale(2, 2);
    g_painter->drawTexturedRect(Rect(0, 0, 10, 10), texture, Rect(0, 0, 2, 2));
    // Looked at while the quad is still queued: the positions are already in screen space, so a
    // later change of the transform cannot move them.
    const Batcher::Vertex* v = g_batcher.getVertices();
    // The painter's matrices apply the later call first: (x + 100) x 2.
    EXPECT_EQ((std::vector<float>{v[0].x, v[0].y, v[3].x, v[3].y}), (std::vector<float>{200, 100, 220, 120}));
    g_batcher.disable();
    gl().finish();
    // The square spans x from 200 to 220. The first sample is its centre, the second lies 5 pixels
    // beyond its right edge and must still be background.
    EXPECT_TRUE(near(pixel(210, 110), {0, 255, 0, 255}));
    EXPECT_TRUE(near(pixel(225, 110), {0, 0, 0, 255}));
}

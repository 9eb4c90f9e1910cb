/*
 * Draws with the global g_painter into an offscreen GL target and checks the result, either by
 * reading back single pixels or by spying on the GL calls made. The fixture starts each test from
 * a black target, and the tests then set colour, clip, transform or blend state and draw.
 * gl().finish() runs after the drawing and before the pixels are read. Painter state lasts from
 * one draw to the next, so the tests with tables of cases set up what they depend on again for
 * each case.
 */
#include "framework/graphics/GlFixture.h"
#include "framework/graphics/PainterOGL2.h"
#include "framework/graphics/PainterShaderProgram.h"
#include "support/GlSpy.h"

#include <cmath>
#include <functional>
#include <numbers>

namespace {

using Pixel = OffscreenGl::Pixel;
constexpr Pixel kBlack{0, 0, 0, 255};
constexpr Pixel kRed{255, 0, 0, 255};
constexpr Pixel kGreen{0, 255, 0, 255};
constexpr Pixel kBlue{0, 0, 255, 255};
constexpr Pixel kWhite{255, 255, 255, 255};

/// 2x2 texels: red, green on top; blue, white below.
std::shared_ptr<Texture> quadTexture()
{
    // Texels are appended row by row with the top row first, four bytes each, so the 2x2 image
    // comes to 16 bytes. The four distinct colours let a probe tell which texel was sampled, and
    // so reveal a flipped, shifted or badly cropped source rectangle.
    std::vector<uint8_t> rgba;
    for (const Pixel& p : {kRed, kGreen, kBlue, kWhite})
        rgba.insert(rgba.end(), p.begin(), p.end());
    return GlFixture::makeTexture(2, 2, rgba);
}

} // namespace

class PainterTest : public GlFixture
{
protected:
    void SetUp() override
    {
        // The base fixture has to run first, because the lines below already use g_painter.
        GlFixture::SetUp();
        // Alpha writing is on for the clear, so that the target's alpha is set too, and off again
        // afterwards. A test that checks the resulting alpha has to switch it back on itself.
        g_painter->setAlphaWriting(true);
        g_painter->clear(Color(0, 0, 0));
        g_painter->setAlphaWriting(false);
    }
};

TEST_F(PainterTest, EachPrimitiveDrawsWhereItShouldAndNowhereElse)
{
    // A pixel to read back and the colour it must have. Each case mixes points just inside the
    // shape with points just outside, so a size that is off by one shows up as well as a missing
    // draw.
    struct Probe
    {
        int x, y;
        Pixel expected;
    };
    struct Case
    {
        const char* name;
        std::function<void()> draw;
        std::vector<Probe> probes;
    };
    const auto texture = quadTexture();
    CoordsBuffer fill;
    // Both buffers are built at the origin and drawn later at (50, 60). The probe at (2, 2) must
    // stay black, which proves that the offset moves the shape and leaves no copy at the origin.
    fill.addRect(Rect(0, 0, 4, 4));
    CoordsBuffer strip;
    strip.addQuad(Rect(0, 0, 4, 4), Rect(0, 0, 2, 2));

    // Solid primitives in the painter's red; textured ones in white, showing the texels.
    const Case cases[] = {
        {"filled rect",
         [] { g_painter->drawFilledRect(Rect(10, 10, 20, 10)); },
         {{10, 10, kRed}, {29, 19, kRed}, {30, 10, kBlack}, {10, 20, kBlack}, {9, 9, kBlack}}},
        {"bounding rect",
         [] { g_painter->drawBoundingRect(Rect(10, 10, 20, 20), 2); },
         {{10, 10, kRed}, {11, 20, kRed}, {28, 20, kRed}, {20, 29, kRed}, {15, 15, kBlack}, {12, 20, kBlack}}},
        {"triangle",
         [] {
             // The long side runs along x + y = 50. Probe (35, 12) sums to 47 and is covered,
             // while (35, 35) sums to 70 and lies beyond it.
             g_painter->drawFilledTriangle({10, 10}, {40, 10}, {10, 40});
         },
         {{12, 12, kRed}, {35, 12, kRed}, {35, 35, kBlack}}},
        {"textured rect stretched 2x2 -> 20x20",
         [&] {
             g_painter->setColor(Color::white);
             g_painter->drawTexturedRect(Rect(10, 10, 20, 20), texture, Rect(0, 0, 2, 2));
         },
         {{12, 12, kRed}, {27, 12, kGreen}, {12, 27, kBlue}, {27, 27, kWhite}, {31, 31, kBlack}}},
        {"float textured rect",
         [&] {
             g_painter->setColor(Color::white);
             // The source is the single texel at column 1, row 0, so the whole 20x20 area must be
             // green. A red, blue or white pixel would mean that the source rectangle was ignored
             // or sampled past its edge.
             g_painter->drawTexturedRect(RectF(10.0f, 10.0f, 20.0f, 20.0f), texture, Rect(1, 0, 1, 1));
         },
         {{12, 12, kGreen}, {28, 28, kGreen}, {31, 12, kBlack}}},
        {"upside-down textured rect",
         [&] {
             g_painter->setColor(Color::white);
             // Same rectangles as in the stretched case, but the rows swap: blue and white come
             // out on top, red and green below. Left and right stay as they were.
             g_painter->drawUpsideDownTexturedRect(Rect(10, 10, 20, 20), texture, Rect(0, 0, 2, 2));
         },
         {{12, 12, kBlue}, {27, 12, kWhite}, {12, 27, kRed}, {27, 27, kGreen}}},
        {"repeated rect: the 2x2 texture tiled over 5x2, last column cropped",
         [&] {
             g_painter->setColor(Color::white);
             // Tiles are 2 pixels wide, so columns 10 to 14 read red, green, red, green, red in
             // the top row. The third tile has only one column left and is cropped, not squeezed,
             // which is why (14, 10) is pure red and (14, 11) pure blue.
             g_painter->drawRepeatedTexturedRect(Rect(10, 10, 5, 2), texture, Rect(0, 0, 2, 2));
         },
         {{10, 10, kRed},
          {11, 10, kGreen},
          {12, 10, kRed},
          {13, 11, kWhite},
          {14, 10, kRed},
          {14, 11, kBlue},
          {15, 10, kBlack}}},
        {"fill coords with an offset",
         [&] { g_painter->drawFillCoords(fill, Point(50, 60)); },
         {{50, 60, kRed}, {53, 63, kRed}, {54, 60, kBlack}, {2, 2, kBlack}}},
        {"texture coords with an offset",
         [&] {
             g_painter->setColor(Color::white);
             g_painter->drawTextureCoords(strip, texture, Point(50, 60));
         },
         {{50, 60, kRed}, {53, 60, kGreen}, {50, 63, kBlue}, {2, 2, kBlack}}},
    };
    for (const Case& c : cases) {
        g_painter->clear(Color(0, 0, 0));
        // Red is set before every case because the solid primitives rely on it, while the textured
        // cases replace it with white inside their own lambda. Without this line a solid case
        // would draw in the white left by the case before it.
        g_painter->setColor(Color(255, 0, 0));
        c.draw();
        g_painter->setColor(Color::white);
        gl().finish();
        for (const Probe& probe : c.probes)
            EXPECT_TRUE(near(pixel(probe.x, probe.y), probe.expected)) << c.name << " at " << probe.x << "," << probe.y;
    }
}

// Inputs that cover no area or have no usable texture must return before glDrawArrays: empty
// rectangles, a zero line width, triangles with two equal corners, a missing or unloaded texture,
// an empty source and empty buffers. The count is checked once at the end, so a failure does not
// say which call drew.
TEST_F(PainterTest, NothingIsDrawnForEmptyOrDegenerateInput)
{
    GlSpy<&GlFunctions::glDrawArrays> drawArrays;
    const auto texture = quadTexture();
    const auto notReady = std::make_shared<Texture>();
    CoordsBuffer empty;
    g_painter->drawFilledRect(Rect());
    g_painter->drawBoundingRect(Rect(0, 0, 10, 10), 0);
    // The first triangle repeats its first corner as the second, the next one repeats it as the
    // third, so two different pairs of corners are compared.
    g_painter->drawFilledTriangle({1, 1}, {1, 1}, {5, 9});
    g_painter->drawFilledTriangle({1, 1}, {4, 4}, {1, 1});
    g_painter->drawTexturedRect(Rect(0, 0, 10, 10), notReady, Rect(0, 0, 2, 2));
    g_painter->drawTexturedRect(Rect(0, 0, 10, 10), nullptr, Rect(0, 0, 2, 2));
    g_painter->drawTexturedRect(RectF(0.0f, 0.0f, 0.0f, 10.0f), texture, Rect(0, 0, 2, 2));
    g_painter->drawTexturedRect(Rect(0, 0, 10, 10), texture, Rect());
    g_painter->drawRepeatedTexturedRect(Rect(0, 0, 10, 10), texture, Rect());
    g_painter->drawFillCoords(empty, Point(3, 3));
    g_painter->drawTextureCoords(empty, texture, Point(3, 3));
    g_painter->drawCoords(empty);
    EXPECT_EQ(drawArrays.count(), 0u);
}

// Worked example for Normal with Add: red is 255 * 128 / 255 = 128 and blue is 255 * (1 - 128 /
// 255) = 127. With Max the blend factors play no part and each channel takes the larger value,
// giving (255, 0, 255, 255).
TEST_F(PainterTest, CompositionModesAndBlendEquationsBlendAsTheirTable)
{
    struct Case
    {
        Painter::CompositionMode mode;
        Painter::BlendEquation equation;
        Pixel expected;
    };
    // Source (255, 0, 0, 128) over destination (0, 0, 255, 255).
    const Case cases[] = {
        {Painter::CompositionMode_Normal, Painter::BlendEquation_Add, {128, 0, 127, 255}},
        {Painter::CompositionMode_Multiply, Painter::BlendEquation_Add, {0, 0, 127, 255}},
        {Painter::CompositionMode_Add, Painter::BlendEquation_Add, {255, 0, 255, 255}},
        {Painter::CompositionMode_Replace, Painter::BlendEquation_Add, {255, 0, 0, 128}},
        {Painter::CompositionMode_DestBlending, Painter::BlendEquation_Add, {0, 0, 255, 255}},
        {Painter::CompositionMode_Light, Painter::BlendEquation_Add, {0, 0, 0, 128}},
        {Painter::CompositionMode_Normal, Painter::BlendEquation_Max, {255, 0, 255, 255}},
    };
    // The expected pixels differ in alpha, 128 for Replace and Light against 255 for the others,
    // so alpha has to reach the target here.
    g_painter->setAlphaWriting(true);
    for (const Case& c : cases) {
        // Replace with Add puts down the exact blue destination whatever the previous case left in
        // the target or in the blend state.
        g_painter->setCompositionMode(Painter::CompositionMode_Replace);
        g_painter->setBlendEquation(Painter::BlendEquation_Add);
        g_painter->setColor(Color(0, 0, 255, 255));
        g_painter->drawFilledRect(Rect(0, 0, 10, 10));
        g_painter->setCompositionMode(c.mode);
        g_painter->setBlendEquation(c.equation);
        g_painter->setColor(Color(255, 0, 0, 128));
        g_painter->drawFilledRect(Rect(0, 0, 10, 10));
        gl().finish();
        EXPECT_TRUE(near(pixel(5, 5), c.expected, true)) << "mode " << c.mode << " equation " << c.equation;
    }
}

TEST_F(PainterTest, OpacityScalesTheAlphaOfEveryPath)
{
    const auto texture = makeSolidTexture(2, 2, kWhite);
    // Half opacity over black leaves about half of each channel: 255 * 0.5 rounds to 128. The
    // solid and the textured path are both checked because each has to apply the opacity.
    g_painter->setOpacity(0.5f);
    g_painter->setColor(Color(255, 0, 0));
    g_painter->drawFilledRect(Rect(0, 0, 10, 10));
    g_painter->setColor(Color::white);
    g_painter->drawTexturedRect(Rect(20, 0, 10, 10), texture, Rect(0, 0, 2, 2));
    gl().finish();
    EXPECT_TRUE(near(pixel(5, 5), {128, 0, 0, 0}));
    EXPECT_TRUE(near(pixel(25, 5), {128, 128, 128, 0}));
}

TEST_F(PainterTest, TheClipRectangleBecomesABottomUpScissor)
{
    GlSpy<&GlFunctions::glScissor> scissor;
    GlSpy<&GlFunctions::glDisable> disable;
    g_painter->setClipRect(Rect(10, 20, 100, 50)); // corners (10, 20) - (109, 69)
    ASSERT_EQ(scissor.count(), 1u);
    // GL counts scissor rows from the bottom, so the y passed is 600 - (20 + 50) = 530 on the
    // 800x600 target. Width and height stay unchanged.
    EXPECT_EQ(scissor.calls[0], std::make_tuple(10, 530, 100, 50));
    g_painter->setClipRect(Rect(10, 20, 100, 50));
    EXPECT_EQ(scissor.count(), 1u) << "unchanged clip, no GL call";

    g_painter->setColor(Color(255, 0, 0));
    // The fill covers the whole target, so only the clip decides which pixels turn red. The probes
    // sit on the two opposite corners of the clip and one pixel outside it.
    g_painter->drawFilledRect(Rect(0, 0, 800, 600));
    gl().finish();
    EXPECT_TRUE(near(pixel(10, 20), kRed));
    EXPECT_TRUE(near(pixel(109, 69), kRed));
    EXPECT_TRUE(near(pixel(9, 20), kBlack));
    EXPECT_TRUE(near(pixel(110, 69), kBlack));
    EXPECT_TRUE(near(pixel(50, 70), kBlack));

    // An empty rectangle means no clipping: the scissor box goes back to the full target and the
    // scissor test is switched off.
    g_painter->setClipRect(Rect());
    EXPECT_EQ(scissor.calls.back(), std::make_tuple(0, 0, 800, 600));
    EXPECT_EQ(std::get<0>(disable.calls.back()), GLenum(GL_SCISSOR_TEST));
}

TEST_F(PainterTest, TransformsMoveScaleAndRotateWhatIsDrawn)
{
    struct Case
    {
        const char* name;
        std::function<void()> transform;
        Rect rect;
        std::vector<Point> inside, outside;
    };
    const Case cases[] = {
        {"translate",
         [] { g_painter->translate(100, 50); },
         Rect(0, 0, 10, 10),
         {{100, 50}, {109, 59}},
         {{5, 5}, {110, 50}}},
        {"scale",
         [] { g_painter->scale(2, 3); },
         Rect(10, 10, 10, 10),
         {{20, 30}, {39, 59}},
         {{19, 30}, {40, 30}, {20, 60}}},
        {"translate after scale",
         [] {
             // Later calls act on the result of earlier ones. The 10 pixel square is first doubled
             // to 20 and then moved by 100, so it covers x 100 to 119; in the other order the
             // offset would be doubled to 200.
             g_painter->scale(2, 2);
             g_painter->translate(100, 0);
         },
         Rect(0, 0, 10, 10),
         {{100, 0}, {119, 19}},
         {{99, 5}, {120, 5}}},
        {"quarter turn about (100, 100)",
         [] { g_painter->rotate(100, 100, std::numbers::pi_v<float> / 2); },
         Rect(105, 95, 10, 10), // x 105..114, y 95..104 turns to x 95..104, y 105..114
         {{100, 110}, {96, 113}},
         {{110, 100}}},
    };
    for (const Case& c : cases) {
        // The transform calls accumulate, so each case starts from the identity matrix.
        g_painter->setTransformMatrix(Matrix3());
        g_painter->clear(Color(0, 0, 0));
        c.transform();
        g_painter->setColor(Color(255, 0, 0));
        g_painter->drawFilledRect(c.rect);
        gl().finish();
        for (const Point& p : c.inside)
            EXPECT_TRUE(near(pixel(p.x, p.y), kRed)) << c.name << " inside " << p.x << "," << p.y;
        for (const Point& p : c.outside)
            EXPECT_TRUE(near(pixel(p.x, p.y), kBlack)) << c.name << " outside " << p.x << "," << p.y;
    }
    g_painter->setTransformMatrix(Matrix3());
}

TEST_F(PainterTest, PerVertexColoursPickTheVertexColouredProgramFromClientMemoryAndGlBuffers)
{
    const auto texture = makeSolidTexture(2, 2, kWhite);
    // The colour is packed in one integer whose lowest byte is red, which gives the R, G, B, A
    // byte order on a little-endian machine.
    const uint32_t green = 0xff00ff00u; // bytes R, G, B, A in memory
    CoordsBuffer small, large;
    small.addRect(Rect(0, 0, 10, 10), Rect(0, 0, 2, 2), green);
    // Only this buffer asks for hardware caching. The three uploads expected below are all its
    // own, since the small one is drawn from client memory.
    large.enableHardwareCaching();
    // The last of the eight rectangles starts at 20 + 7 * 12 = 104 and ends at 113, so the probe
    // at x 110 checks the end of the buffer and the one at x 25 its start.
    for (int i = 0; i < 8; ++i)
        large.addRect(Rect(20 + i * 12, 0, 10, 10), Rect(0, 0, 2, 2), green);

    GlSpy<&GlFunctions::glUseProgram> useProgram;
    g_graphics.beginFrame();
    g_painter->setColor(Color(255, 255, 255, 255));
    g_painter->drawTextureCoords(small, texture);
    g_painter->drawTextureCoords(large, texture);
    gl().finish();
    EXPECT_TRUE(near(pixel(5, 5), kGreen));
    EXPECT_TRUE(near(pixel(25, 5), kGreen)) << "colours read from the GL buffer";
    EXPECT_TRUE(near(pixel(110, 5), kGreen));
    EXPECT_EQ(g_graphics.getVboUploads(), 3) << "vertices, texture coordinates and colours";
    auto* painter = static_cast<PainterOGL2*>(g_painter);
    ASSERT_FALSE(useProgram.calls.empty());
    EXPECT_EQ(std::get<0>(useProgram.calls[0]), painter->getDrawTexturedColoredProgram()->getProgramId());

    // The painter's colour still multiplies the vertex colours.
    g_painter->setColor(Color(255, 255, 255, 255));
    g_painter->clear(Color(0, 0, 0));
    // Painter colour and vertex colour multiply per channel: green is 255 * 128 / 255 = 128, while
    // red and blue stay 0 because the vertices have none.
    g_painter->setColor(Color(128, 128, 128));
    g_painter->drawTextureCoords(small, texture);
    gl().finish();
    EXPECT_TRUE(near(pixel(5, 5), {0, 128, 0, 255}));
}

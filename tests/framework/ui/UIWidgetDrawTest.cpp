/*
 * Draws small widget trees and compares single pixels, or the number of queued vertices and draw
 * calls, with values worked out by hand. A test builds widgets under the shared root, calls render
 * and then probes spots chosen so that a wrong order, offset or clip shows a different colour.
 * Rect edges are inclusive, so probes often sit on the last pixel inside and the first one
 * outside. Loops over cases destroy their widgets at the end of each round, because what stays
 * under the root is drawn again by the next render. HookedWidget serves the tests that count
 * visits or change the tree in the middle of a drawing.
 */
#include "UIDrawFixture.h"

#include "framework/graphics/Graphics.h"
#include "framework/graphics/Painter.h"
#include "framework/graphics/PainterShaderProgram.h"
#include "framework/graphics/TextureManager.h"

#include <climits>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

namespace {

/// A widget that runs a hook once, at the start of its next drawing, and counts its draws and their
/// panes.
class HookedWidget : public UIWidget
{
public:
    void drawSelf(Fw::DrawPane drawPane) override
    {
        ++draws;
        lastPane = drawPane;
        // The hook is moved into a local and cleared before it is called. It therefore cannot run
        // again if drawing re-enters, and the function being executed stays alive even when it
        // changes or destroys the widget that held it.
        if (const auto once = std::exchange(hook, nullptr))
            once(*this);
        // The normal drawing comes after the hook, so it has to cope with whatever the hook did,
        // such as destroying this widget or dropping its pictures.
        UIWidget::drawSelf(drawPane);
    }
    std::function<void(HookedWidget&)> hook;
    int draws = 0;
    Fw::DrawPane lastPane = Fw::DrawPane(0);
};

using UIWidgetDrawTest = UIDrawTest;

TEST_F(UIWidgetDrawTest, BackgroundImageIconTextAndBorderAreDrawnInThatOrder)
{
    importTestFont();
    // The widget covers (10, 10) to (69, 49). Each layer set below covers only part of the layers
    // under it, which leaves a spot for each where it is the topmost.
    const auto w = widget(root, Rect(10, 10, 60, 40));
    w->setBackgroundColor(Color::red);
    w->setImageSource(solidPicture("blue", 20, 20, kBlue));
    w->setImageRect(Rect(10, 10, 20, 20)); // (20, 20) - (39, 39)
    w->setIcon(solidPicture("green", 10, 10, kGreen));
    w->setIconRect(Rect(15, 15, 10, 10)); // (25, 25) - (34, 34)
    w->setText("A");
    w->setColor(Color::yellow);
    w->setTextAlign(Fw::AlignTopLeft);
    w->setTextOffset(Point(20, 20)); // the glyph at (30, 30) - (35, 37)
    w->setBorderWidth(2);
    w->setBorderColor(Color::white);
    render();

    EXPECT_TRUE(near(pixel(15, 15), kRed)) << "background";
    EXPECT_TRUE(near(pixel(22, 22), kBlue)) << "image over the background";
    EXPECT_TRUE(near(pixel(27, 27), kGreen)) << "icon over the image";
    EXPECT_TRUE(near(pixel(32, 32), kYellow)) << "text over the icon";
    // Row 36 is below the icon, which ends at 34, but still within the image and the glyph, so
    // here the text lies directly on the image.
    EXPECT_TRUE(near(pixel(33, 36), kYellow)) << "text over the image";
    // Both columns of the 2 pixel left border, then the outermost pixel on the right, bottom and
    // top.
    for (const Point p : {Point(10, 30), Point(11, 30), Point(69, 20), Point(40, 49), Point(40, 10)})
        EXPECT_TRUE(near(pixel(p.x, p.y), kWhite)) << "border last, at " << p;
    // The first column inside the border; the image starts only at x 20, so the background shows.
    EXPECT_TRUE(near(pixel(12, 30), kRed));
    EXPECT_TRUE(near(pixel(70, 30), kBlack)) << "nothing outside the widget";
}

TEST_F(UIWidgetDrawTest, AClippingParentCutsItsChildrenAtItsPaddingButNotItsOwnBorder)
{
    const auto parent = widget(root, Rect(100, 100, 50, 50));
    parent->setBackgroundColor(Color::blue);
    parent->setBorderWidth(2);
    parent->setBorderColor(Color::yellow);
    parent->setPadding(5);
    // Reaches 10 pixels beyond the parent on all four sides, so whatever part of it is missing has
    // been cut by the clip. The parent spans 100 to 149; with a padding of 5 its children may show
    // from 105 to 144.
    const auto child = widget(parent, Rect(Point(90, 90), Point(159, 159)));
    child->setBackgroundColor(Color::red);

    parent->setClipping(true);
    render();
    EXPECT_TRUE(near(pixel(100, 120), kYellow)) << "the parent's border";
    EXPECT_TRUE(near(pixel(104, 120), kBlue)) << "inside the padding";
    EXPECT_TRUE(near(pixel(105, 120), kRed));
    EXPECT_TRUE(near(pixel(144, 144), kRed));
    EXPECT_TRUE(near(pixel(145, 144), kBlue));
    EXPECT_TRUE(near(pixel(149, 120), kYellow));
    EXPECT_TRUE(near(pixel(95, 120), kBlack)) << "outside the parent";

    // Seen only through a strip left of its padding, the parent shows no child at all: an empty clip
    // must not reach the painter, for which an invalid clip means no clipping.
    const auto strip = widget(root, Rect(100, 100, 4, 50));
    strip->addChild(parent);
    render();
    EXPECT_TRUE(near(pixel(101, 120), kYellow));
    EXPECT_TRUE(near(pixel(120, 120), kBlack));
    EXPECT_TRUE(near(pixel(95, 120), kBlack));
    // Takes the parent out of the strip again, so that the last part is not limited by it.
    root->addChild(parent);

    // Without clipping the child paints outside its parent, over the parent's border.
    parent->setClipping(false);
    render();
    EXPECT_TRUE(near(pixel(95, 120), kRed));
    // Children are painted after their parent's own border, so an unclipped child hides it.
    EXPECT_TRUE(near(pixel(100, 120), kRed));
}

TEST_F(UIWidgetDrawTest, AWidgetDrawsAtTheSmallestOpacityOfItsChain)
{
    // Returns the child rather than the parent, so a third level can be hung below it. The chains
    // are 20 wide and start 30 apart, so they never share a pixel.
    const auto makeChain = [this](int x, float parentOpacity, float childOpacity) {
        const auto parent = widget(root, Rect(x, 0, 20, 20));
        parent->setOpacity(parentOpacity);
        const auto child = widget(parent, Rect(x, 0, 20, 20));
        child->setOpacity(childOpacity);
        child->setBackgroundColor(Color::white);
        return child;
    };
    makeChain(0, 0.8f, 0.5f);
    makeChain(30, 0.5f, 0.9f);
    // Nearly transparent: neither the widget nor its subtree.
    const auto faint = makeChain(60, 1.0f, 0.002f);
    // This grandchild has no low opacity of its own. If only the faint widget itself were skipped,
    // it would paint the spot white.
    widget(faint, Rect(60, 0, 20, 20))->setBackgroundColor(Color::white);
    render();

    // The smallest value is 0.5 in both chains, and 0.5 * 255 rounds to 128. Multiplying along the
    // chain would give 0.4 and 0.45 instead, about 102 and 115.
    const Pixel half = {128, 128, 128, 255};
    EXPECT_TRUE(near(pixel(10, 10), half)) << "0.5 inside 0.8";
    EXPECT_TRUE(near(pixel(40, 10), half)) << "0.9 inside 0.5";
    EXPECT_TRUE(near(pixel(70, 10), kBlack));
    EXPECT_FLOAT_EQ(g_painter->getOpacity(), 1.0f) << "the painter's opacity is put back";
}

TEST_F(UIWidgetDrawTest, ARotatedWidgetTurnsWithItsChildrenAboutItsCentre)
{
    // (100, 100) - (199, 149), centre (149, 124).
    const auto w = widget(root, Rect(100, 100, 100, 50));
    w->setBackgroundColor(Color::red);
    widget(w, Rect(100, 100, 10, 10))->setBackgroundColor(Color::green);
    // Called twice on purpose: if the angles added up to 180, the widget would cover its old area
    // again and the probes above and below it would be black.
    w->rotate(90);
    w->rotate(90);
    EXPECT_FLOAT_EQ(w->getRotation(), 90.0f) << "rotate sets the angle";
    render();

    // Turned by 90 degrees about its centre, the 100 x 50 widget becomes 50 wide and 100 high,
    // reaching roughly from y 74 to 173 and from x 124 to 173. The probes at y 80 and 168 lie
    // outside the unturned shape, those at x 110 and 190 outside the turned one.
    EXPECT_TRUE(near(pixel(149, 80), kRed)) << "above the unturned widget";
    EXPECT_TRUE(near(pixel(149, 168), kRed));
    EXPECT_TRUE(near(pixel(110, 124), kBlack)) << "left of the turned widget";
    EXPECT_TRUE(near(pixel(190, 124), kBlack));
    // The child's corner turns a quarter clockwise on the screen: from the top-left to the top-right.
    EXPECT_TRUE(near(pixel(170, 78), kGreen));
    EXPECT_TRUE(near(pixel(105, 105), kBlack));
    // Whatever transform was pushed for the rotation must be popped again, or it would also turn
    // what is drawn later.
    EXPECT_EQ(g_painter->getTransformStackSize(), 0u);
}

TEST_F(UIWidgetDrawTest, TheMapPaneAloneDrawsNoWidgetButVisitsTheTree)
{
    const auto w = widget<HookedWidget>(root, Rect(10, 10, 20, 20));
    w->setBackgroundColor(Color::red);
    const auto inner = widget<HookedWidget>(w, Rect(12, 12, 5, 5));
    render(Fw::BackgroundPane);
    EXPECT_TRUE(near(pixel(15, 15), kBlack));
    // The nested widget is visited exactly once even though nothing is painted, so a widget that
    // does its own work in this pane still gets its call.
    EXPECT_EQ(inner->draws, 1);
    EXPECT_EQ(inner->lastPane, Fw::BackgroundPane);

    render(Fw::ForegroundPane);
    EXPECT_TRUE(near(pixel(20, 20), kRed));
}

TEST_F(UIWidgetDrawTest, InvisibleEmptyTransparentAndOutsideChildrenQueueNothing)
{
    const struct
    {
        const char* name;
        std::function<void(UIWidget&)> set;
        // One filled rectangle is four vertices. The parent has no background of its own, so the
        // count comes from the child alone.
        int vertices;
    } cases[] = {
        {"plain", [](UIWidget&) {}, 4},
        {"hidden", [](UIWidget& c) { c.setVisible(false); }, 0},
        {"invalid rect", [](UIWidget& c) { c.setRect(Rect()); }, 0},
        {"opacity 0.002", [](UIWidget& c) { c.setOpacity(0.002f); }, 0},
        {"opacity 0.003", [](UIWidget& c) { c.setOpacity(0.003f); }, 4},
        {"outside", [](UIWidget& c) { c.setRect(Rect(300, 300, 10, 10)); }, 0},
        {"half outside", [](UIWidget& c) { c.setRect(Rect(95, 95, 10, 10)); }, 4},
        {"background alpha 0.003", [](UIWidget& c) { c.setBackgroundColor(Color(0.0f, 0.0f, 0.0f, 0.003f)); }, 0},
        {"background alpha 0.004", [](UIWidget& c) { c.setBackgroundColor(Color(0.0f, 0.0f, 0.0f, 0.004f)); }, 4},
    };
    for (const auto& c : cases) {
        const auto parent = widget(root, Rect(0, 0, 100, 100));
        const auto child = widget(parent, Rect(10, 10, 10, 10));
        child->setBackgroundColor(Color::white);
        // Runs after the white background is set, so a case can replace the colour as well as
        // change the rect, opacity or visibility.
        c.set(*child);
        EXPECT_EQ(queuedVertices(parent), c.vertices) << c.name;
        parent->destroy();
    }
}

TEST_F(UIWidgetDrawTest, BorderSidesAndBackgroundPlacement)
{
    // Widths 3 on a 10 x 10 widget; each side paints over the one before at the corners.
    const auto bordered = widget(root, Rect(300, 300, 10, 10));
    // On a widget from 300 to 309 the top takes rows 300 to 302, the right columns 307 to 309, the
    // bottom rows 307 to 309 and the left columns 300 to 302. Painting in the order top, right,
    // bottom, left gives the top-right corner to the right, the bottom-right to the bottom, and
    // both left corners to the left.
    bordered->setBorderWidth(3);
    bordered->setBorderColorTop(Color::red);
    bordered->setBorderColorRight(Color::green);
    bordered->setBorderColorBottom(Color::blue);
    bordered->setBorderColorLeft(Color::yellow);

    const auto offset = widget(root, Rect(400, 100, 30, 30));
    offset->setBackgroundColor(Color::red);
    // With no size set, the background keeps the widget's 30 x 30 and covers (405, 105) to (434,
    // 134), which is beyond the widget's own last pixel at 429.
    offset->setBackgroundOffset(Point(5, 5));
    const auto sized = widget(root, Rect(400, 200, 30, 30));
    sized->setBackgroundColor(Color::red);
    sized->setBackgroundOffset(Point(5, 5));
    // With an explicit size, the background covers just (405, 205) to (414, 214).
    sized->setBackgroundSize(Size(10, 10));
    render();

    const struct
    {
        Point at;
        Pixel expected;
    } probes[] = {
        {{305, 300}, kRed},
        {{305, 302}, kRed},
        {{305, 303}, kBlack},
        {{303, 303}, kBlack},
        {{306, 306}, kBlack},
        {{307, 305}, kGreen},
        {{309, 300}, kGreen},
        {{305, 309}, kBlue},
        {{309, 309}, kBlue},
        {{300, 300}, kYellow},
        {{300, 309}, kYellow},
        {{302, 305}, kYellow},
        // Offset 5, 5: the widget's size moved; with a size of 10 x 10 exactly that.
        {{404, 110}, kBlack},
        {{405, 105}, kRed},
        {{434, 134}, kRed},
        {{414, 214}, kRed},
        {{415, 214}, kBlack},
        {{414, 215}, kBlack},
    };
    for (const auto& p : probes)
        EXPECT_TRUE(near(pixel(p.at.x, p.at.y), p.expected)) << p.at;
}

TEST_F(UIWidgetDrawTest, IconsAreCentredAlignedOrPlacedAndOffset)
{
    const std::string icon = solidPicture("icon", 16, 16, kGreen);
    const struct
    {
        const char* name;
        Fw::AlignmentFlag align;
        Rect iconRect;
        Point offset;
        // Without an icon rect the 16 x 16 picture keeps its size: centred in 40 x 20 it starts at
        // (40 - 16) / 2 = 12 and (20 - 16) / 2 = 2, and to the right at 40 - 16 = 24. At the
        // bottom left it starts at (0, 4), and the offset (1, -1) makes that (1, 3). A valid icon
        // rect overrides the alignment, and the offset moves it too: (2, 3) becomes (3, 4).
        Rect expected; // relative to the widget
    } cases[] = {
        {"centred", Fw::AlignNone, Rect(), Point(), Rect(12, 2, 16, 16)},
        {"right", Fw::AlignRightCenter, Rect(), Point(), Rect(24, 2, 16, 16)},
        {"bottom-left, offset", Fw::AlignBottomLeft, Rect(), Point(1, -1), Rect(1, 3, 16, 16)},
        {"placed, offset", Fw::AlignCenter, Rect(2, 3, 8, 8), Point(1, 1), Rect(3, 4, 8, 8)},
    };
    for (const auto& c : cases) {
        // 40 x 20 at (200, 200).
        const auto w = widget(root, Rect(200, 200, 40, 20));
        w->setIcon(icon);
        w->setIconAlign(c.align);
        // An invalid rect in the table stands for "not set", so the widget keeps its default
        // placement.
        if (c.iconRect.isValid())
            w->setIconRect(c.iconRect);
        w->setIconOffset(c.offset);
        render();
        const Rect r = c.expected;
        // Two opposite corners must be filled, while the pixels just left of the first and just
        // below the second must be empty. That catches a shifted icon as well as one of the wrong
        // size.
        EXPECT_TRUE(near(pixel(200 + r.left(), 200 + r.top()), kGreen)) << c.name;
        EXPECT_TRUE(near(pixel(200 + r.right(), 200 + r.bottom()), kGreen)) << c.name;
        EXPECT_TRUE(near(pixel(200 + r.left() - 1, 200 + r.top()), kBlack)) << c.name;
        EXPECT_TRUE(near(pixel(200 + r.right(), 200 + r.bottom() + 1), kBlack)) << c.name;
        w->destroy();
    }
}

TEST_F(UIWidgetDrawTest, ImagesStretchRepeatCropToTheRatioOrSliceInNine)
{
    // Left half red, right half blue.
    const std::string halves = picture("halves", 10, 10, [](int x, int) { return x < 5 ? kRed : kBlue; });
    // Quarters green, red, blue, green: a centre crop to a square shows no green.
    const std::string quarters =
        picture("quarters", 40, 20, [](int x, int) { return x < 10 || x >= 30 ? kGreen : (x < 20 ? kRed : kBlue); });
    // Borders 4: red corners, green edges, and a centre half blue, half yellow to show its tiling.
    const std::string frame = picture("frame", 16, 16, [](int x, int y) {
        // Columns and rows 4 to 11 are the middle of the 16 pixel picture. A pixel in neither
        // middle is a corner, one in just one of them is an edge, and one in both belongs to the
        // centre.
        const bool inX = x >= 4 && x < 12, inY = y >= 4 && y < 12;
        if (!inX && !inY)
            return kRed;
        if (!inX || !inY)
            return kGreen;
        return x < 8 ? kBlue : kYellow;
    });

    // Stretched from 10 to 25 pixels, the change from red to blue falls at 12.5, between the
    // probes at 10 and 15.
    const auto stretched = widget(root, Rect(0, 300, 25, 10));
    stretched->setImageSource(halves);
    const auto repeated = widget(root, Rect(0, 320, 25, 10));
    repeated->setImageSource(halves);
    // Tiles start at x 0, 10 and 20. The last is cut after 5 pixels, so only its red half is
    // visible and x 24 is red.
    repeated->setImageRepeated(true);
    const auto cropped = widget(root, Rect(0, 340, 20, 20));
    cropped->setImageSource(quarters);
    // The crop keeps source columns 10 to 29, a 20 x 20 square from the middle, so the widget is
    // red up to x 9 and blue from x 10.
    cropped->setImageFixedRatio(true);
    const auto sliced = widget(root, Rect(100, 300, 40, 20));
    sliced->setImageSource(frame);
    // The corners keep their 4 x 4 size and leave a centre from x 104 to 135. The 8 pixel centre
    // tile repeats four times there: blue at 104 to 107, yellow at 108 to 111, and so on up to
    // yellow at 132 to 135.
    sliced->setImageBorder(4);
    render();

    const struct
    {
        const char* name;
        Point at;
        Pixel expected;
    } probes[] = {
        {"stretched", {2, 305}, kRed},       {"stretched", {10, 305}, kRed},
        {"stretched", {15, 305}, kBlue},     {"stretched", {24, 305}, kBlue},
        {"repeated", {4, 325}, kRed},        {"repeated", {5, 325}, kBlue},
        {"repeated", {12, 325}, kRed},       {"repeated", {17, 325}, kBlue},
        {"repeated", {24, 325}, kRed},       {"cropped", {0, 350}, kRed},
        {"cropped", {9, 350}, kRed},         {"cropped", {10, 350}, kBlue},
        {"cropped", {19, 350}, kBlue},       {"corner", {100, 300}, kRed},
        {"corner", {103, 303}, kRed},        {"corner", {139, 319}, kRed},
        {"corner", {136, 316}, kRed},        {"top edge", {120, 301}, kGreen},
        {"left edge", {101, 310}, kGreen},   {"right edge", {137, 310}, kGreen},
        {"centre", {105, 310}, kBlue},       {"centre", {109, 310}, kYellow},
        {"centre tiled", {113, 310}, kBlue}, {"centre tiled", {117, 310}, kYellow},
        {"centre tiled", {129, 315}, kBlue}, {"centre tiled", {133, 315}, kYellow},
        {"bottom edge", {120, 318}, kGreen},
    };
    for (const auto& p : probes)
        EXPECT_TRUE(near(pixel(p.at.x, p.at.y), p.expected)) << p.name << " at " << p.at;
}

TEST_F(UIWidgetDrawTest, MarkedUpTextKeepsItsSpanColoursAndTheTextColourAlphaHidesOnlyPlainText)
{
    importTestFont();
    const auto marked = widget(root, Rect(0, 0, 100, 10));
    marked->setTextAlign(Fw::AlignTopLeft);
    marked->setTextMarkup(true);
    marked->setText("A{#ff0000:B}C"); // A at 0-5, B at 6-11, C at 12-17
    marked->setColor(Color::green);
    const auto plain = widget(root, Rect(0, 20, 100, 10));
    plain->setTextAlign(Fw::AlignTopLeft);
    plain->setText("AB");
    render();
    EXPECT_TRUE(near(pixel(2, 2), kGreen));
    EXPECT_TRUE(near(pixel(8, 2), kRed));
    EXPECT_TRUE(near(pixel(14, 2), kGreen));
    // The last glyph ends at x 17, so this pixel would be lit if the markup characters were drawn
    // as text.
    EXPECT_TRUE(near(pixel(20, 2), kBlack));
    EXPECT_TRUE(near(pixel(8, 22), kWhite));

    // A colour change rebuilds the baked span colours.
    marked->setColor(Color::blue);
    render();
    EXPECT_TRUE(near(pixel(2, 2), kBlue));
    EXPECT_TRUE(near(pixel(8, 2), kRed));

    // A fully transparent text colour hides the parts that take their colour from the widget. The
    // span brings its own colour, so the text as a whole must not be skipped because of it.
    marked->setColor(Color::alpha);
    plain->setColor(Color::alpha);
    render();
    EXPECT_TRUE(near(pixel(8, 2), kRed)) << "the span keeps its own colour";
    EXPECT_TRUE(near(pixel(2, 2), kBlack));
    EXPECT_TRUE(near(pixel(8, 22), kBlack));
}

TEST_F(UIWidgetDrawTest, ImageAndTextShadersDrawThroughTheirProgramUntilTakenAway)
{
    importTestFont();
    const auto magenta = std::make_shared<PainterShaderProgram>();
    magenta->addShaderFromSourceCode(Shader::Vertex, kPlainVertexShader);
    // Writes the same colour whatever the texture holds, so a magenta pixel shows that this
    // program drew it.
    magenta->addShaderFromSourceCode(Shader::Fragment, "void main() { gl_FragColor = vec4(1.0, 0.0, 1.0, 1.0); }");
    const auto image = widget(root, Rect(0, 0, 20, 10));
    image->setImageSource(solidPicture("blue", 4, 4, kBlue));
    image->setImageShader(magenta);
    const auto label = widget(root, Rect(0, 20, 40, 8));
    label->setTextAlign(Fw::AlignTopLeft);
    label->setText("A");
    label->setTextShader(magenta);
    render();
    const Pixel kMagenta = {255, 0, 255, 255};
    EXPECT_TRUE(near(pixel(5, 5), kMagenta));
    EXPECT_TRUE(near(pixel(2, 22), kMagenta));
    EXPECT_TRUE(near(pixel(10, 22), kBlack)) << "only the glyphs";
    // A custom program has to be taken off again after its draw, or the widgets that follow would
    // be painted with it.
    EXPECT_EQ(g_painter->getShaderProgram(), nullptr) << "the painter's own programs are back";

    // The same widgets are drawn once more, which shows that a null shader restores normal drawing
    // without setting the picture or text again.
    image->setImageShader(nullptr);
    label->setTextShader(nullptr);
    render();
    EXPECT_TRUE(near(pixel(5, 5), kBlue));
    EXPECT_TRUE(near(pixel(2, 22), kWhite));
}

TEST_F(UIWidgetDrawTest, HugeAndNegativeValuesStayInsideTheWidget)
{
    const std::string dot = solidPicture("dot", 1, 1, kGreen);
    const std::string square = solidPicture("square", 8, 8, kBlue);
    const struct
    {
        const char* name;
        std::function<void(UIWidget&)> set;
        // Left empty when the colour at the centre is not specified; such a case checks only the
        // pixels around the widget and the opacity.
        std::optional<Pixel> inside;
    } cases[] = {
        {"border width INT_MAX", [](UIWidget& w) { w.setBorderWidth(INT_MAX); }, kRed},
        {"border width negative", [](UIWidget& w) { w.setBorderWidth(-5); }, kBlack},
        // Borders covering the whole picture leave no edges or centre: only corners are drawn.
        {"image borders INT_MAX",
         [&](UIWidget& w) {
             w.setImageSource(square);
             w.setImageBorder(INT_MAX);
         },
         std::nullopt},
        {"image borders negative",
         [&](UIWidget& w) {
             w.setImageSource(square);
             w.setImageBorder(INT_MIN);
         },
         kBlue},
        {"image clip beyond the picture",
         [&](UIWidget& w) {
             w.setImageSource(square);
             w.setImageClip(Rect(-50, -50, 1000, 1000));
         },
         kBlue},
        {"icon clip beyond the picture",
         [&](UIWidget& w) {
             w.setIcon(square);
             w.setIconClip(Rect(-50, -50, 1000, 1000));
             w.setIconRect(Rect(0, 0, 20, 20));
         },
         kBlue},
        {"opacity not a number",
         [](UIWidget& w) {
             w.setBackgroundColor(Color::green);
             // Not a number fails every comparison, so ordinary range limits alone do not catch
             // it. The widget has to end up at 1.0, which the opacity check after each case
             // confirms.
             w.setOpacity(std::numeric_limits<float>::quiet_NaN());
         },
         kGreen},
        {"rotation infinite",
         [](UIWidget& w) {
             w.setBackgroundColor(Color::green);
             w.setRotation(std::numeric_limits<float>::infinity());
         },
         kGreen},
        {"rotation huge",
         [](UIWidget& w) {
             w.setBackgroundColor(Color::green);
             // 720.0e6 degrees is exactly 2,000,000 full turns, so the square has to appear
             // unturned.
             w.setRotation(720.0e6f);
         },
         kGreen},
    };
    for (const auto& c : cases) {
        const auto w = widget(root, Rect(500, 500, 20, 20));
        // Set in each case but visible only where a case gives the border a width, as the default
        // width is 0.
        w->setBorderColor(Color::red);
        c.set(*w);
        render();
        if (c.inside)
            EXPECT_TRUE(near(pixel(510, 510), *c.inside)) << c.name;
        // One pixel beyond each side of the widget, which covers 500 to 519 in both directions.
        for (const Point outside : {Point(499, 510), Point(520, 510), Point(510, 499), Point(510, 520)})
            EXPECT_TRUE(near(pixel(outside.x, outside.y), kBlack)) << c.name << " at " << outside;
        EXPECT_FLOAT_EQ(w->getOpacity(), 1.0f) << c.name;
        w->destroy();
    }

    // A tiny picture tiled over the largest widget is stretched, not cut into 2^56 quads.
    const auto huge = widget(root, Rect(0, 0, 1 << 28, 1 << 28));
    huge->setImageSource(dot);
    huge->setImageRepeated(true);
    // Room for a single quad, whether it is counted as four vertices or as two triangles of three.
    EXPECT_LE(queuedVertices(huge), 6);
    huge->setImageBorder(0);
    EXPECT_LE(queuedVertices(huge), 6);
    render();
    // Counting few vertices would also succeed if the picture were dropped, so a pixel far from
    // the origin has to be green.
    EXPECT_TRUE(near(pixel(400, 300), kGreen));
}

TEST_F(UIWidgetDrawTest, HandlersThatChangeTheTreeWhileItDrawsLeaveNothingDangling)
{
    const struct
    {
        const char* name;
        std::function<void(HookedWidget& self, UIWidget& parent, UIWidget& next, UIWidget& other)> hook;
        // Whether the sibling still appears in the frame in which the hook runs. The hooked widget
        // comes first in the parent, so its hook acts before the sibling has been drawn.
        bool nextDrawn;
    } cases[] = {
        {"destroys itself", [](HookedWidget& self, UIWidget&, UIWidget&, UIWidget&) { self.destroy(); }, true},
        {"destroys the next sibling", [](HookedWidget&, UIWidget&, UIWidget& next, UIWidget&) { next.destroy(); },
         false},
        {"destroys the parent's children",
         [](HookedWidget&, UIWidget& parent, UIWidget&, UIWidget&) { parent.destroyChildren(); }, false},
        {"moves the next sibling away",
         [](HookedWidget&, UIWidget&, UIWidget& next, UIWidget& other) { other.addChild(next.selfAs<UIWidget>()); },
         false},
        {"moves itself away",
         [](HookedWidget& self, UIWidget&, UIWidget&, UIWidget& other) { other.addChild(self.selfAs<UIWidget>()); },
         true},
        {"drops its own pictures and font",
         [](HookedWidget& self, UIWidget&, UIWidget&, UIWidget&) {
             // These calls release the pictures and the font just before the widget's own drawing
             // would use them, since the hook runs ahead of the base drawSelf.
             self.setImageSource("");
             self.setIcon("");
             self.setFont("no such font");
             g_textures.clearCache();
             g_fonts.clearFonts();
         },
         true},
    };
    for (const auto& c : cases) {
        // Repeated for each case because a case may clear the fonts, and the next one needs the
        // test font again.
        importTestFont();
        const auto parent = widget(root, Rect(0, 0, 100, 30));
        const auto self = widget<HookedWidget>(parent, Rect(0, 0, 30, 30));
        self->setImageSource(solidPicture("a", 4, 4, kBlue));
        self->setIcon(solidPicture("b", 4, 4, kGreen));
        self->setText("Hi");
        const auto next = widget(parent, Rect(40, 0, 30, 30));
        next->setBackgroundColor(Color::red);
        // Elsewhere, and drawn before the parent, so a widget moved there is not drawn this frame.
        const auto other = widget(root, Rect(200, 0, 30, 30));
        root->lowerChild(other);
        // The hook is stored in a widget that the parent owns, so capturing shared pointers would
        // form an ownership cycle until the hook had run. Raw pointers are enough because the
        // locals above keep the widgets alive through both renders, even those a case destroys.
        UIWidget* parentPtr = parent.get();
        UIWidget* nextPtr = next.get();
        UIWidget* otherPtr = other.get();
        self->hook = [&c, parentPtr, nextPtr, otherPtr](HookedWidget& me) {
            c.hook(me, *parentPtr, *nextPtr, *otherPtr);
        };
        render();
        EXPECT_EQ(near(pixel(50, 15), kRed), c.nextDrawn) << c.name;
        // The hook is spent by now. This frame draws the tree as the case left it, which would
        // expose a pointer kept from the first frame.
        render();
        parent->destroy();
        // In the two cases that move a widget away, it now belongs to this one, so destroying the
        // parent alone would leave it on the screen for the next round.
        other->destroy();
    }
}

TEST_F(UIWidgetDrawTest, AWindowOfAtlasPicturesAndTextDrawsInAFewDrawCalls)
{
    importTestFont();
    const std::string pictures[] = {solidPicture("p1", 16, 16, kRed), solidPicture("p2", 8, 8, kGreen),
                                    solidPicture("p3", 32, 16, kBlue)};
    const auto window = widget(root, Rect(10, 10, 500, 400));
    window->setBackgroundColor(Color(40, 40, 40));
    window->setImageSource(pictures[2]);
    window->setImageBorder(4);
    for (int i = 0; i < 40; ++i) {
        // Eight columns and five rows, 60 apart. The last widget starts at (440, 260) and ends at
        // (489, 309), inside the window, so none is left out of the count for lying outside.
        const auto w = widget(window, Rect(20 + (i % 8) * 60, 20 + (i / 8) * 60, 50, 50));
        w->setBackgroundColor(Color(i * 6, 100, 200));
        w->setImageSource(pictures[i % 3]);
        // Uses the picture after the widget's own image, so pictures alternate within a widget and
        // from one to the next. With separate textures, each change would force another draw call.
        w->setIcon(pictures[(i + 1) % 3]);
        w->setText("Item " + std::to_string(i));
        w->setBorderWidth(1);
    }
    // An unmeasured frame first, so that work done only on a first drawing does not enter the
    // count. The draw calls read below are those of the second render, after beginFrame.
    render();
    g_graphics.beginFrame();
    render();
    // Everything comes from the UI atlas: one batch, split only where the batcher's array is full.
    EXPECT_LE(g_graphics.getDrawCalls(), 2);
    // Without a lower bound, a frame that drew nothing would pass as well.
    EXPECT_GE(g_graphics.getDrawCalls(), 1);
}

} // namespace

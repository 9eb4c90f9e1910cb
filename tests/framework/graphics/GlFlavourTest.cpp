// The graphics on the window's own context, in the program's GL flavour: each flavour's test program
// runs these, so both draw the one sample picture.

// GoogleTest first: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include "framework/core/Logger.h"
#include "framework/core/const.h"
#include "framework/graphics/Batcher.h"
#include "framework/graphics/BitmapFont.h"
#include "framework/graphics/FontManager.h"
#include "framework/graphics/FrameBuffer.h"
#include "framework/graphics/FrameBufferManager.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Painter.h"
#include "framework/graphics/PainterShaderProgram.h"
#include "framework/graphics/Shader.h"
#include "framework/graphics/Texture.h"
#include "framework/graphics/gl/GlFunctions.h"
#include "framework/image/Image.h"
#include "framework/platform/Platform.h"
#include "framework/resources/ResourceManager.h"
#include "framework/window/x11/X11Window.h"

#include "support/Files.h"
#include "support/FontWriter.h"
#include "support/PngWriter.h"
#include "support/PumpUntil.h"
#include "support/TempDir.h"
#include "support/XvfbServer.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const Size kPictureSize(240, 160);
/// The golden picture, and how far any channel of any pixel may stray from it: both flavours run on
/// the same software rasteriser, so only rounding may differ.
constexpr const char* kGoldenPicture = "/sample-picture.png";
constexpr int kTolerance = 3;

constexpr const char* kVertexShader = R"(
attribute highp vec2 a_Vertex;
uniform highp mat3 u_ProjectionMatrix;
void main() { gl_Position = vec4(u_ProjectionMatrix * vec3(a_Vertex, 1.0), 1.0); }
)";

/// Rings in window coordinates, written with the qualifiers of OpenGL ES sources.
constexpr const char* kRingsFragmentShader = R"(
uniform lowp vec4 u_Color;
void main()
{
    mediump vec2 cell = fract(gl_FragCoord.xy / 24.0) - vec2(0.5);
    highp float distance = length(cell) * 2.0;
    gl_FragColor = vec4(distance, 0.5, 1.0 - distance, 1.0) * u_Color;
}
)";

/// A window of `kPictureSize` shown on a server of the test's own, the graphics started on its context,
/// and resources in a temporary folder (a bitmap font) and in the fixtures' folder (the golden picture).
class GlFlavourTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_window.init();
        m_window.setMinimumSize(Size(32, 32));
        m_window.resize(kPictureSize);
        m_window.show();
        ASSERT_TRUE(pumpUntil(
            [this] {
                m_window.sync();
                m_window.poll();
            },
            [this] { return m_window.isVisible() && m_window.getSize() == kPictureSize; }));
        // Mesa's software rasteriser learns a window's new size at a swap: the frame after a resize is
        // still drawn at the old one.
        m_window.swapBuffers();
        m_display = XOpenDisplay(m_xvfb.display().c_str());
        ASSERT_NE(m_display, nullptr);

        m_logMark = g_logger.loggedCount();
        g_graphics.resize(kPictureSize);
        g_graphics.init();
        g_graphics.resize(kPictureSize);

        g_resources.init(g_platform.getProgramFile(), "velmora");
        ASSERT_TRUE(g_resources.addSearchPath(m_temp.path().string()));
        ASSERT_TRUE(g_resources.addSearchPath(VELMORA_TEST_FIXTURES "/graphics"));
        const std::vector<uint8_t> sheet = FontWriter::glyphSheetPng();
        writeFile(m_temp.path() / "fonts" / "sheet.png", std::string(sheet.begin(), sheet.end()));
        writeFile(m_temp.path() / "fonts" / "sample.qvfont", FontWriter::description("sample", "sheet"));
    }

    void TearDown() override
    {
        g_fonts.clearFonts();
        g_graphics.terminate();
        g_resources.terminate();
        m_window.terminate();
        if (m_display)
            XCloseDisplay(m_display);
    }

    /// What the X server shows in the window, as RGB rows from the top.
    std::vector<uint8_t> shownPicture() const
    {
        XImage* image = XGetImage(m_display, m_window.nativeWindow(), 0, 0, unsigned(kPictureSize.width()),
                                  unsigned(kPictureSize.height()), AllPlanes, ZPixmap);
        std::vector<uint8_t> rgb;
        if (!image)
            return rgb;
        for (int y = 0; y < kPictureSize.height(); ++y) {
            for (int x = 0; x < kPictureSize.width(); ++x) {
                const unsigned long pixel = XGetPixel(image, x, y);
                rgb.insert(rgb.end(), {uint8_t(pixel >> 16), uint8_t(pixel >> 8), uint8_t(pixel)});
            }
        }
        XDestroyImage(image);
        return rgb;
    }

    /// Leaves a picture where a person can look at it: the test's working folder.
    static std::string keepPicture(const std::string& name, const std::vector<uint8_t>& rgb)
    {
        std::vector<PngWriter::Bytes> rows;
        const size_t stride = size_t(kPictureSize.width()) * 3;
        for (size_t at = 0; at < rgb.size(); at += stride)
            rows.emplace_back(rgb.begin() + ptrdiff_t(at), rgb.begin() + ptrdiff_t(at + stride));
        PngWriter png;
        png.ihdr(uint32_t(kPictureSize.width()), uint32_t(kPictureSize.height()), 8, 2).idat(rows).iend();
        const std::filesystem::path path = std::filesystem::current_path() / name;
        writeFile(path, std::string(png.bytes().begin(), png.bytes().end()));
        return path.string();
    }

    XvfbServer m_xvfb;
    X11Window m_window;
    Display* m_display = nullptr;
    TempDir m_temp;
    uint64_t m_logMark = 0;
};

/// A 4x4 texture of red rising to the right and blue rising downwards, smoothed when stretched.
TexturePtr gradientTexture()
{
    std::vector<uint8_t> rgba;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x)
            rgba.insert(rgba.end(), {uint8_t(x * 85), 64, uint8_t(y * 85), 255});
    }
    auto texture = std::make_shared<Texture>(Size(4, 4));
    texture->bind();
    texture->setupPixels(0, {4, 4}, rgba.data(), 4);
    texture->setSmooth(true);
    return texture;
}

/// Blending, stretched and smoothed textures, a frame buffer drawn into and shown, a rotation, a
/// program of the scripts' kind with precision qualifiers, and text from a bitmap font in the atlas.
void drawSamplePicture(PainterShaderProgram& rings, const BitmapFont& font)
{
    g_painter->setAlphaWriting(true);
    g_painter->clear(Color(26, 31, 51));
    g_painter->setAlphaWriting(false);

    g_painter->setOpacity(0.6f);
    g_painter->setColor(Color(255, 0, 0));
    g_painter->drawFilledRect(Rect(10, 10, 60, 40));
    g_painter->setColor(Color(0, 255, 0));
    g_painter->drawFilledRect(Rect(40, 30, 60, 40));
    g_painter->setOpacity(1.0f);

    const TexturePtr gradient = gradientTexture();
    g_painter->setColor(Color::white);
    g_painter->drawTexturedRect(Rect(110, 10, 56, 56), gradient, Rect(0, 0, 4, 4));

    const FrameBufferPtr frame = g_framebuffers.createFrameBuffer();
    frame->resize(Size(32, 32));
    frame->bind();
    g_painter->setAlphaWriting(true);
    g_painter->clear(Color(0, 0, 128));
    g_painter->setAlphaWriting(false);
    g_painter->setColor(Color(255, 255, 0));
    g_painter->drawFilledTriangle(Point(2, 2), Point(29, 2), Point(2, 29));
    g_painter->setColor(Color::white);
    g_painter->drawBoundingRect(Rect(0, 0, 32, 32), 2);
    frame->release();
    frame->draw(Rect(174, 10, 56, 56));

    g_painter->pushTransformMatrix();
    g_painter->rotate(40.0f, 110.0f, 0.5f);
    g_painter->setColor(Color(255, 128, 0));
    g_painter->drawFilledRect(Rect(25, 95, 30, 30));
    g_painter->popTransformMatrix();

    g_painter->setShaderProgram(&rings);
    g_painter->setColor(Color::white);
    g_painter->drawFilledRect(Rect(80, 80, 70, 70));
    g_painter->setShaderProgram(nullptr);

    g_painter->setColor(Color(255, 255, 255));
    font.drawText("Velmora", Rect(160, 90, 76, 20), Fw::AlignTopLeft);
    g_painter->setColor(Color(128, 255, 128));
    font.drawText("GL i", Rect(160, 120, 76, 20), Fw::AlignTopLeft);
    g_batcher.flush();
}

TEST_F(GlFlavourTest, GraphicsStartQuietlyAndShadersWithPrecisionQualifiersCompile)
{
    EXPECT_TRUE(g_graphics.isInitialized());
    EXPECT_TRUE(g_logger.historySince(m_logMark).empty());

    Shader vertex(Shader::Vertex);
    EXPECT_TRUE(vertex.compileSourceCode(kVertexShader)) << vertex.log();
    Shader fragment(Shader::Fragment);
    EXPECT_TRUE(fragment.compileSourceCode(kRingsFragmentShader)) << fragment.log();

    // A shader that does not compile answers false and logs nothing; a missing file logs once.
    const uint64_t mark = g_logger.loggedCount();
    Shader broken(Shader::Fragment);
    EXPECT_FALSE(broken.compileSourceCode("void main() { gl_FragColor = undefinedThing; }"));
    EXPECT_TRUE(g_logger.historySince(mark).empty());
    EXPECT_FALSE(broken.compileSourceFile("/shaders/missing.frag"));
    const auto lines = g_logger.historySince(mark);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].line.find("[Error] unable to load shader source form file '/shaders/missing.frag': "),
              std::string::npos)
        << lines[0].line;
}

TEST_F(GlFlavourTest, TheSamplePictureMatchesTheGoldenPicture)
{
    ASSERT_TRUE(g_fonts.importFont("/fonts/sample"));
    const BitmapFontPtr font = g_fonts.getFont("sample");
    ASSERT_TRUE(font);
    PainterShaderProgram rings;
    ASSERT_TRUE(rings.addShaderFromSourceCode(Shader::Vertex, kVertexShader));
    ASSERT_TRUE(rings.addShaderFromSourceCode(Shader::Fragment, kRingsFragmentShader));
    ASSERT_TRUE(rings.link());

    drawSamplePicture(rings, *font);
    m_window.swapBuffers();
    g_gl.glFinish();
    m_window.sync();
    const std::vector<uint8_t> shown = shownPicture();
    ASSERT_EQ(shown.size(), size_t(kPictureSize.area()) * 3);
    EXPECT_TRUE(g_logger.historySince(m_logMark).empty());

    const std::string flavour = m_window.getPlatformType();
    const ImagePtr golden = Image::loadPNG(kGoldenPicture);
    ASSERT_TRUE(golden) << "no golden picture; this one is "
                        << keepPicture("sample-picture." + flavour + ".png", shown);
    ASSERT_EQ(golden->getSize(), kPictureSize);
    const std::vector<uint8_t>& expected = golden->getPixels();
    int worst = 0;
    size_t worstAt = 0;
    for (size_t i = 0, pixels = size_t(kPictureSize.area()); i < pixels; ++i) {
        for (size_t channel = 0; channel < 3; ++channel) {
            const int difference = std::abs(int(shown[i * 3 + channel]) - int(expected[i * 4 + channel]));
            if (difference > worst) {
                worst = difference;
                worstAt = i;
            }
        }
    }
    EXPECT_LE(worst, kTolerance) << "at (" << worstAt % size_t(kPictureSize.width()) << ", "
                                 << worstAt / size_t(kPictureSize.width()) << "); the picture drawn is "
                                 << keepPicture("sample-picture." + flavour + ".png", shown);
}

} // namespace

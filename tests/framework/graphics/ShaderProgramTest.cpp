/*
 * Checks the life of a shader program: compiling, lazy linking, becoming current, caching its
 * uniforms and binding extra textures. A spy on the matching GL function counts calls, because the
 * point is often that a call is skipped. Which program is current is shared by all programs, so
 * several tests end by releasing it. Spies on uniforms are created after the first link, which
 * keeps the uploads made by that link out of the counts.
 */
#include "framework/core/Clock.h"
#include "framework/graphics/GlFixture.h"
#include "framework/graphics/PainterOGL2.h"
#include "framework/graphics/PainterShaderProgram.h"
#include "support/ClockOverride.h"
#include "support/GlSpy.h"

namespace {

// All three uniforms contribute to the output. A GLSL compiler may drop an unused uniform, and its
// location would then be -1.
constexpr const char* kFragment = R"(
uniform lowp vec4 u_Color;
uniform lowp float u_Opacity;
uniform lowp float u_Time;
void main() { gl_FragColor = u_Color * u_Opacity + vec4(u_Time); }
)";

// Returns the program unlinked, so each test decides whether link() or bind() triggers the first
// link. Passing a broken fragment source leaves only the vertex shader attached.
std::shared_ptr<PainterShaderProgram> makeProgram(const char* fragment = kFragment)
{
    auto program = std::make_shared<PainterShaderProgram>();
    program->addShaderFromSourceCode(Shader::Vertex, kPlainVertexShader);
    program->addShaderFromSourceCode(Shader::Fragment, fragment);
    return program;
}

} // namespace

using ShaderProgramTest = GlFixture;

TEST_F(ShaderProgramTest, ThePaintersFiveProgramsLink)
{
    auto* painter = static_cast<PainterOGL2*>(g_painter);
    for (PainterShaderProgram* program : {painter->getDrawTexturedProgram(), painter->getDrawTexturedColoredProgram(),
                                          painter->getDrawSolidColorProgram(), painter->getDrawOffsetTexturedProgram(),
                                          painter->getDrawOffsetSolidColorProgram()}) {
        EXPECT_TRUE(program->isLinked());
        EXPECT_EQ(program->getShaders().size(), 2u);
        // A location of -1 means that the linked program has no such active uniform, so these
        // lines catch a misspelt or unused name in the shader sources.
        EXPECT_NE(program->getUniformLocation(PainterShaderProgram::PROJECTION_MATRIX_UNIFORM), -1);
        EXPECT_NE(program->getUniformLocation(PainterShaderProgram::COLOR_UNIFORM), -1);
    }
    EXPECT_NE(
        painter->getDrawOffsetTexturedProgram()->getUniformLocation(PainterShaderProgram::COORDS_POSITION_UNIFORM), -1);
    EXPECT_EQ(ShaderProgram::getCurrentProgram(), 0u) << "released after the last link";
    EXPECT_TRUE(logSince().empty());
}

TEST_F(ShaderProgramTest, ABrokenFragmentShaderIsLoggedAndTheProgramNeverBecomesCurrent)
{
    auto program = makeProgram("void main() { gl_FragColor = undefinedThing; }");
    EXPECT_TRUE(logged("failed to compile shader:"));
    EXPECT_EQ(program->getShaders().size(), 1u) << "the broken shader is not attached";

    GlSpy<&GlFunctions::glUseProgram> useProgram;
    EXPECT_FALSE(program->link());
    EXPECT_TRUE(logged("[Warn] error: program lacks a fragment shader")) << "a warning with the info log";
    EXPECT_FALSE(program->isLinked());
    EXPECT_FALSE(program->bind()) << "every later bind tries the link again and fails";
    EXPECT_EQ(useProgram.count(), 0u);

    // A custom program that cannot link draws nothing, not with whatever program happens to be current.
    GlSpy<&GlFunctions::glDrawArrays> drawArrays;
    // The painter is handed a raw pointer, while the program belongs to this test. It is therefore
    // reset to nullptr before the program is destroyed at the end of the scope.
    g_painter->setShaderProgram(program.get());
    g_painter->drawFilledRect(Rect(0, 0, 10, 10));
    EXPECT_EQ(drawArrays.count(), 0u);
    g_painter->setShaderProgram(nullptr);
}

TEST_F(ShaderProgramTest, BindLinksLazilyAndSkipsTheCurrentProgram)
{
    auto program = makeProgram();
    GlSpy<&GlFunctions::glLinkProgram> linkProgram;
    GlSpy<&GlFunctions::glUseProgram> useProgram;
    EXPECT_TRUE(program->bind());
    EXPECT_EQ(linkProgram.count(), 1u);
    EXPECT_TRUE(program->isLinked());
    // The first bind made the program current through glUseProgram. Clearing the spy leaves only
    // the second bind to be counted, which must find the program already current.
    useProgram.reset();
    EXPECT_TRUE(program->bind());
    EXPECT_EQ(useProgram.count(), 0u);

    // A shader added after the link clears it; the next bind links again.
    program->addShaderFromSourceCode(Shader::Vertex, kPlainVertexShader);
    EXPECT_FALSE(program->isLinked());
    // Only the new link attempt is counted. The result of the bind is not checked, as the program
    // has now been given two vertex shaders.
    program->bind();
    EXPECT_EQ(linkProgram.count(), 2u);
    ShaderProgram::release();
    EXPECT_EQ(ShaderProgram::getCurrentProgram(), 0u);
}

TEST_F(ShaderProgramTest, UniformsUploadOnlyWhenTheCachedValueChanges)
{
    auto program = makeProgram();
    ASSERT_TRUE(program->link());
    GlSpy<&GlFunctions::glUniform4f> uniform4f;
    GlSpy<&GlFunctions::glUniform1f> uniform1f;
    GlSpy<&GlFunctions::glUniformMatrix3fv> uniformMatrix;

    struct Step
    {
        Color color;
        // A running total since the spy was created, not the uploads of this step alone.
        size_t expectedUploads;
    };
    // Colours are compared as bytes with the fraction cut off: 0.501 * 255 = 127.8 gives 127, the
    // same as 0.5, so nothing is uploaded. 0.51 * 255 = 130.05 gives 130 and does upload.
    const Step colorSteps[] = {
        {Color(0.5f, 0.5f, 0.5f, 1.0f), 1},    {Color(0.5f, 0.5f, 0.5f, 1.0f), 1}, // the same colour
        {Color(0.5f, 0.5f, 0.501f, 1.0f), 1},                                      // the same bytes (127)
        {Color(0.5f, 0.5f, 0.51f, 1.0f), 2},                                       // byte 130
        {Color(0.5f, 0.5f, 0.51f, 0.999f), 3},                                     // alpha byte 254
    };
    for (const Step& step : colorSteps) {
        program->setColor(step.color);
        EXPECT_EQ(uniform4f.count(), step.expectedUploads) << step.color.b() << " " << step.color.a();
    }
    // Element 0 of the recorded arguments is the location, so element 3 is blue.
    EXPECT_FLOAT_EQ(std::get<3>(uniform4f.calls.back()), 0.51f) << "uploaded as the exact float";

    // A fresh program already has opacity 1 cached, so this call uploads nothing. Of the three
    // calls only the change to 0.5 reaches GL. The projection below works the same way, starting
    // from the identity matrix.
    program->setOpacity(1.0f);
    program->setOpacity(0.5f);
    program->setOpacity(0.5f);
    EXPECT_EQ(uniform1f.count(), 1u);

    const Matrix3 projection(2, 0, 0, 0, 2, 0, -1, 1, 1);
    program->setProjectionMatrix(Matrix3());
    program->setProjectionMatrix(projection);
    program->setProjectionMatrix(projection);
    ASSERT_EQ(uniformMatrix.count(), 1u);
    EXPECT_EQ(std::get<2>(uniformMatrix.calls[0]), GL_FALSE) << "no transpose";

    // An explicit second link uploads every cached value again.
    uniform4f.reset();
    // Linking resets a program's uniforms in GL, so the cached values would no longer match it
    // unless they were sent again.
    program->link();
    EXPECT_EQ(uniform4f.count(), 1u);
    ShaderProgram::release();
}

TEST_F(ShaderProgramTest, TimeIsTheClockSinceTheLastLink)
{
    // The clock counts in microseconds and the uniform in seconds, so an advance of 1,500,000 must
    // arrive as 1.5. Starting at 10 seconds shows that the time is measured from the link and not
    // from zero.
    int64_t now = 10'000'000;
    const ClockOverride clock([&now] { return now; });

    auto program = makeProgram();
    ASSERT_TRUE(program->link());
    GlSpy<&GlFunctions::glUniform1f> uniform1f;
    now += 1'500'000;
    // Changing the local value is not enough: g_clock has to be updated before updateTime() can
    // see the new time.
    g_clock.update();
    program->updateTime();
    ASSERT_EQ(uniform1f.count(), 1u);
    EXPECT_FLOAT_EQ(std::get<1>(uniform1f.calls[0]), 1.5f);
    program->updateTime();
    EXPECT_EQ(uniform1f.count(), 1u) << "unchanged time, no upload";

    ShaderProgram::release();
}

TEST_F(ShaderProgramTest, AtMostThreeMultiTexturesAreBoundAfterUnitZero)
{
    int loads = 0;
    // The source replaces texture loading and counts it. Four textures are requested but only
    // three loads are expected, so the fourth is refused before anything is loaded.
    PainterShaderProgram::setTextureSource([&](const std::string&) {
        ++loads;
        return makeSolidTexture(2, 2, {255, 255, 255, 255});
    });
    auto program = makeProgram();
    for (int i = 0; i < 4; ++i)
        program->addMultiTexture("/textures/noise");
    // The source is shared by all programs and its lambda refers to the local counter, so it must
    // be removed before this test returns.
    PainterShaderProgram::setTextureSource(nullptr);

    EXPECT_EQ(program->getMultiTextures().size(), 3u);
    EXPECT_EQ(loads, 3);
    EXPECT_TRUE(logged("cannot add more multi textures to shader, the max is 3"));
    for (const auto& texture : program->getMultiTextures()) {
        EXPECT_TRUE(texture->isSmooth());
        EXPECT_TRUE(texture->isRepeat());
    }

    GlSpy<&GlFunctions::glActiveTexture> activeTexture;
    g_graphics.beginFrame();
    program->bindMultiTextures();
    // Units 1, 2 and 3 are selected in turn, then unit 0 again. Without that last call, later
    // texture binds would land on unit 3.
    ASSERT_EQ(activeTexture.count(), 4u);
    EXPECT_EQ(std::get<0>(activeTexture.calls[0]), GLenum(GL_TEXTURE1));
    EXPECT_EQ(std::get<0>(activeTexture.calls[2]), GLenum(GL_TEXTURE3));
    EXPECT_EQ(std::get<0>(activeTexture.calls[3]), GLenum(GL_TEXTURE0));
    EXPECT_EQ(g_graphics.getTextureBinds(), 3);
}

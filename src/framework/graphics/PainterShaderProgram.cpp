/*
 * Keeps one GL program's standard uniforms in step with copies cached on the CPU side. The copies
 * start at defaults and are uploaded after linking; from then on a setter makes the program
 * current and uploads only when its value differs, so a changed value also changes which program
 * is current. Extra textures are held here as well, and go to the texture units that the sampler
 * uniforms receive at link time.
 */
#include "framework/graphics/PainterShaderProgram.h"

#include "framework/core/Clock.h"
#include "framework/core/Logger.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Painter.h"
#include "framework/graphics/Texture.h"
#include "framework/graphics/gl/GlFunctions.h"

namespace {

bool sameBytes(const Color& a, const Color& b)
{
    return a.rByte() == b.rByte() && a.gByte() == b.gByte() && a.bByte() == b.bByte() && a.aByte() == b.aByte();
}

} // namespace

PainterShaderProgram::PainterShaderProgram() : m_startTime(g_clock.seconds()) {}

PainterShaderProgram::~PainterShaderProgram()
{
    // The base destructor deletes the GL program after this body, so the painter is told while the
    // name still exists. The check covers a program destroyed when there is no painter.
    if (g_painter)
        g_painter->forgetShaderProgram(this);
}

bool PainterShaderProgram::link()
{
    // Set before the base class can return early, so a repeated call on a linked program also
    // restarts the clock of u_Time.
    m_startTime = g_clock.seconds();
    bindAttributeLocation(0, "a_Vertex");
    bindAttributeLocation(1, "a_TexCoord");
    // A second link of a linked program still re-uploads every cached value below.
    if (!ShaderProgram::link())
        return false;
    // A lazy ShaderProgram::bind may have called this override; m_linked is true by now, so this
    // inner bind does not link again. The release below leaves no program current, and the outer
    // bind then selects this one anew.
    bind();
    setupUniforms();
    release();
    return true;
}

void PainterShaderProgram::setupUniforms()
{
    // The position in this list is the location index, so the order must match the Uniform enum:
    // "u_Time" is entry 4, as is TIME_UNIFORM.
    static constexpr const char* kNames[] = {
        "u_ProjectionMatrix",
        "u_TextureMatrix",
        "u_Color",
        "u_Opacity",
        "u_Time",
        "u_Tex0",
        "u_Tex1",
        "u_Tex2",
        "u_Tex3",
        "u_Resolution",
        "u_TransformMatrix",
        "u_CoordsPosition",
        "u_TimeElapsed",
        "u_Origin",
    };
    // A name the linked program does not use gets location -1, and GL silently ignores uploads to
    // it. Simple programs can thus share this full list.
    for (int index = 0; index <= ORIGIN_UNIFORM; ++index)
        bindUniformLocation(index, kNames[index]);

    // Linking sets uniforms back to zero in GL. Without these uploads a setter given the cached
    // value would see no change and leave the zero in place.
    setUniformValue(TRANSFORM_MATRIX_UNIFORM, m_transformMatrix);
    setUniformValue(PROJECTION_MATRIX_UNIFORM, m_projectionMatrix);
    setUniformValue(TEXTURE_MATRIX_UNIFORM, m_textureMatrix);
    setUniformValue(COLOR_UNIFORM, m_color);
    setUniformValue(OPACITY_UNIFORM, m_opacity);
    setUniformValue(TIME_UNIFORM, m_time);
    // Samplers take texture unit numbers, not texture names; units 1 to 3 are the ones
    // bindMultiTextures fills.
    setUniformValue(TEX0_UNIFORM, 0);
    setUniformValue(TEX1_UNIFORM, 1);
    setUniformValue(TEX2_UNIFORM, 2);
    setUniformValue(TEX3_UNIFORM, 3);
    setUniformValue(RESOLUTION_UNIFORM, float(m_resolution.width()), float(m_resolution.height()));
    setUniformValue(COORDS_POSITION_UNIFORM, float(m_coordsPosition.x), float(m_coordsPosition.y));
    m_timeElapsed = 0;
    setUniformValue(TIME_ELAPSED_UNIFORM, 0.0f);
    setUniformValue(ORIGIN_UNIFORM, float(m_origin.x), float(m_origin.y));
}

void PainterShaderProgram::setProjectionMatrix(const Matrix3& matrix)
{
    if (matrix == m_projectionMatrix)
        return;
    // Uniform calls act on the current program, so the bind must come first. If it links lazily,
    // setupUniforms uploads the old cached matrix and the new one follows at once.
    bind();
    setUniformValue(PROJECTION_MATRIX_UNIFORM, matrix);
    m_projectionMatrix = matrix;
}

void PainterShaderProgram::setTextureMatrix(const Matrix3& matrix)
{
    if (matrix == m_textureMatrix)
        return;
    bind();
    setUniformValue(TEXTURE_MATRIX_UNIFORM, matrix);
    m_textureMatrix = matrix;
}

void PainterShaderProgram::setTransformMatrix(const Matrix3& matrix)
{
    if (matrix == m_transformMatrix)
        return;
    bind();
    setUniformValue(TRANSFORM_MATRIX_UNIFORM, matrix);
    m_transformMatrix = matrix;
}

void PainterShaderProgram::setColor(const Color& color)
{
    // A skipped color is not stored either, so m_color stays what was last uploaded and small
    // float steps are measured against it until a byte changes.
    if (sameBytes(color, m_color))
        return;
    bind();
    setUniformValue(COLOR_UNIFORM, color);
    m_color = color;
}

void PainterShaderProgram::setOpacity(float opacity)
{
    if (opacity == m_opacity)
        return;
    bind();
    setUniformValue(OPACITY_UNIFORM, opacity);
    m_opacity = opacity;
}

void PainterShaderProgram::setTimeElapsed(float timeElapsed)
{
    if (timeElapsed == m_timeElapsed)
        return;
    bind();
    setUniformValue(TIME_ELAPSED_UNIFORM, timeElapsed);
    m_timeElapsed = timeElapsed;
}

void PainterShaderProgram::setResolution(const Size& resolution)
{
    if (resolution == m_resolution)
        return;
    bind();
    setUniformValue(RESOLUTION_UNIFORM, float(resolution.width()), float(resolution.height()));
    m_resolution = resolution;
}

void PainterShaderProgram::setCoordsPosition(const Point& position)
{
    if (position == m_coordsPosition)
        return;
    bind();
    setUniformValue(COORDS_POSITION_UNIFORM, float(position.x), float(position.y));
    m_coordsPosition = position;
}

void PainterShaderProgram::setOrigin(const Point& origin)
{
    if (origin == m_origin)
        return;
    bind();
    setUniformValue(ORIGIN_UNIFORM, float(origin.x), float(origin.y));
    m_origin = origin;
}

void PainterShaderProgram::updateTime()
{
    // Linked at second 10 and called at 12.5, this uploads 2.5. A further call at the same clock
    // reading uploads nothing.
    const float time = g_clock.seconds() - m_startTime;
    if (time == m_time)
        return;
    bind();
    setUniformValue(TIME_UNIFORM, time);
    m_time = time;
}

void PainterShaderProgram::addMultiTexture(const std::string& file)
{
    if (m_multiTextures.size() >= kMaxMultiTextures) {
        g_logger.error("cannot add more multi textures to shader, the max is 3");
        return;
    }
    // Without a source, or when it finds nothing, no slot is used up: if the second of three files
    // is missing, the third takes its place and is read through u_Tex2.
    TexturePtr texture = s_textureSource ? s_textureSource(file) : nullptr;
    if (!texture)
        return;
    texture->setSmooth(true);
    texture->setRepeat(true);
    m_multiTextures.push_back(std::move(texture));
}

void PainterShaderProgram::bindMultiTextures()
{
    if (m_multiTextures.empty())
        return;
    // Entry i goes to unit 1 + i, so two textures occupy units 1 and 2. Unit 0 is left to the main
    // texture, u_Tex0.
    for (size_t i = 0; i < m_multiTextures.size(); ++i) {
        g_gl.glActiveTexture(GL_TEXTURE1 + static_cast<GLenum>(i));
        g_gl.glBindTexture(GL_TEXTURE_2D, m_multiTextures[i]->getId());
        g_graphics.addTextureBind();
    }
    // Later glBindTexture calls affect the active unit, so without this reset they would replace
    // an extra texture instead of the main one.
    g_gl.glActiveTexture(GL_TEXTURE0);
}

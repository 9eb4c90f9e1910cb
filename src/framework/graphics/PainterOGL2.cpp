/*
 * Draws each primitive by one of two routes. If canBatch allows it, the primitive is queued in
 * s_batch with its packed colour; otherwise the method chooses m_drawProgram, sets up texture and
 * coordinates, and calls drawCoords, which flushes the queue and issues one GL draw. Between
 * draws, vertex attributes 0 (position) and 1 (texture coordinates) are expected to be on and 2
 * (colour) off, as bind() and drawCoords leave them. m_coordsPosition is non-zero only while an
 * offset draw runs.
 */
#include "framework/graphics/PainterOGL2.h"

#include "framework/graphics/Batcher.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/PainterBatch.h"
#include "framework/graphics/PainterShaderProgram.h"
#include "framework/graphics/PainterShaderSources.h"
#include "framework/graphics/Texture.h"
#include "framework/graphics/gl/GlFunctions.h"

#include <string>

namespace {

PainterShaderProgramPtr makeProgram(std::string_view vertexMain, std::string_view position, std::string_view pixel,
                                    bool vertexColors)
{
    auto program = std::make_shared<PainterShaderProgram>();
    program->addShaderFromSourceCode(Shader::Vertex, std::string(vertexMain) + std::string(position));
    program->addShaderFromSourceCode(Shader::Fragment,
                                     std::string(PainterShaderSources::kFragmentMain) + std::string(pixel));
    // A location takes effect at the next link, so this has to precede link(). Index 2 is the one
    // drawCoords feeds with colours.
    if (vertexColors)
        program->bindAttributeLocation(2, "a_Color");
    program->link();
    return program;
}

bool isReady(const TexturePtr& texture)
{
    return texture && texture->isReady();
}

} // namespace

PainterOGL2::PainterOGL2()
{
    resetState();
    using namespace PainterShaderSources;
    m_drawTexturedProgram = makeProgram(kTextureMain, kPosition, kTexturePixel, false);
    m_drawTexturedColoredProgram = makeProgram(kTextureColorMain, kPosition, kTextureColorPixel, true);
    m_drawSolidColorProgram = makeProgram(kPlainMain, kPosition, kSolidPixel, false);
    m_drawOffsetTexturedProgram = makeProgram(kTextureMain, kOffsetPosition, kTexturePixel, false);
    m_drawOffsetSolidColorProgram = makeProgram(kPlainMain, kOffsetPosition, kSolidPixel, false);
    ShaderProgram::release();
}

PainterOGL2::~PainterOGL2() = default;

void PainterOGL2::bind()
{
    // Resends the GL state, then turns on the two arrays that drawCoords takes to be enabled
    // already.
    PainterOGL::bind();
    g_gl.glEnableVertexAttribArray(0);
    g_gl.glEnableVertexAttribArray(1);
}

void PainterOGL2::unbind()
{
    g_gl.glDisableVertexAttribArray(0);
    g_gl.glDisableVertexAttribArray(1);
    ShaderProgram::release();
}

bool PainterOGL2::canBatch() const
{
    // Batched quads are not drawn with the custom program, and the batch cannot apply a turning or
    // shearing transform, so both cases go down the direct route.
    if (m_shaderProgram || m_transformRotates)
        return false;
    return s_batcher ? s_batcher->isBatching() : s_batch && s_batch->isBatching();
}

PainterShaderProgram* PainterOGL2::customOr(const PainterShaderProgramPtr& program) const
{
    // The result is not owned by the caller; a custom program takes the place of whichever
    // built-in one was offered.
    return m_shaderProgram ? m_shaderProgram : program.get();
}

void PainterOGL2::drawCoords(CoordsBuffer& coordsBuffer, DrawMode drawMode)
{
    // The caller must have chosen m_drawProgram and the texture beforehand. An empty buffer
    // returns before the flush, so it leaves the queue untouched.
    const int vertexCount = coordsBuffer.getVertexCount();
    if (vertexCount == 0 || !m_drawProgram)
        return;
    // Primitives queued earlier must land beneath this one. The flush also has to precede the
    // binds below, because it makes GL draws of its own.
    if (s_batch && s_batch->isBatching())
        s_batch->flush();

    // Bound again even if setTexture has just done so: m_glTextureId records only the painter's
    // own binds, and the batch may have bound another texture since.
    if (m_glTextureId != 0) {
        g_gl.glBindTexture(GL_TEXTURE_2D, m_glTextureId);
        g_graphics.addTextureBind();
    }

    const bool textured = coordsBuffer.getTextureCoordCount() > 0 && m_texture;
    // Only the coloured program reads attribute 2, and there must be a colour for each vertex, or
    // GL would read past the end of the array.
    const bool vertexColors =
        textured && m_drawProgram == m_drawTexturedColoredProgram.get() && coordsBuffer.getColorCount() >= vertexCount;
    if (textured && !m_texture->isReady())
        return;

    // A program that does not link draws nothing rather than whatever program is current.
    if (!m_drawProgram->bind())
        return;
    m_drawProgram->setTransformMatrix(m_transformMatrix);
    m_drawProgram->setProjectionMatrix(m_projectionMatrix);
    if (textured) {
        m_drawProgram->setTextureMatrix(m_textureMatrix);
        m_drawProgram->bindMultiTextures();
    }
    // The offset programs always take the offset, (0, 0) too, or they would keep the last draw's; other
    // programs get it only when set, since game shaders keep their own uniforms at that index.
    const bool offsetProgram =
        m_drawProgram == m_drawOffsetTexturedProgram.get() || m_drawProgram == m_drawOffsetSolidColorProgram.get();
    if (offsetProgram || !m_coordsPosition.isNull())
        m_drawProgram->setCoordsPosition(m_coordsPosition);
    m_drawProgram->setOpacity(m_opacity);
    m_drawProgram->setColor(m_color);
    m_drawProgram->setResolution(m_resolution);
    m_drawProgram->updateTime();

    coordsBuffer.updateCaches();
    const bool hardware = coordsBuffer.isHardwareCached();

    if (textured) {
        if (hardware)
            coordsBuffer.getHardwareTextureCoordBuffer()->bind();
        // GL records the buffer bound at the moment of this call, so each attribute binds its own
        // buffer just before. The null pointer then means offset 0 in that buffer; without
        // hardware buffers the pointer is an address in client memory.
        g_gl.glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0,
                                   hardware ? nullptr : coordsBuffer.getTextureCoordArray());
    } else {
        // Left on, the array would still point at an earlier draw's coordinates, which may be gone
        // or too few.
        g_gl.glDisableVertexAttribArray(1);
    }

    if (vertexColors) {
        g_gl.glEnableVertexAttribArray(2);
        if (hardware)
            coordsBuffer.getHardwareColorBuffer()->bind();
        // Normalised: a byte of 255 reaches the shader as 1.0.
        g_gl.glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0,
                                   hardware ? nullptr : coordsBuffer.getColorArray());
    }

    if (hardware)
        coordsBuffer.getHardwareVertexBuffer()->bind();
    g_gl.glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, hardware ? nullptr : coordsBuffer.getVertexArray());
    if (hardware)
        HardwareBuffer::unbind(HardwareBuffer::VertexBuffer);

    g_gl.glDrawArrays(static_cast<GLenum>(drawMode), 0, vertexCount);
    g_graphics.addDrawCall();

    // Puts the arrays back to 0 and 1 on and 2 off for the next draw.
    if (!textured)
        g_gl.glEnableVertexAttribArray(1);
    if (vertexColors)
        g_gl.glDisableVertexAttribArray(2);
}

void PainterOGL2::drawFillCoords(CoordsBuffer& coordsBuffer)
{
    // The batch draws solid colours from the white texel, so without a white region a fill has to
    // go direct.
    if (canBatch() && hasWhiteRegion()) {
        s_batch->addFillCoords(coordsBuffer, Point(), batchColor());
        return;
    }
    m_drawProgram = customOr(m_drawSolidColorProgram);
    // Makes the draw untextured even if the buffer carries texture coordinates.
    setTexture(nullptr);
    drawCoords(coordsBuffer, DrawMode_Triangles);
}

void PainterOGL2::drawFillCoords(CoordsBuffer& coordsBuffer, const Point& offset)
{
    if (coordsBuffer.getVertexCount() == 0)
        return;
    if (canBatch() && hasWhiteRegion()) {
        s_batch->addFillCoords(coordsBuffer, offset, batchColor());
        return;
    }
    m_drawProgram = customOr(m_drawOffsetSolidColorProgram);
    m_coordsPosition = offset;
    drawCoords(coordsBuffer, DrawMode_Triangles);
    // Reset at once, since drawCoords passes any non-zero offset to whatever program draws next.
    m_coordsPosition = Point();
}

void PainterOGL2::drawTextureCoords(CoordsBuffer& coordsBuffer, const TexturePtr& texture, DrawMode drawMode)
{
    // A null texture is let through: it is not batched, and drawCoords then draws the buffer
    // untextured.
    if (texture && !texture->isReady())
        return;
    // An upside-down texture goes direct, where setTexture takes the matrix from the texture and
    // drawCoords gives it to the program.
    if (canBatch() && texture && !texture->isUpsideDown()) {
        s_batch->addTextureCoords(coordsBuffer, texture, batchColor(), drawMode == DrawMode_TriangleStrip, Point());
        return;
    }
    // A custom program wins; otherwise the coloured program needs at least one colour per vertex.
    // An empty buffer also passes that test, 0 >= 0, but drawCoords returns at once for it.
    if (m_shaderProgram)
        m_drawProgram = m_shaderProgram;
    else if (coordsBuffer.getColorCount() >= coordsBuffer.getVertexCount())
        m_drawProgram = m_drawTexturedColoredProgram.get();
    else
        m_drawProgram = m_drawTexturedProgram.get();
    setTexture(texture.get());
    drawCoords(coordsBuffer, drawMode);
}

void PainterOGL2::drawTextureCoords(CoordsBuffer& coordsBuffer, const TexturePtr& texture, const Point& offset)
{
    if (coordsBuffer.getVertexCount() == 0 || (texture && !texture->isReady()))
        return;
    if (canBatch() && texture && !texture->isUpsideDown()) {
        // This overload takes the vertices as a triangle strip on both routes.
        s_batch->addTextureCoords(coordsBuffer, texture, batchColor(), true, offset);
        return;
    }
    m_drawProgram = customOr(m_drawOffsetTexturedProgram);
    setTexture(texture.get());
    m_coordsPosition = offset;
    drawCoords(coordsBuffer, DrawMode_TriangleStrip);
    m_coordsPosition = Point();
}

template <typename R> void PainterOGL2::drawTexturedQuad(const R& dest, const TexturePtr& texture, const Rect& src)
{
    if (dest.width() <= 0 || dest.height() <= 0 || !src.isValid() || !isReady(texture))
        return;
    // Batching can still be possible here although the quick path in Painter refused the quad,
    // namely when the packed colour was stale. batchColor() packs it again, so the next quad in
    // the same colour can take the quick path.
    if (canBatch() && !texture->isUpsideDown()) {
        s_batch->addTexturedRect(dest, src, texture, batchColor());
        return;
    }
    m_drawProgram = customOr(m_drawTexturedProgram);
    setTexture(texture.get());
    m_coordsBuffer.clear();
    m_coordsBuffer.addQuad(dest, src);
    drawCoords(m_coordsBuffer, DrawMode_TriangleStrip);
}

void PainterOGL2::drawTexturedRectFully(const RectF& dest, const TexturePtr& texture, const Rect& src)
{
    drawTexturedQuad(dest, texture, src);
}

void PainterOGL2::drawTexturedRectFully(const Rect& dest, const TexturePtr& texture, const Rect& src)
{
    drawTexturedQuad(dest, texture, src);
}

// Goes direct even while batching is on; the flush in drawCoords keeps it in order with what was
// queued before.
void PainterOGL2::drawUpsideDownTexturedRect(const Rect& dest, const TexturePtr& texture, const Rect& src)
{
    if (!dest.isValid() || !src.isValid() || !isReady(texture))
        return;
    m_drawProgram = customOr(m_drawTexturedProgram);
    setTexture(texture.get());
    m_coordsBuffer.clear();
    m_coordsBuffer.addUpsideDownQuad(dest, src);
    drawCoords(m_coordsBuffer, DrawMode_TriangleStrip);
}

void PainterOGL2::drawRepeatedTexturedRect(const Rect& dest, const TexturePtr& texture, const Rect& src)
{
    // A Rect that is not valid draws nothing, for the source as well as the destination.
    if (!dest.isValid() || !src.isValid() || !isReady(texture))
        return;
    m_drawProgram = customOr(m_drawTexturedProgram);
    setTexture(texture.get());
    m_coordsBuffer.clear();
    m_coordsBuffer.addRepeatedRects(dest, src);
    drawCoords(m_coordsBuffer, DrawMode_Triangles);
}

void PainterOGL2::drawFilledRect(const Rect& dest)
{
    if (!dest.isValid())
        return;
    if (canBatch() && hasWhiteRegion()) {
        s_batch->addFilledRect(dest, batchColor());
        return;
    }
    // Reached when batching is off or the transform turns: the white texel is drawn as an ordinary
    // textured quad, tinted by the current colour. A custom program is kept out, as it would be
    // given the atlas page as its texture.
    if (!m_shaderProgram && hasWhiteRegion()) {
        drawTexturedRect(dest, m_whiteTexture, m_whiteRegion);
        return;
    }
    m_drawProgram = customOr(m_drawSolidColorProgram);
    m_coordsBuffer.clear();
    m_coordsBuffer.addRect(dest);
    drawCoords(m_coordsBuffer, DrawMode_Triangles);
}

void PainterOGL2::drawFilledTriangle(const Point& a, const Point& b, const Point& c)
{
    // Two equal corners leave no area. Three distinct corners on one line pass the test and simply
    // cover nothing.
    if (a == b || c == a || c == b)
        return;
    m_coordsBuffer.clear();
    m_coordsBuffer.addTriangle(a, b, c);
    if (canBatch() && hasWhiteRegion()) {
        // The batch gets the shared scratch buffer itself, and the next primitive clears it, so
        // the batch must have taken what it needs by the time this call returns.
        s_batch->addFillCoords(m_coordsBuffer, Point(), batchColor());
        return;
    }
    m_drawProgram = customOr(m_drawSolidColorProgram);
    drawCoords(m_coordsBuffer, DrawMode_Triangles);
}

void PainterOGL2::drawBoundingRect(const Rect& dest, int innerLineWidth)
{
    if (!dest.isValid() || innerLineWidth <= 0)
        return;
    m_coordsBuffer.clear();
    // Built before the route is chosen because the batch and the direct draw both take the same
    // triangles.
    m_coordsBuffer.addBoundingRect(dest, innerLineWidth);
    if (canBatch() && hasWhiteRegion()) {
        s_batch->addFillCoords(m_coordsBuffer, Point(), batchColor());
        return;
    }
    m_drawProgram = customOr(m_drawSolidColorProgram);
    drawCoords(m_coordsBuffer, DrawMode_Triangles);
}

/*
 * Keeps the render state in fields and mirrors part of it into GL. Clip, blending, colour mask and
 * viewport are sent by the updateGl functions, while matrices, colour and opacity wait in their
 * fields until a draw reads them. State that applies to a whole batch flushes the queue before it
 * changes; colour is packed per primitive and the transform is passed on to the batch, so neither
 * needs a flush. Restoring a saved state runs through the setters so that GL and the batch follow
 * the fields.
 */
#include "framework/graphics/PainterOGL.h"

#include "framework/core/Logger.h"
#include "framework/graphics/Batcher.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/PainterBatch.h"
#include "framework/graphics/Texture.h"
#include "framework/graphics/gl/GlFunctions.h"

#include <cmath>

Painter* g_painter = nullptr;

Painter::Painter() = default;
Painter::~Painter() = default;

void Painter::setBatch(PainterBatch* batch)
{
    s_batch = batch;
    // The cast gives null for a batch of another kind, which is then still reached through s_batch
    // and its virtual calls.
    s_batcher = dynamic_cast<Batcher*>(batch);
}

void Painter::flushBatch()
{
    if (s_batch && s_batch->isBatching())
        s_batch->flush();
}

void Painter::packBatchColor() const
{
    // Cleared up front because both ways out leave m_batchColor matching the current colour and
    // opacity.
    m_batchColorStale = false;
    // Matched by the exact channels: colours equal as bytes may still pack differently.
    for (const PackedColor& kept : m_packedColors) {
        if (kept.opacity == m_opacity && kept.color.r() == m_color.r() && kept.color.g() == m_color.g() &&
            kept.color.b() == m_color.b() && kept.color.a() == m_color.a()) {
            m_batchColor = kept.packed;
            return;
        }
    }
    // Opaque red at opacity 1 packs to 0xff0000ff: alpha in the top byte, red in the lowest.
    m_batchColor = PainterBatch::packColor(m_color, m_opacity);
    m_packedColors[m_nextPackedColor] = {m_color, m_opacity, m_batchColor};
    // Entries are replaced in turn, so a fifth distinct colour overwrites the first one packed; a
    // hit does not renew an entry.
    m_nextPackedColor = (m_nextPackedColor + 1) % m_packedColors.size();
}

void Painter::drawPreparedQuadsOneByOne(std::span<const BatchQuad> quads, const Point& offset)
{
    // The coordinates are whole texels over the texture's size: multiplied back, they round to them.
    const auto texel = [](float coordinate, int extent) { return int(std::lround(coordinate * float(extent))); };
    for (const BatchQuad& quad : quads) {
        const TexturePtr& texture = *quad.texture;
        const Size& size = texture->getGlSize();
        // Rect's right and bottom are inclusive, hence the - 1. On a texture 128 wide, u1 = 0.25
        // and u2 = 0.5 give texels 32 to 63.
        const Rect src(Point(texel(quad.u1, size.width()), texel(quad.v1, size.height())),
                       Point(texel(quad.u2, size.width()) - 1, texel(quad.v2, size.height()) - 1));
        Rect dest(Point(int(quad.left), int(quad.top)), Point(int(quad.right) - 1, int(quad.bottom) - 1));
        dest.translate(offset);
        drawTexturedRect(dest, texture, src);
    }
}

// Only the entries below m_savedStateCount are live; those above are overwritten by the next save.
// Clearing the current texture through setTexture also zeroes m_glTextureId, so refreshState
// cannot bind the name of the dead texture again.
void Painter::forgetTexture(const Texture* texture)
{
    for (int i = 0; i < m_savedStateCount; ++i)
        if (m_savedStates[i].texture == texture)
            m_savedStates[i].texture = nullptr;
    if (m_texture == texture)
        setTexture(nullptr);
}

void Painter::forgetShaderProgram(const PainterShaderProgram* program)
{
    for (int i = 0; i < m_savedStateCount; ++i)
        if (m_savedStates[i].shaderProgram == program)
            m_savedStates[i].shaderProgram = nullptr;
    if (m_shaderProgram == program)
        setShaderProgram(nullptr);
}

void Painter::setWhiteRegion(const TexturePtr& page, const Rect& region)
{
    m_whiteTexture = page;
    m_whiteRegion = region;
}

void Painter::clearWhiteRegion()
{
    m_whiteTexture.reset();
    m_whiteRegion = Rect();
}

PainterOGL::PainterOGL()
{
    m_resolution = g_graphics.getWindowSize();
    m_projectionMatrix = projectionFor(m_resolution);
}

Matrix3 PainterOGL::projectionFor(const Size& resolution)
{
    const float width = float(resolution.width()), height = float(resolution.height());
    // Being a row-vector matrix, it has the translation in the last row. At 800x600 the pixel (0,
    // 0) maps to (-1, 1), (400, 300) to (0, 0) and (800, 600) to (1, -1).
    return Matrix3(2.0f / width, 0, 0, 0, -2.0f / height, 0, -1, 1, 1);
}

// Resolution, projection, texture matrix and the transform stack are left as they are.
void PainterOGL::resetState()
{
    setColor(Color::white);
    setOpacity(1.0f);
    setCompositionMode(CompositionMode_Normal);
    setBlendEquation(BlendEquation_Add);
    setClipRect(Rect());
    setShaderProgram(nullptr);
    setTexture(nullptr);
    setAlphaWriting(false);
    setTransformMatrix(Matrix3());
}

void PainterOGL::saveState()
{
    // Callers pair saves and restores; a runaway nesting must not write past the array.
    if (m_savedStateCount >= kMaxSavedStates) {
        ++m_refusedSaves;
        g_logger.logTraceback(Fw::LogError, "painter: more than 10 nested saved states");
        return;
    }
    PainterState& state = m_savedStates[m_savedStateCount++];
    state.resolution = m_resolution;
    state.transformMatrix = m_transformMatrix;
    state.projectionMatrix = m_projectionMatrix;
    state.textureMatrix = m_textureMatrix;
    state.color = m_color;
    state.opacity = m_opacity;
    state.compositionMode = m_compositionMode;
    state.blendEquation = m_blendEquation;
    state.clipRect = m_clipRect;
    state.texture = m_texture;
    state.shaderProgram = m_shaderProgram;
    state.alphaWriting = m_alphaWriting;
}

void PainterOGL::saveAndResetState()
{
    // Drawn before anything changes, so that queued primitives land under the state they were
    // queued in.
    flushBatch();
    saveState();
    resetState();
}

void PainterOGL::restoreSavedState()
{
    flushBatch();
    // The restore that pairs with a refused save has nothing to restore; the outer pairs stay matched.
    if (m_refusedSaves > 0) {
        // With ten states saved and two refused, the first two restores only count down and the
        // third takes back the tenth state. Changes made inside a refused pair stay in force until
        // then.
        --m_refusedSaves;
        return;
    }
    if (m_savedStateCount <= 0) {
        g_logger.logTraceback(Fw::LogError, "painter: restore without a saved state");
        return;
    }
    const PainterState& state = m_savedStates[--m_savedStateCount];
    // Comes first for two reasons: it recomputes the projection, which the saved one must then
    // replace, and setClipRect flips y by the height set here.
    setResolution(state.resolution);
    setTransformMatrix(state.transformMatrix);
    setProjectionMatrix(state.projectionMatrix);
    // If setTexture below binds a different GL name, it replaces this with that texture's own
    // matrix.
    setTextureMatrix(state.textureMatrix);
    setColor(state.color);
    setOpacity(state.opacity);
    setCompositionMode(state.compositionMode);
    setBlendEquation(state.blendEquation);
    setClipRect(state.clipRect);
    setShaderProgram(state.shaderProgram);
    setTexture(state.texture);
    setAlphaWriting(state.alphaWriting);
}

void PainterOGL::clear(const Color& color)
{
    // GL applies the scissor box and the colour mask to a clear: a clip rectangle limits it, and
    // destination alpha keeps its value unless alpha writing is on.
    g_gl.glClearColor(color.r(), color.g(), color.b(), color.a());
    g_gl.glClear(GL_COLOR_BUFFER_BIT);
}

void PainterOGL::setTexture(Texture* texture)
{
    // The same texture can stand for another GL name by now: an animation's current frame.
    if (m_texture == texture && (!texture || texture->getId() == m_glTextureId))
        return;
    m_texture = texture;
    const uint32_t id = texture ? texture->getId() : 0;
    if (id == m_glTextureId)
        return;
    m_glTextureId = id;
    // Without a texture, GL's binding and the texture matrix stay as they were; drawCoords decides
    // by m_texture whether a draw is textured.
    if (id != 0) {
        setTextureMatrix(texture->getTransformMatrix());
        g_gl.glBindTexture(GL_TEXTURE_2D, id);
    }
}

void PainterOGL::setClipRect(const Rect& clipRect)
{
    if (m_clipRect == clipRect)
        return;
    // The scissor acts when the batch is drawn, not when a quad is queued, so the queue must go
    // out under the old rectangle.
    flushBatch();
    m_clipRect = clipRect;
    updateGlClipRect();
}

void PainterOGL::setAlphaWriting(bool enable)
{
    if (m_alphaWriting == enable)
        return;
    flushBatch();
    m_alphaWriting = enable;
    updateGlAlphaWriting();
}

void PainterOGL::setBlendEquation(BlendEquation blendEquation)
{
    if (m_blendEquation == blendEquation)
        return;
    flushBatch();
    m_blendEquation = blendEquation;
    updateGlBlendEquation();
}

void PainterOGL::setShaderProgram(PainterShaderProgram* shaderProgram)
{
    if (m_shaderProgram == shaderProgram)
        return;
    flushBatch();
    // Nothing goes to GL here; the program is bound by the draw that uses it.
    m_shaderProgram = shaderProgram;
}

void PainterOGL::setCompositionMode(CompositionMode compositionMode)
{
    if (m_compositionMode == compositionMode)
        return;
    flushBatch();
    m_compositionMode = compositionMode;
    updateGlCompositionMode();
}

void PainterOGL::setResolution(const Size& resolution)
{
    m_resolution = resolution;
    setProjectionMatrix(projectionFor(resolution));
    // A painter that is not the current one, such as one still being constructed, must not move
    // the viewport.
    if (g_painter == this)
        updateGlViewport();
}

void PainterOGL::setTransformMatrix(const Matrix3& transformMatrix)
{
    m_transformMatrix = transformMatrix;
    // The test is exact, so a half turn counts as rotating too: the sine of pi as a float is tiny
    // but not 0. A NaN term also counts as rotating.
    m_transformRotates = !(transformMatrix(0, 1) == 0.0f && transformMatrix(1, 0) == 0.0f);
    if (s_batch)
        s_batch->setTransformMatrix(transformMatrix);
}

void PainterOGL::scale(float x, float y)
{
    const Matrix3 scale(x, 0, 0, 0, y, 0, 0, 0, 1);
    // Points are row vectors, so a factor on the right acts after the existing transform. After
    // translate(10, 0), scale(2, 2) sends (0, 0) to (20, 0).
    setTransformMatrix(m_transformMatrix * scale);
}

void PainterOGL::translate(float x, float y)
{
    const Matrix3 translation(1, 0, 0, 0, 1, 0, x, y, 1);
    setTransformMatrix(m_transformMatrix * translation);
}

void PainterOGL::rotate(float angle)
{
    const float c = static_cast<float>(std::cos(static_cast<double>(angle)));
    const float s = static_cast<float>(std::sin(static_cast<double>(angle)));
    // The angle is in radians. A quarter turn sends (1, 0) to (0, 1), which is clockwise on screen
    // because y grows downwards.
    const Matrix3 rotation(c, s, 0, -s, c, 0, 0, 0, 1);
    setTransformMatrix(m_transformMatrix * rotation);
}

void PainterOGL::rotate(float x, float y, float angle)
{
    // Moves the pivot to the origin, turns, and moves it back. The steps act after the current
    // transform, so (x, y) is given in already transformed coordinates.
    translate(-x, -y);
    rotate(angle);
    translate(x, y);
}

void PainterOGL::pushTransformMatrix()
{
    flushBatch();
    m_transformMatrixStack.push_back(m_transformMatrix);
}

void PainterOGL::popTransformMatrix()
{
    flushBatch();
    if (m_transformMatrixStack.empty()) {
        g_logger.logTraceback(Fw::LogError, "painter: pop of an empty transform stack");
        return;
    }
    // The top must be applied before it is removed, since back() refers to the element that
    // pop_back destroys.
    setTransformMatrix(m_transformMatrixStack.back());
    m_transformMatrixStack.pop_back();
}

void PainterOGL::refreshState()
{
    // Sent without comparing, because GL may no longer hold what the fields say. Matrices and
    // colour are absent: drawCoords hands them to its program at each draw.
    updateGlViewport();
    updateGlCompositionMode();
    updateGlBlendEquation();
    updateGlClipRect();
    if (m_glTextureId != 0)
        g_gl.glBindTexture(GL_TEXTURE_2D, m_glTextureId);
    updateGlAlphaWriting();
}

void PainterOGL::updateGlCompositionMode()
{
    switch (m_compositionMode) {
    case CompositionMode_Normal:
        // Colour blends by source alpha, while alpha is summed: 0.25 drawn over 0.5 leaves 0.75,
        // provided alpha writing is on.
        g_gl.glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
        break;
    case CompositionMode_Multiply:
        // For an opaque source this is the plain product of both colours; with lower alpha, more
        // of the destination is added back.
        g_gl.glBlendFunc(GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA);
        break;
    case CompositionMode_Add:
        g_gl.glBlendFunc(GL_ONE, GL_ONE);
        break;
    case CompositionMode_Replace:
        g_gl.glBlendFunc(GL_ONE, GL_ZERO);
        break;
    case CompositionMode_DestBlending:
        // The source shows only as far as the destination is not yet opaque: at destination alpha
        // 1 it adds nothing.
        g_gl.glBlendFunc(GL_ONE_MINUS_DST_ALPHA, GL_DST_ALPHA);
        break;
    case CompositionMode_Light:
        // The destination is scaled by the source colour and the source adds nothing of its own,
        // so white leaves a pixel unchanged and black darkens it fully.
        g_gl.glBlendFunc(GL_ZERO, GL_SRC_COLOR);
        break;
    }
}

void PainterOGL::updateGlBlendEquation()
{
    // GL_MAX is core in ES 3 and EXT_blend_minmax in ES 2; the value is the same.
    static constexpr GLenum kMax = 0x8008;
    // Under the max equation GL ignores the blend factors, so the composition mode has no effect
    // until Add is set again.
    if (m_blendEquation == BlendEquation_Add)
        g_gl.glBlendEquation(GL_FUNC_ADD);
    else if (m_blendEquation == BlendEquation_Max)
        g_gl.glBlendEquation(kMax);
}

void PainterOGL::updateGlClipRect()
{
    if (!m_clipRect.isValid()) {
        g_gl.glScissor(0, 0, m_resolution.width(), m_resolution.height());
        g_gl.glDisable(GL_SCISSOR_TEST);
    } else {
        g_gl.glEnable(GL_SCISSOR_TEST);
        // GL measures the box from the bottom-left corner, and bottom() is inclusive. With a
        // height of 600, a clip from y = 10 to 29 gives 600 - 29 - 1 = 570 and a height of 20.
        g_gl.glScissor(m_clipRect.left(), m_resolution.height() - m_clipRect.bottom() - 1, m_clipRect.width(),
                       m_clipRect.height());
    }
}

void PainterOGL::updateGlAlphaWriting()
{
    g_gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, m_alphaWriting ? GL_TRUE : GL_FALSE);
}

void PainterOGL::updateGlViewport()
{
    g_gl.glViewport(0, 0, m_resolution.width(), m_resolution.height());
}

#pragma once

#include "framework/graphics/Batcher.h"
#include "framework/graphics/CoordsBuffer.h"
#include "framework/graphics/Matrix3.h"
#include "framework/graphics/RectF.h"
#include "framework/graphics/Texture.h"
#include "framework/graphics/declarations.h"
#include "framework/util/color.h"
#include "framework/util/rect.h"

#include <array>
#include <limits>
#include <span>
#include <vector>

/// The single drawing front end (`g_painter`): it owns the render state and draws every 2-D primitive,
/// either by handing quads to the batch or directly through its own shader programs. State setters
/// touch GL only when a value really changes.
class Painter
{
public:
    enum CompositionMode
    {
        CompositionMode_Normal = 0,
        CompositionMode_Multiply = 1,
        CompositionMode_Add = 2,
        CompositionMode_Replace = 3,
        CompositionMode_DestBlending = 4,
        CompositionMode_Light = 5,
    };
    enum BlendEquation
    {
        BlendEquation_Add = 0,
        BlendEquation_Max = 1
    };
    /// The GL primitive values, passed to GL unchanged.
    enum DrawMode
    {
        DrawMode_Triangles = 4,
        DrawMode_TriangleStrip = 5
    };

    /// Nested saves deeper than this are refused (logged).
    static constexpr int kMaxSavedStates = 10;

    struct PainterState
    {
        Size resolution;
        Matrix3 transformMatrix;
        Matrix3 projectionMatrix;
        Matrix3 textureMatrix;
        Color color;
        float opacity = 1.0f;
        CompositionMode compositionMode = CompositionMode_Normal;
        BlendEquation blendEquation = BlendEquation_Add;
        Rect clipRect;
        Texture* texture = nullptr;
        PainterShaderProgram* shaderProgram = nullptr;
        bool alphaWriting = false;
    };

    Painter();
    virtual ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    virtual void bind() {}
    virtual void unbind() {}
    virtual void saveState() = 0;
    virtual void saveAndResetState() = 0;
    virtual void restoreSavedState() = 0;
    virtual void clear(const Color& color) = 0;
    virtual void drawCoords(CoordsBuffer& coordsBuffer, DrawMode drawMode = DrawMode_Triangles) = 0;
    virtual void drawFillCoords(CoordsBuffer& coordsBuffer) = 0;
    virtual void drawTextureCoords(CoordsBuffer& coordsBuffer, const TexturePtr& texture,
                                   DrawMode drawMode = DrawMode_Triangles) = 0;
    /// `src` (texels) of the texture into `dest`; nothing for an empty rectangle or a texture that is
    /// not ready. The everyday case, a quad for the batcher in the colour of the one before, is handed
    /// on right here, without a virtual call: it is the most frequent primitive of all.
    void drawTexturedRect(const RectF& dest, const TexturePtr& texture, const Rect& src)
    {
        drawTexturedQuadQuickly(dest, texture, src);
    }
    void drawTexturedRect(const Rect& dest, const TexturePtr& texture, const Rect& src)
    {
        drawTexturedQuadQuickly(dest, texture, src);
    }
    /// Whether a textured quad may go to the batch as it is, the painter's state permitting: the rest take
    /// the painter's long way, which draws nothing for them or draws them on their own.
    template <typename R> static bool isQuadForTheBatch(const R& dest, const Texture* texture, const Rect& src)
    {
        return dest.width() > 0 && dest.height() > 0 && src.isValid() && texture && texture->isReady() &&
               !texture->isUpsideDown();
    }
    template <typename R> static bool isQuadForTheBatch(const R& dest, const TexturePtr& texture, const Rect& src)
    {
        return isQuadForTheBatch(dest, texture.get(), src);
    }
    /// Quads made ready for the batch (`Batcher::prepareQuad`), in order, in the painter's colour: a
    /// picture kept from frame to frame. When the painter's state keeps them from the batch, each is drawn
    /// as `drawTexturedRect` draws the same texels of the texture it was made ready for. Each quad is drawn
    /// `offset` pixels away from where it was made ready for.
    void drawPreparedQuads(std::span<const BatchQuad> quads, const Point& offset)
    {
        if (s_batcher && !m_shaderProgram && !m_transformRotates && s_batcher->isBatching()) {
            s_batcher->addPreparedQuads(quads, batchColor(), offset);
            return;
        }
        drawPreparedQuadsOneByOne(quads, offset);
    }
    virtual void drawUpsideDownTexturedRect(const Rect& dest, const TexturePtr& texture, const Rect& src) = 0;
    virtual void drawRepeatedTexturedRect(const Rect& dest, const TexturePtr& texture, const Rect& src) = 0;
    virtual void drawFilledRect(const Rect& dest) = 0;
    virtual void drawFilledTriangle(const Point& a, const Point& b, const Point& c) = 0;
    virtual void drawBoundingRect(const Rect& dest, int innerLineWidth = 1) = 0;
    virtual void drawFillCoords(CoordsBuffer& coordsBuffer, const Point& offset) = 0;
    virtual void drawTextureCoords(CoordsBuffer& coordsBuffer, const TexturePtr& texture, const Point& offset) = 0;
    virtual void setTexture(Texture* texture) = 0;
    virtual void setClipRect(const Rect& clipRect) = 0;
    virtual void setColor(const Color& color)
    {
        // The same colour again (a draw that restores white after itself) keeps the packed one.
        if (color.r() == m_color.r() && color.g() == m_color.g() && color.b() == m_color.b() &&
            color.a() == m_color.a())
            return;
        m_color = color;
        m_batchColorStale = true;
    }
    virtual void setAlphaWriting(bool enable) = 0;
    virtual void setBlendEquation(BlendEquation blendEquation) = 0;
    virtual void setShaderProgram(PainterShaderProgram* shaderProgram) { m_shaderProgram = shaderProgram; }
    virtual void scale(float x, float y) = 0;
    virtual void translate(float x, float y) = 0;
    virtual void rotate(float x, float y, float angle) = 0;
    virtual void rotate(float angle) = 0;
    virtual void setOpacity(float opacity)
    {
        m_opacity = opacity;
        m_batchColorStale = true;
    }
    virtual void setResolution(const Size& resolution) { m_resolution = resolution; }
    virtual void setCompositionMode(CompositionMode compositionMode) = 0;
    virtual void pushTransformMatrix() = 0;
    virtual void popTransformMatrix() = 0;
    virtual void refreshState() = 0;
    virtual void setTransformMatrix(const Matrix3& transformMatrix) = 0;
    virtual void setProjectionMatrix(const Matrix3& projectionMatrix) = 0;
    virtual void setTextureMatrix(const Matrix3& textureMatrix) = 0;

    /// The painter keeps raw pointers to its texture and custom program, also in saved states; an
    /// object that dies drops them here first, so that no later draw or restore reaches freed memory.
    void forgetTexture(const Texture* texture);
    void forgetShaderProgram(const PainterShaderProgram* program);

    /// Where batched primitives go; null (the default) sends everything down the direct path.
    static void setBatch(PainterBatch* batch);
    static PainterBatch* getBatch() { return s_batch; }
    /// Draws what the batch holds, when batching is in effect.
    static void flushBatch();
    /// The atlas's 1x1 white texel: its page texture and rectangle. Solid colours are drawn from it.
    void setWhiteRegion(const TexturePtr& page, const Rect& region);
    void clearWhiteRegion();
    bool hasWhiteRegion() const { return m_whiteTexture != nullptr; }
    const TexturePtr& getWhiteTexture() const { return m_whiteTexture; }
    const Rect& getWhiteRegion() const { return m_whiteRegion; }

    const Size& getResolution() const { return m_resolution; }
    const Color& getColor() const { return m_color; }
    float getOpacity() const { return m_opacity; }
    /// The colour and opacity packed as the batch takes them (see `PainterBatch::packColor`).
    uint32_t getBatchColor() const { return batchColor(); }
    const Rect& getClipRect() const { return m_clipRect; }
    CompositionMode getCompositionMode() const { return m_compositionMode; }
    BlendEquation getBlendEquation() const { return m_blendEquation; }
    PainterShaderProgram* getShaderProgram() const { return m_shaderProgram; }
    Texture* getTexture() const { return m_texture; }
    bool getAlphaWriting() const { return m_alphaWriting; }
    const Matrix3& getTransformMatrix() const { return m_transformMatrix; }
    const Matrix3& getProjectionMatrix() const { return m_projectionMatrix; }
    const Matrix3& getTextureMatrix() const { return m_textureMatrix; }
    int getSavedStateCount() const { return m_savedStateCount; }
    size_t getTransformStackSize() const { return m_transformMatrixStack.size(); }

protected:
    /// What `drawTexturedRect` leaves to the painter's kind.
    virtual void drawTexturedRectFully(const RectF& dest, const TexturePtr& texture, const Rect& src) = 0;
    virtual void drawTexturedRectFully(const Rect& dest, const TexturePtr& texture, const Rect& src) = 0;

    /// The colour and opacity as the batch takes them; packed again only after one of them changed, so
    /// that a run of draws in one colour packs it once.
    uint32_t batchColor() const
    {
        if (m_batchColorStale)
            packBatchColor();
        return m_batchColor;
    }

    PainterShaderProgram* m_shaderProgram = nullptr; ///< not owned; null = the painter's own programs
    CompositionMode m_compositionMode = CompositionMode_Normal;
    Color m_color = Color::white;
    Size m_resolution;
    float m_opacity = 1.0f;
    Rect m_clipRect;             ///< invalid (the default) = no clipping
    CoordsBuffer m_coordsBuffer; ///< scratch space of the direct path
    std::vector<Matrix3> m_transformMatrixStack;
    Matrix3 m_transformMatrix;
    /// Whether `m_transformMatrix` turns or shears (an off-diagonal term is not 0), which the batch
    /// cannot apply; kept by `setTransformMatrix`.
    bool m_transformRotates = false;
    Matrix3 m_projectionMatrix;
    Matrix3 m_textureMatrix;
    BlendEquation m_blendEquation = BlendEquation_Add;
    Texture* m_texture = nullptr; ///< not owned
    bool m_alphaWriting = false;
    std::array<PainterState, kMaxSavedStates> m_savedStates;
    int m_savedStateCount = 0;
    int m_refusedSaves = 0;     ///< saves beyond the array, each undone by its paired restore
    uint32_t m_glTextureId = 0; ///< the GL name the painter bound last
    TexturePtr m_whiteTexture;
    Rect m_whiteRegion;
    /// Follows `m_color` and `m_opacity`: their setters mark it stale.
    mutable uint32_t m_batchColor = 0xffffffff;
    mutable bool m_batchColorStale = true;
    /// The last colours packed: a frame switches among a few (a bar's black, its fill, white), and
    /// each is then packed once. A NaN opacity never matches, so the empty entries are never used.
    struct PackedColor
    {
        Color color;
        float opacity = std::numeric_limits<float>::quiet_NaN();
        uint32_t packed = 0;
    };
    mutable std::array<PackedColor, 4> m_packedColors{};
    mutable size_t m_nextPackedColor = 0;

    inline static PainterBatch* s_batch = nullptr;
    /// `s_batch` when it is the quad batcher, which is then reached without virtual calls; else null.
    inline static Batcher* s_batcher = nullptr;

private:
    void packBatchColor() const;
    void drawPreparedQuadsOneByOne(std::span<const BatchQuad> quads, const Point& offset);
    template <typename R> void drawTexturedQuadQuickly(const R& dest, const TexturePtr& texture, const Rect& src)
    {
        if (s_batcher && !m_batchColorStale && !m_shaderProgram && !m_transformRotates &&
            isQuadForTheBatch(dest, texture, src) && s_batcher->isBatching()) {
            s_batcher->addTexturedRect(dest, src, texture, m_batchColor);
            return;
        }
        drawTexturedRectFully(dest, texture, src);
    }
};

/// The one painter, made by `Graphics::init` and deleted by `Graphics::terminate`.
extern Painter* g_painter;

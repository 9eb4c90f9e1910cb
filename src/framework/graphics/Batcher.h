#pragma once

#include "framework/graphics/BatchQuad.h"
#include "framework/graphics/Matrix3.h"
#include "framework/graphics/PainterBatch.h"
#include "framework/util/point.h"
#include "framework/util/size.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

/// Collects textured quads into one vertex array and draws them with one indexed draw call, with up
/// to eight textures at once through a per-vertex texture slot. Textures that live in an atlas are
/// drawn from their atlas page (`g_batcher`). Main thread only.
class Batcher final : public PainterBatch
{
public:
    /// 24 bytes, as the vertex attributes read it.
    struct Vertex
    {
        float x;
        float y;
        float u;
        float v;
        uint32_t color; ///< bytes R, G, B, A in memory
        float slot;
    };
    static_assert(sizeof(Vertex) == 24);

    static constexpr int kMaxSlots = 8;
    /// The static index buffer covers this many quads; a larger batch is drawn in parts.
    static constexpr int kMaxQuads = 16384;
    /// Room of the first batch; the array doubles from there and never shrinks.
    static constexpr int kInitialVertices = 64;

    Batcher();
    ~Batcher() override;
    Batcher(const Batcher&) = delete;
    Batcher& operator=(const Batcher&) = delete;

    /// Builds the GL resources once; needs a current context.
    void init();
    void terminate();
    /// Opens a batching scope.
    void enable();
    /// Closes the scope, drawing what is queued.
    void disable();
    void flush() override;
    bool isBatching() const override { return m_active && m_enabled; }

    /// The script switch: off sends every primitive down the painter's direct path.
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isEnabled() const { return m_enabled; }
    /// Draws what is queued, then allows `slots` textures per batch (1 to the device limit).
    void setTextureSlots(int slots);
    int getTextureSlots() const { return m_slotLimit; }
    int getMaxTextureSlots() const { return m_maxSlots; }

    void setTransformMatrix(const Matrix3& transform) override;
    void addTexturedRect(const Rect& dest, const Rect& src, const TexturePtr& texture, uint32_t color) override;
    void addTexturedRect(const RectF& dest, const Rect& src, const TexturePtr& texture, uint32_t color) override;
    /// Makes the rectangle `Painter::drawTexturedRect` would hand the batch ready for it; false when the
    /// batch would not take it (an empty rectangle, or a texture that is not ready or lies upside down).
    /// `texture` must be a reference that outlives the quad (see `BatchQuad`). Realises a deferred
    /// texture, whose size the texture coordinates depend on.
    static bool prepareQuad(const Rect& dest, const TexturePtr& texture, const Rect& src, BatchQuad& quad);
    /// Appends quads made ready by `prepareQuad`, in order, all in `color` and moved by `offset`; inside a
    /// batching scope only.
    void addPreparedQuads(std::span<const BatchQuad> quads, uint32_t color, const Point& offset);
    void addFilledRect(const Rect& dest, uint32_t color) override;
    void addFillCoords(CoordsBuffer& coords, const Point& offset, uint32_t color) override;
    void addTextureCoords(CoordsBuffer& coords, const TexturePtr& texture, uint32_t color, bool strip,
                          const Point& offset) override;

    /// Whether the renderer string names a GPU that is held to one texture slot.
    static bool isSingleSlotRenderer(const char* renderer);
    /// The fragment shader text for `slots` slots, without the shader header.
    static std::string fragmentShaderSource(int slots);
    static std::string vertexShaderSource(int slots);

    // What is queued, for inspection.
    int getVertexCount() const { return m_vertexCount; }
    const Vertex* getVertices() const { return m_vertices.get(); }
    int getVertexCapacity() const { return m_vertexCapacity; }
    int getUsedSlots() const { return m_usedSlots; }
    const TexturePtr& getSlotTexture(int slot) const { return m_slots[size_t(slot)].texture; }
    bool isInitialized() const { return m_initialized; }

private:
    struct Slot
    {
        TexturePtr texture;
        float invWidth = 0;
        float invHeight = 0;
    };
    struct Program
    {
        ShaderProgramPtr program;
        Size resolution{-1, -1};
    };
    /// A source of vertices for the conversions: position, texel coordinate and optional colour.
    struct Source;

    void drawPending();
    void releaseSlots();
    /// The slot of a texture: the last one used, else one found or taken by `findTextureSlot`.
    int getTextureSlot(const TexturePtr& texture);
    int findTextureSlot(const TexturePtr& texture);
    /// Room for one more quad; `growForQuad` handles a full batch or array.
    Vertex* reserveQuad();
    Vertex* growForQuad();
    Program& getProgram(int slots);
    template <typename R> void addRect(const R& dest, const Rect& src, const TexturePtr& texture, uint32_t color);
    void emitRectQuad(float left, float top, float right, float bottom, float u1, float v1, float u2, float v2,
                      int slot, uint32_t color);
    /// A rectangle quad drawing `src` (texels) of the texture, or of its atlas page.
    void emitTexturedQuad(float left, float top, float right, float bottom, const TexturePtr& texture, const Rect& src,
                          uint32_t color);
    /// The same for a texture already in `slot`, whose texels start at `offset` of the slot's texture.
    void emitQuadInSlot(float left, float top, float right, float bottom, int slot, const Point& offset,
                        const Rect& src, uint32_t color);
    /// Triangle pairs that share an edge the way `CoordsBuffer::addRect` lays them out become one quad;
    /// with `rectanglePairs` the source is known to hold nothing else, and is not compared.
    void convertTriangles(const Source& source, int count, int slot, bool compareTexture, bool rectanglePairs = false);
    void convertStrip(const Source& source, int count, int slot);
    void transform(Vertex& vertex) const;

    std::unique_ptr<Vertex[]> m_vertices;
    int m_vertexCount = 0;
    int m_vertexCapacity = kInitialVertices;
    std::array<Slot, kMaxSlots> m_slots;
    int m_usedSlots = 0;
    int m_lastSlot = 0;
    int m_slotLimit = 1;
    int m_maxSlots = 1;
    Matrix3 m_transform;
    bool m_transformed = false;
    bool m_active = false;
    bool m_enabled = true;
    bool m_initialized = false;
    std::array<Program, kMaxSlots> m_programs;
    uint32_t m_indexBuffer = 0;
};

extern Batcher g_batcher;

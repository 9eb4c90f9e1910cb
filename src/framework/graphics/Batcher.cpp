/*
 * Turns rectangles and coordinate arrays into four-vertex quads and draws a run of them with one
 * indexed call. A primitive first gets a slot for its texture, or for the atlas page holding it,
 * then reserves room in the vertex array and is written there with its transform already applied.
 * The slot number is stored in the vertices, so a slot is not given to another texture while quads
 * that name it are pending. The queue is drawn when a new texture finds no free slot, when the
 * index range is full, or when a caller flushes, changes the slot limit or closes the scope.
 */
#include "framework/graphics/Batcher.h"

#include "framework/graphics/CoordsBuffer.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Painter.h"
#include "framework/graphics/PainterOGL.h"
#include "framework/graphics/ShaderProgram.h"
#include "framework/graphics/Texture.h"
#include "framework/graphics/gl/GlFunctions.h"

#include <algorithm>
#include <cstring>
#include <vector>

Batcher g_batcher;

namespace {

/// GPUs whose drivers handle the slot branching badly; their batches use one texture.
constexpr const char* kSingleSlotRenderers[] = {"Mali-2",        "Mali-3",      "Mali-4",      "Adreno (TM) 2",
                                                "Adreno (TM) 3", "PowerVR SGX", "VideoCore IV"};

// Red lies in the lowest byte: 0x800000ff unpacks to red 255, green 0, blue 0 and alpha 128.
Color unpackColor(uint32_t color)
{
    return Color(int(color & 0xff), int(color >> 8 & 0xff), int(color >> 16 & 0xff), int(color >> 24 & 0xff));
}

uint32_t modulate(uint32_t a, uint32_t b)
{
    // Channels are multiplied as fractions of 255, and the added 127 rounds to nearest. 128 with
    // 128 gives 16511 / 255 = 64, while 255 leaves the other channel as it is, so white is
    // neutral.
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t channel = ((a >> shift & 0xff) * (b >> shift & 0xff) + 127) / 255;
        result |= channel << shift;
    }
    return result;
}

/// The texture to draw from, and where the picture lies in it, for `texture` held by `owner`: the owner
/// is read only for a texture that lies in no atlas.
const TexturePtr& resolveAtlas(const Texture& texture, const TexturePtr& owner, Point& offset)
{
    // The result refers to the region's own texture member or to `owner`, not to a copy, which is
    // what lets `prepareQuad` keep its address.
    if (const AtlasRegion* region = texture.getAtlasRegion(); region && region->texture) {
        offset = region->rect.topLeft();
        return region->texture;
    }
    offset = Point(0, 0);
    return owner;
}

const TexturePtr& resolveAtlas(const TexturePtr& texture, Point& offset)
{
    return resolveAtlas(*texture, texture, offset);
}

} // namespace

// The arrays are borrowed from the coordinate buffer, so they must stay unchanged while a
// conversion runs.
struct Batcher::Source
{
    const float* positions = nullptr;
    const float* texels = nullptr; ///< null: every vertex samples `fixedU`, `fixedV`
    const uint32_t* colors = nullptr;
    float offsetX = 0;
    float offsetY = 0;
    float texelX = 0; ///< added to every texel coordinate (the atlas region's corner)
    float texelY = 0;
    float invWidth = 0;
    float invHeight = 0;
    float fixedU = 0;
    float fixedV = 0;
    uint32_t color = 0xffffffff;
    bool modulateColors = false;

    Vertex at(int i, float slot) const
    {
        Vertex vertex;
        vertex.x = offsetX + positions[2 * i];
        vertex.y = offsetY + positions[2 * i + 1];
        if (texels) {
            // The atlas corner is added in texels, before scaling: texel 28 of a picture starting
            // at 100 on a page 2048 wide gives 128 / 2048 = 0.0625.
            vertex.u = (texelX + texels[2 * i]) * invWidth;
            vertex.v = (texelY + texels[2 * i + 1]) * invHeight;
        } else {
            vertex.u = fixedU;
            vertex.v = fixedV;
        }
        if (colors)
            vertex.color = modulateColors ? modulate(colors[i], color) : colors[i];
        else
            vertex.color = color;
        vertex.slot = slot;
        return vertex;
    }
};

Batcher::Batcher() : m_vertices(std::make_unique<Vertex[]>(size_t(kInitialVertices))) {}

Batcher::~Batcher() = default;

bool Batcher::isSingleSlotRenderer(const char* renderer)
{
    if (!renderer)
        return false;
    // A substring match, so one entry covers a series: "Mali-4" matches "Mali-400 MP".
    return std::any_of(std::begin(kSingleSlotRenderers), std::end(kSingleSlotRenderers),
                       [&](const char* name) { return std::strstr(renderer, name) != nullptr; });
}

void Batcher::init()
{
    if (m_initialized)
        return;
    // Starts at 1 so that a query that writes nothing still leaves one slot. A device reporting 16
    // units is clamped to 8.
    GLint units = 1;
    g_gl.glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &units);
    m_maxSlots = std::clamp(int(units), 1, kMaxSlots);
    m_slotLimit = m_maxSlots;
    if (isSingleSlotRenderer(reinterpret_cast<const char*>(g_gl.glGetString(GL_RENDERER))))
        m_slotLimit = 1;

    // Corners are ordered top left, top right, bottom left, bottom right, so quad 1 gets the
    // indices 4, 5, 6 and 6, 5, 7. The full 16384 quads use 65536 vertices, whose highest index,
    // 65535, just fits 16 bits: a larger `kMaxQuads` would need wider indices.
    std::vector<uint16_t> indices(size_t(kMaxQuads) * 6);
    for (int quad = 0; quad < kMaxQuads; ++quad) {
        const auto base = uint16_t(quad * 4);
        uint16_t* out = &indices[size_t(quad) * 6];
        out[0] = base;
        out[1] = uint16_t(base + 1);
        out[2] = uint16_t(base + 2);
        out[3] = uint16_t(base + 2);
        out[4] = uint16_t(base + 1);
        out[5] = uint16_t(base + 3);
    }
    g_gl.glGenBuffers(1, &m_indexBuffer);
    g_gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexBuffer);
    g_gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint16_t)), indices.data(),
                      GL_STATIC_DRAW);
    g_gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    m_initialized = true;
}

void Batcher::terminate()
{
    // The buffer is deleted only while graphics is up, but the fields are reset either way, so
    // that a later `init` builds everything again. Queued quads are dropped undrawn.
    if (m_indexBuffer != 0 && g_graphics.isInitialized())
        g_gl.glDeleteBuffers(1, &m_indexBuffer);
    m_indexBuffer = 0;
    for (Program& program : m_programs)
        program = Program();
    releaseSlots();
    m_vertexCount = 0;
    m_active = false;
    m_initialized = false;
}

void Batcher::enable()
{
    // The first scope builds the GL resources. Leftover vertices are discarded together with their
    // slots, so a scope starts empty.
    init();
    m_active = true;
    m_vertexCount = 0;
    releaseSlots();
}

void Batcher::disable()
{
    if (!m_active)
        return;
    // Drawing binds the textures through the slots, so it must come before their release. The
    // release then gives up the references, and the batch keeps no texture alive between scopes.
    drawPending();
    releaseSlots();
    m_active = false;
}

void Batcher::flush()
{
    drawPending();
    releaseSlots();
}

void Batcher::setTextureSlots(int slots)
{
    // What is queued may use more slots than the new limit allows, so it is drawn first. With a
    // device limit of 8, a request for 20 gives 8 and one for 0 gives 1.
    drawPending();
    releaseSlots();
    m_slotLimit = slots > m_maxSlots ? m_maxSlots : std::max(slots, 1);
}

void Batcher::setTransformMatrix(const Matrix3& transform)
{
    // No flush is needed: the matrix is applied as vertices are queued, so earlier quads keep the
    // transform they were added under.
    m_transform = transform;
    m_transformed = !(transform == Matrix3());
}

void Batcher::transform(Vertex& vertex) const
{
    // Both inputs are copied because x is overwritten before y is computed. The translation sits
    // in elements (2, 0) and (2, 1): with 10 in the first and the rest identity, x = 5 becomes 15.
    const float x = vertex.x, y = vertex.y;
    vertex.x = x * m_transform(0, 0) + y * m_transform(1, 0) + m_transform(2, 0);
    vertex.y = x * m_transform(0, 1) + y * m_transform(1, 1) + m_transform(2, 1);
}

void Batcher::releaseSlots()
{
    // The inverse sizes may stay behind, since `findTextureSlot` rewrites them before the slot
    // counts as used again.
    for (int slot = 0; slot < m_usedSlots; ++slot)
        m_slots[size_t(slot)].texture.reset();
    m_usedSlots = 0;
    m_lastSlot = 0;
}

inline int Batcher::getTextureSlot(const TexturePtr& texture)
{
    // The first test keeps an emptied slot from matching: after `releaseSlots` it reads 0 < 0.
    if (m_lastSlot < m_usedSlots && m_slots[size_t(m_lastSlot)].texture == texture)
        return m_lastSlot;
    return findTextureSlot(texture);
}

int Batcher::findTextureSlot(const TexturePtr& texture)
{
    for (int slot = 0; slot < m_usedSlots; ++slot)
        if (m_slots[size_t(slot)].texture == texture) {
            m_lastSlot = slot;
            return slot;
        }
    // Slot numbers handed out earlier stop being valid here. With a limit of 2 and textures A, B
    // and C, the arrival of C draws the quads of A and B, and C takes slot 0.
    if (m_usedSlots >= m_slotLimit) {
        drawPending();
        releaseSlots();
    }
    texture->getId(); // realises a deferred texture, which fixes its allocated size
    Slot& slot = m_slots[size_t(m_usedSlots)];
    slot.texture = texture;
    const Size& size = texture->getGlSize();
    // A zero size gives a factor of 0 instead of a division by zero.
    slot.invWidth = size.width() > 0 ? 1.0f / float(size.width()) : 0.0f;
    slot.invHeight = size.height() > 0 ? 1.0f / float(size.height()) : 0.0f;
    m_lastSlot = m_usedSlots++;
    return m_lastSlot;
}

inline Batcher::Vertex* Batcher::reserveQuad()
{
    // Most quads fit: the batch is below the index buffer's limit and the array has room.
    if (m_vertexCount + 4 > m_vertexCapacity || m_vertexCount >= kMaxQuads * 4)
        return growForQuad();
    g_graphics.addQuad();
    // The pointer holds until the next reservation, which may move the array or draw it. The count
    // already includes the four vertices, so the caller must fill them all before anything is
    // drawn.
    Vertex* quad = m_vertices.get() + m_vertexCount;
    m_vertexCount += 4;
    return quad;
}

Batcher::Vertex* Batcher::growForQuad()
{
    // A full batch is drawn without releasing the slots, so the slot number a caller looked up
    // before reserving still holds for the quad it is about to write.
    if ((m_vertexCount & ~3) >= kMaxQuads * 4)
        drawPending();
    g_graphics.addQuad();
    // Doubling from 64 lands exactly on 65536, so the array does not outgrow the range of the
    // index buffer.
    if (m_vertexCount + 4 > m_vertexCapacity) {
        int capacity = m_vertexCapacity;
        while (capacity < m_vertexCount + 4)
            capacity *= 2;
        auto grown = std::make_unique<Vertex[]>(size_t(capacity));
        std::copy_n(m_vertices.get(), m_vertexCount, grown.get());
        m_vertices = std::move(grown);
        m_vertexCapacity = capacity;
    }
    Vertex* quad = m_vertices.get() + m_vertexCount;
    m_vertexCount += 4;
    return quad;
}

inline void Batcher::emitRectQuad(float left, float top, float right, float bottom, float u1, float v1, float u2,
                                  float v2, int slot, uint32_t color)
{
    Vertex* quad = reserveQuad();
    const float slotValue = float(slot);
    // This corner order is the one the index buffer is built for; changing one means changing the
    // other.
    quad[0] = {left, top, u1, v1, color, slotValue};
    quad[1] = {right, top, u2, v1, color, slotValue};
    quad[2] = {left, bottom, u1, v2, color, slotValue};
    quad[3] = {right, bottom, u2, v2, color, slotValue};
    if (m_transformed)
        for (int i = 0; i < 4; ++i)
            transform(quad[i]);
}

inline void Batcher::emitTexturedQuad(float left, float top, float right, float bottom, const TexturePtr& texture,
                                      const Rect& src, uint32_t color)
{
    Point offset;
    const int slot = getTextureSlot(resolveAtlas(texture, offset));
    emitQuadInSlot(left, top, right, bottom, slot, offset, src, color);
}

inline void Batcher::emitQuadInSlot(float left, float top, float right, float bottom, int slot, const Point& offset,
                                    const Rect& src, uint32_t color)
{
    const Slot& s = m_slots[size_t(slot)];
    // Right and bottom are inclusive, hence the + 1: a source from 0 to 31 at atlas offset 64
    // spans 64 to 96, which on a page 2048 wide is 0.03125 to 0.046875.
    const float sx1 = float(offset.x + src.left()), sy1 = float(offset.y + src.top());
    const float sx2 = float(offset.x + src.right() + 1), sy2 = float(offset.y + src.bottom() + 1);
    emitRectQuad(left, top, right, bottom, sx1 * s.invWidth, sy1 * s.invHeight, sx2 * s.invWidth, sy2 * s.invHeight,
                 slot, color);
}

template <typename R> void Batcher::addRect(const R& dest, const Rect& src, const TexturePtr& texture, uint32_t color)
{
    if (!texture)
        return;
    // Outside a scope the rectangle goes straight to the painter, whose current colour changes
    // with it; without a painter it is dropped.
    if (!m_active) {
        if (g_painter) {
            g_painter->setColor(unpackColor(color));
            g_painter->drawTexturedRect(dest, texture, src);
        }
        return;
    }
    emitTexturedQuad(float(dest.left()), float(dest.top()), float(dest.right() + 1), float(dest.bottom() + 1), texture,
                     src, color);
}

void Batcher::addTexturedRect(const Rect& dest, const Rect& src, const TexturePtr& texture, uint32_t color)
{
    addRect(dest, src, texture, color);
}

void Batcher::addTexturedRect(const RectF& dest, const Rect& src, const TexturePtr& texture, uint32_t color)
{
    addRect(dest, src, texture, color);
}

bool Batcher::prepareQuad(const Rect& dest, const TexturePtr& texture, const Rect& src, BatchQuad& quad)
{
    if (!Painter::isQuadForTheBatch(dest, texture, src))
        return false;
    Point offset;
    const TexturePtr& drawn = resolveAtlas(texture, offset);
    // As `findTextureSlot` gives the slot its size: after realising the texture.
    drawn->getId();
    const Size& size = drawn->getGlSize();
    const float invWidth = size.width() > 0 ? 1.0f / float(size.width()) : 0.0f;
    const float invHeight = size.height() > 0 ? 1.0f / float(size.height()) : 0.0f;
    quad.left = float(dest.left());
    quad.top = float(dest.top());
    quad.right = float(dest.right() + 1);
    quad.bottom = float(dest.bottom() + 1);
    quad.u1 = float(offset.x + src.left()) * invWidth;
    quad.v1 = float(offset.y + src.top()) * invHeight;
    quad.u2 = float(offset.x + src.right() + 1) * invWidth;
    quad.v2 = float(offset.y + src.bottom() + 1) * invHeight;
    // This is the address of the region's reference or of the caller's, not of a local, so it
    // stays usable after the return.
    quad.texture = &drawn;
    return true;
}

void Batcher::addPreparedQuads(std::span<const BatchQuad> quads, uint32_t color, const Point& offset)
{
    // The offset moves the prepared corners and the matrix is applied after it, so a kept picture
    // can be scrolled without preparing it again.
    const float dx = float(offset.x), dy = float(offset.y);
    // A kept picture mostly repeats a texture (an atlas page): its slot is looked up once per change. A
    // slot stays what it is until another texture is given one.
    const TexturePtr* last = nullptr;
    int slot = 0;
    for (const BatchQuad& quad : quads) {
        // Addresses are compared, not textures: two references to the same texture cost one more
        // lookup, which finds the same slot.
        if (quad.texture != last) {
            slot = getTextureSlot(*quad.texture);
            last = quad.texture;
        }
        emitRectQuad(quad.left + dx, quad.top + dy, quad.right + dx, quad.bottom + dy, quad.u1, quad.v1, quad.u2,
                     quad.v2, slot, color);
    }
}

void Batcher::addFilledRect(const Rect& dest, uint32_t color)
{
    // A fill is the white region tinted with `color`, so without that region there is nothing to
    // draw from.
    if (!g_painter || !g_painter->hasWhiteRegion())
        return;
    if (!m_active) {
        g_painter->setColor(unpackColor(color));
        g_painter->drawFilledRect(dest);
        return;
    }
    // The quad samples the white region's whole rectangle.
    emitTexturedQuad(float(dest.left()), float(dest.top()), float(dest.right() + 1), float(dest.bottom() + 1),
                     g_painter->getWhiteTexture(), g_painter->getWhiteRegion(), color);
}

void Batcher::addTextureCoords(CoordsBuffer& coords, const TexturePtr& texture, uint32_t color, bool strip,
                               const Point& offset)
{
    const int count = coords.getVertexCount();
    // Fewer than three vertices make no triangle, and a short list of texture coordinates would be
    // read past its end.
    if (!texture || count < 3 || coords.getTextureCoordCount() < count)
        return;
    Point texelOffset;
    const int slot = getTextureSlot(resolveAtlas(texture, texelOffset));
    // Read after the lookup, which may have drawn the batch and refilled the slots. For a picture
    // in an atlas these are the factors of the page, not of the picture.
    const Slot& s = m_slots[size_t(slot)];

    Source source;
    source.positions = coords.getVertexArray();
    source.texels = coords.getTextureCoordArray();
    // Vertex colours count only when there is one for each vertex; otherwise `color` serves them
    // all. Tinting with opaque white changes nothing, so the multiplication is then skipped.
    if (coords.getColorCount() >= count) {
        source.colors = coords.getColorArray();
        source.modulateColors = color != 0xffffffff;
    }
    source.offsetX = float(offset.x);
    source.offsetY = float(offset.y);
    source.texelX = float(texelOffset.x);
    source.texelY = float(texelOffset.y);
    source.invWidth = s.invWidth;
    source.invHeight = s.invHeight;
    source.color = color;
    if (strip)
        convertStrip(source, count, slot);
    else
        convertTriangles(source, count, slot, true, coords.holdsRectanglePairs());
}

void Batcher::addFillCoords(CoordsBuffer& coords, const Point& offset, uint32_t color)
{
    const int count = coords.getVertexCount();
    if (!g_painter || !g_painter->hasWhiteRegion() || count < 3)
        return;
    Point texelOffset;
    const int slot = getTextureSlot(resolveAtlas(g_painter->getWhiteTexture(), texelOffset));
    const Slot& s = m_slots[size_t(slot)];
    const Rect& region = g_painter->getWhiteRegion();

    // Texels and colours stay null, so `Source::at` gives each vertex the fixed coordinate and the
    // one colour.
    Source source;
    source.positions = coords.getVertexArray();
    source.offsetX = float(offset.x);
    source.offsetY = float(offset.y);
    // The centre of the white texel, so that filtering never reaches a neighbour.
    source.fixedU = (float(texelOffset.x + region.left()) + 0.5f) * s.invWidth;
    source.fixedV = (float(texelOffset.y + region.top()) + 0.5f) * s.invHeight;
    source.color = color;
    convertTriangles(source, count, slot, false, coords.holdsRectanglePairs());
}

void Batcher::convertTriangles(const Source& source, int count, int slot, bool compareTexture, bool rectanglePairs)
{
    // Two triangles that form a rectangle shrink from six vertices to four. A triangle without a
    // partner becomes a quad whose last corner repeats the third, so its second half has no area
    // and draws nothing. One or two vertices left at the end are ignored.
    const float slotValue = float(slot);
    const float* positions = source.positions;
    const float* texels = source.texels;
    const uint32_t* colors = source.colors;
    // Whether source vertices a and b are the same point (and, when asked, the same texel and colour):
    // compared before conversion, which maps equal inputs to equal vertices.
    const auto same = [&](int a, int b) {
        if (positions[2 * a] != positions[2 * b] || positions[2 * a + 1] != positions[2 * b + 1])
            return false;
        // Fills stop here, since their vertices share one texel and one colour.
        if (!compareTexture)
            return true;
        if (texels && (texels[2 * a] != texels[2 * b] || texels[2 * a + 1] != texels[2 * b + 1]))
            return false;
        return !colors || colors[a] == colors[b];
    };
    int i = 0;
    // This path must produce the same vertices as `Source::at`, so a change to that arithmetic
    // belongs in both. It has no transform step because the condition rules a transform out.
    if (texels && !colors && compareTexture && !m_transformed) {
        // The common case of cached textured geometry, read straight from its arrays.
        const float ox = source.offsetX, oy = source.offsetY, tx = source.texelX, ty = source.texelY;
        const float iw = source.invWidth, ih = source.invHeight;
        const uint32_t color = source.color;
        const auto vertex = [&](int k) {
            return Vertex{ox + positions[2 * k],
                          oy + positions[2 * k + 1],
                          (tx + texels[2 * k]) * iw,
                          (ty + texels[2 * k + 1]) * ih,
                          color,
                          slotValue};
        };
        while (i + 3 <= count) {
            Vertex* quad = reserveQuad();
            quad[0] = vertex(i);
            quad[1] = vertex(i + 1);
            quad[2] = vertex(i + 2);
            // For vertices 0 to 5, vertex 3 must equal 2 and 4 must equal 1; the quad is then 0,
            // 1, 2, 5. `rectanglePairs` skips the comparison, but six vertices must still remain.
            if (i + 6 <= count && (rectanglePairs || (same(i + 3, i + 2) && same(i + 4, i + 1)))) {
                quad[3] = vertex(i + 5);
                i += 6;
            } else {
                quad[3] = quad[2];
                i += 3;
            }
        }
        return;
    }
    while (i + 3 <= count) {
        Vertex* quad = reserveQuad();
        quad[0] = source.at(i, slotValue);
        quad[1] = source.at(i + 1, slotValue);
        quad[2] = source.at(i + 2, slotValue);
        // Two triangles of the rectangle pattern (TL, TR, BL), (BL, TR, BR) become one quad.
        if (i + 6 <= count && (rectanglePairs || (same(i + 3, i + 2) && same(i + 4, i + 1)))) {
            quad[3] = source.at(i + 5, slotValue);
            i += 6;
        } else {
            quad[3] = quad[2];
            i += 3;
        }
        // Runs once the fourth corner is set, so a repeated corner is moved along with its twin.
        if (m_transformed)
            for (int k = 0; k < 4; ++k)
                transform(quad[k]);
    }
}

void Batcher::convertStrip(const Source& source, int count, int slot)
{
    const float slotValue = float(slot);
    // Here `i` is the last vertex of a quad, and neighbouring quads share two vertices: six
    // vertices give the quads 0, 1, 2, 3 and 2, 3, 4, 5.
    int i = 3;
    for (; i < count; i += 2) {
        Vertex* quad = reserveQuad();
        for (int k = 0; k < 4; ++k)
            quad[k] = source.at(i - 3 + k, slotValue);
        if (m_transformed)
            for (int k = 0; k < 4; ++k)
                transform(quad[k]);
    }
    // An odd count leaves one triangle: with 5 vertices the loop ends at i = 5 and 2, 3, 4 remain.
    // With 4 it also ends at 5, but i - 1 equals the count and nothing is left.
    if (i - 1 < count) {
        Vertex* quad = reserveQuad();
        quad[0] = source.at(i - 3, slotValue);
        quad[1] = source.at(i - 2, slotValue);
        quad[2] = source.at(i - 1, slotValue);
        if (m_transformed)
            for (int k = 0; k < 3; ++k)
                transform(quad[k]);
        // Copied after the transform, so the repeated corner already carries it.
        quad[3] = quad[2];
    }
}

std::string Batcher::vertexShaderSource(int slots)
{
    std::string text = "attribute highp vec2 a_Vertex;\n"
                       "attribute highp vec2 a_TexCoord;\n"
                       "attribute lowp vec4 a_Color;\n"
                       "uniform highp mat3 u_ProjectionMatrix;\n"
                       "varying mediump vec2 v_TexCoord;\n"
                       "varying lowp vec4 v_Color;\n";
    // With a single slot the slot attribute is left out, matching the short fragment shader and
    // `drawPending`, which then does not enable attribute 3.
    if (slots >= 2)
        text += "attribute mediump float a_TexSlot;\n"
                "varying mediump float v_TexSlot;\n";
    text += "void main()\n"
            "{\n"
            "    gl_Position = vec4((u_ProjectionMatrix * vec3(a_Vertex, 1.0)).xy, 0.0, 1.0);\n"
            "    v_TexCoord = a_TexCoord;\n"
            "    v_Color = a_Color;\n";
    if (slots >= 2)
        text += "    v_TexSlot = a_TexSlot;\n";
    text += "}\n";
    return text;
}

std::string Batcher::fragmentShaderSource(int slots)
{
    std::string text = "varying mediump vec2 v_TexCoord;\n"
                       "varying lowp vec4 v_Color;\n";
    for (int slot = 0; slot < slots; ++slot)
        text += "uniform sampler2D u_Tex" + std::to_string(slot) + ";\n";
    if (slots < 2)
        return text + "void main()\n"
                      "{\n"
                      "    gl_FragColor = texture2D(u_Tex0, v_TexCoord) * v_Color;\n"
                      "}\n";
    text += "varying mediump float v_TexSlot;\n"
            "void main()\n"
            "{\n"
            "    lowp vec4 texel;\n"
            "    if (v_TexSlot < 0.5) texel = texture2D(u_Tex0, v_TexCoord);\n";
    // The slot arrives as an interpolated float, so it is compared with the midpoints between
    // whole numbers. With three slots, below 0.5 reads unit 0, below 1.5 unit 1, and the rest unit
    // 2; with two slots this loop adds nothing.
    for (int slot = 1; slot <= slots - 2; ++slot)
        text += "    else if (v_TexSlot < " + std::to_string(slot) + ".5) texel = texture2D(u_Tex" +
                std::to_string(slot) + ", v_TexCoord);\n";
    text += "    else texel = texture2D(u_Tex" + std::to_string(slots - 1) +
            ", v_TexCoord);\n"
            "    gl_FragColor = texel * v_Color;\n"
            "}\n";
    return text;
}

Batcher::Program& Batcher::getProgram(int slots)
{
    // One program is kept per slot count and built on first use; `slots` must lie between 1 and
    // `kMaxSlots`, as it picks the array entry.
    Program& entry = m_programs[size_t(slots - 1)];
    if (entry.program)
        return entry;
    auto program = std::make_shared<ShaderProgram>();
    program->addShaderFromSourceCode(Shader::Vertex, vertexShaderSource(slots));
    program->addShaderFromSourceCode(Shader::Fragment, fragmentShaderSource(slots));
    // Attribute locations take effect at linking, so they are bound before it. `drawPending`
    // relies on these numbers.
    program->bindAttributeLocation(0, "a_Vertex");
    program->bindAttributeLocation(1, "a_TexCoord");
    program->bindAttributeLocation(2, "a_Color");
    if (slots >= 2)
        program->bindAttributeLocation(3, "a_TexSlot");
    program->link();
    // Locations exist only once the program is linked.
    program->bindUniformLocation(0, "u_ProjectionMatrix");
    static const char* const kSamplers[kMaxSlots] = {"u_Tex0", "u_Tex1", "u_Tex2", "u_Tex3",
                                                     "u_Tex4", "u_Tex5", "u_Tex6", "u_Tex7"};
    for (int slot = 0; slot < slots; ++slot)
        program->bindUniformLocation(slot + 1, kSamplers[slot]);
    // A sampler uniform holds a texture unit number and belongs to its program, so setting it
    // once, with the program bound, is enough.
    if (program->bind())
        for (int slot = 0; slot < slots; ++slot)
            program->setUniformValue(slot + 1, slot);
    // Stored even if the bind failed, so that a broken program is not built again for each batch.
    // The resolution of -1 makes the first draw upload the projection.
    entry.program = program;
    entry.resolution = Size(-1, -1);
    return entry;
}

void Batcher::drawPending()
{
    if (m_vertexCount == 0)
        return;
    // Vertices that cannot be drawn are discarded, or they would join a later batch under slots
    // that no longer match.
    if (!m_initialized || m_usedSlots == 0) {
        m_vertexCount = 0;
        return;
    }
    Program& entry = getProgram(m_usedSlots);
    if (!entry.program->bind()) {
        // A program that does not link draws nothing rather than whatever program is current.
        m_vertexCount = 0;
        return;
    }
    const Size resolution = g_painter ? g_painter->getResolution() : Size();
    // Each program has its own projection uniform, so the resolution is remembered per program and
    // uploaded only when it differs.
    if (!(entry.resolution == resolution)) {
        entry.program->setUniformValue(0, PainterOGL::projectionFor(resolution));
        entry.resolution = resolution;
    }
    // Counting down leaves texture unit 0 active, so a later bind that selects no unit acts on
    // unit 0.
    for (int slot = m_usedSlots - 1; slot >= 0; --slot) {
        g_gl.glActiveTexture(GLenum(GL_TEXTURE0 + slot));
        g_gl.glBindTexture(GL_TEXTURE_2D, m_slots[size_t(slot)].texture->getId());
        g_graphics.addTextureBind();
    }

    const bool multi = m_usedSlots > 1;
    const auto* base = reinterpret_cast<const uint8_t*>(m_vertices.get());
    // With no array buffer bound, the attribute pointers are addresses in client memory, so
    // `m_vertices` is read directly; with one bound they would be taken as offsets into it.
    g_gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
    g_gl.glEnableVertexAttribArray(0);
    g_gl.glEnableVertexAttribArray(1);
    g_gl.glEnableVertexAttribArray(2);
    if (multi)
        g_gl.glEnableVertexAttribArray(3);
    g_gl.glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), base + offsetof(Vertex, x));
    g_gl.glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), base + offsetof(Vertex, u));
    g_gl.glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), base + offsetof(Vertex, color));
    if (multi)
        g_gl.glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, sizeof(Vertex), base + offsetof(Vertex, slot));

    g_gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexBuffer);
    // Four vertices take six indices: 40 vertices are 10 quads and 60 indices. The null pointer
    // means offset 0 in the bound index buffer.
    g_gl.glDrawElements(GL_TRIANGLES, GLsizei(m_vertexCount / 4 * 6), GL_UNSIGNED_SHORT, nullptr);
    g_gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    g_graphics.addDrawCall();
    g_graphics.addBatch();

    // Arrays 2 and 3 are switched off so that later draws do not read them from this batch's
    // memory; 0 and 1 stay enabled.
    g_gl.glDisableVertexAttribArray(2);
    if (multi)
        g_gl.glDisableVertexAttribArray(3);
    // Only the vertices are forgotten. The slots keep their textures, and callers that need them
    // empty call `releaseSlots` themselves.
    m_vertexCount = 0;
}

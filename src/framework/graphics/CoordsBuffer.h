#pragma once

#include "framework/graphics/HardwareBuffer.h"
#include "framework/resources/DataBuffer.h"
#include "framework/util/rect.h"

#include <cstdint>
#include <memory>

/// The geometry of one drawable: vertex positions, optional texture coordinates (in texels) and
/// optional colours (bytes R, G, B, A), as the flat arrays the painter hands to GL. With hardware
/// caching on, large arrays go into GL buffers once and are reused until the contents change.
class CoordsBuffer
{
public:
    /// Below this many vertex floats (48 vertices) the arrays stay in client memory.
    static constexpr size_t kHardwareCacheMinFloats = 96;

    CoordsBuffer();
    ~CoordsBuffer();
    CoordsBuffer(const CoordsBuffer&) = delete;
    CoordsBuffer& operator=(const CoordsBuffer&) = delete;

    /// Empties the arrays; their storage is kept for the next fill.
    void clear();
    /// Moves every vertex by `offset` pixels; the texture coordinates and colours stay.
    void translate(const Point& offset);

    void addTriangle(const Point& a, const Point& b, const Point& c);
    void addRect(const Rect& dest);
    void addRect(const Rect& dest, const Rect& src);
    void addRect(const Rect& dest, const Rect& src, uint32_t color);
    /// As `addRect` with float corners on both sides (right and bottom edges x2 + 1 and y2 + 1).
    void addRect(const TRect<float>& dest, const TRect<float>& src);
    void addRect(const TRect<float>& dest, const TRect<float>& src, uint32_t color);
    /// Four triangle-strip vertices: top-left, top-right, bottom-left, bottom-right.
    void addQuad(const Rect& dest, const Rect& src);
    /// As `addQuad` with float corners: the right and bottom edges are x2 + 1 and y2 + 1.
    void addQuad(const TRect<float>& dest, const Rect& src);
    /// As `addQuad` with the rows swapped: the source's top row lands at the bottom.
    void addUpsideDownQuad(const Rect& dest, const Rect& src);
    /// The outline of `innerLineWidth` inside the rectangle, as four non-overlapping bands.
    void addBoundingRect(const Rect& dest, int innerLineWidth);
    /// The source tiled over the destination; tiles at the right and bottom edges are cropped.
    void addRepeatedRects(const Rect& dest, const Rect& src);

    void enableHardwareCaching(HardwareBuffer::UsagePattern usage = HardwareBuffer::DynamicDraw);
    /// Uploads the arrays to GL buffers when caching applies and the buffers are stale.
    void updateCaches();

    int getVertexCount() const { return static_cast<int>(m_vertices.size() / 2); }
    /// Whether the triangles are whole rectangles only, six vertices each in the order of `addRect`,
    /// so that a rectangle's corners are its vertices 0, 1, 2 and 5.
    bool holdsRectanglePairs() const { return m_rectanglePairs && m_vertices.size() % 12 == 0; }
    int getTextureCoordCount() const { return static_cast<int>(m_textureCoords.size() / 2); }
    int getColorCount() const { return static_cast<int>(m_colors.size()); }
    const float* getVertexArray() const { return m_vertices.data(); }
    const float* getTextureCoordArray() const { return m_textureCoords.data(); }
    const uint32_t* getColorArray() const { return m_colors.data(); }
    HardwareBuffer* getHardwareVertexBuffer() const { return m_hardwareVertices.get(); }
    HardwareBuffer* getHardwareTextureCoordBuffer() const { return m_hardwareTextureCoords.get(); }
    HardwareBuffer* getHardwareColorBuffer() const { return m_hardwareColors.get(); }
    bool isHardwareCached() const { return m_hardwareCached; }
    bool isHardwareCaching() const { return m_hardwareCaching; }

private:
    /// Two triangles over the edges, vertices in the order (l, t), (r, t), (l, b), (l, b), (r, t), (r, b).
    void addTwoTriangles(float left, float top, float right, float bottom);
    void addTwoTexTriangles(float left, float top, float right, float bottom);
    /// Four strip vertices over the edges (rows swapped when upside down) with the source's texels.
    void addStripQuad(float left, float top, float right, float bottom, const Rect& src, bool upsideDown);
    void upload(std::unique_ptr<HardwareBuffer>& buffer, const void* data, size_t bytes);

    std::unique_ptr<HardwareBuffer> m_hardwareVertices;
    std::unique_ptr<HardwareBuffer> m_hardwareTextureCoords;
    std::unique_ptr<HardwareBuffer> m_hardwareColors;
    HardwareBuffer::UsagePattern m_usage = HardwareBuffer::DynamicDraw;
    DataBuffer<float> m_vertices;      ///< x, y per vertex
    DataBuffer<float> m_textureCoords; ///< u, v per vertex, in texels
    DataBuffer<uint32_t> m_colors;     ///< one per vertex
    bool m_hardwareCached = false;     ///< the GL buffers hold the current contents
    bool m_hardwareCaching = false;    ///< uploads to GL buffers are wanted
    bool m_rectanglePairs = true;      ///< nothing but `addTwoTriangles` rectangles since the last clear
};

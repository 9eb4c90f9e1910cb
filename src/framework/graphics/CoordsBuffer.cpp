/*
 * Collects geometry in flat vertex, texture coordinate and colour arrays and, when caching is on,
 * copies them to GL buffers. The public add methods turn rectangles into edges and append them
 * through the private helpers, then mark the GL copies stale. `updateCaches` uploads only while
 * they are stale, so it has to run after the last change and before the buffers are drawn from. A
 * second flag records whether the vertices still consist of whole two-triangle rectangles.
 */
#include "framework/graphics/CoordsBuffer.h"

#include "framework/graphics/Graphics.h"

#include <algorithm>

CoordsBuffer::CoordsBuffer() = default;
CoordsBuffer::~CoordsBuffer() = default;

void CoordsBuffer::clear()
{
    m_vertices.resize(0);
    m_textureCoords.resize(0);
    m_colors.resize(0);
    m_hardwareCached = false;
    // An empty buffer counts as rectangles only, so the flag lost to a triangle or strip comes
    // back with each new fill.
    m_rectanglePairs = true;
}

void CoordsBuffer::translate(const Point& offset)
{
    // A null move changes nothing, so GL buffers that are up to date stay valid and no upload
    // follows.
    if (offset.isNull())
        return;
    const float dx = float(offset.x), dy = float(offset.y);
    float* vertices = m_vertices.data();
    for (size_t i = 0; i + 1 < m_vertices.size(); i += 2) {
        vertices[i] += dx;
        vertices[i + 1] += dy;
    }
    m_hardwareCached = false;
}

// Vertices 3 and 4 repeat 2 and 1, the diagonal both triangles share. The stale mark is left to
// the callers.
void CoordsBuffer::addTwoTriangles(float left, float top, float right, float bottom)
{
    const float values[12] = {left, top, right, top, left, bottom, left, bottom, right, top, right, bottom};
    m_vertices.append(values, 12);
}

// Uses the same corner order as `addTwoTriangles`, so the n-th texture coordinate belongs to the
// n-th vertex.
void CoordsBuffer::addTwoTexTriangles(float left, float top, float right, float bottom)
{
    const float values[12] = {left, top, right, top, left, bottom, left, bottom, right, top, right, bottom};
    m_textureCoords.append(values, 12);
}

void CoordsBuffer::addTriangle(const Point& a, const Point& b, const Point& c)
{
    const float values[6] = {float(a.x), float(a.y), float(b.x), float(b.y), float(c.x), float(c.y)};
    m_vertices.append(values, 6);
    m_hardwareCached = false;
    // Two loose triangles also make 12 floats, so the size test in `holdsRectanglePairs` could not
    // tell them from a rectangle without this flag.
    m_rectanglePairs = false;
}

void CoordsBuffer::addRect(const Rect& dest)
{
    // `right()` and `bottom()` name the last pixel inside, while GL needs the edge behind it: left
    // 10 and right 41 cover 32 pixels, from 10 to 42.
    addTwoTriangles(float(dest.left()), float(dest.top()), float(dest.right() + 1), float(dest.bottom() + 1));
    m_hardwareCached = false;
}

void CoordsBuffer::addRect(const Rect& dest, const Rect& src)
{
    addTwoTriangles(float(dest.left()), float(dest.top()), float(dest.right() + 1), float(dest.bottom() + 1));
    addTwoTexTriangles(float(src.left()), float(src.top()), float(src.right() + 1), float(src.bottom() + 1));
    m_hardwareCached = false;
}

void CoordsBuffer::addRect(const Rect& dest, const Rect& src, uint32_t color)
{
    addRect(dest, src);
    // One colour for each of the six vertices just appended, which keeps the colour array in step
    // with the vertices.
    for (int i = 0; i < 6; ++i)
        m_colors.push_back(color);
}

void CoordsBuffer::addRect(const TRect<float>& dest, const TRect<float>& src)
{
    addTwoTriangles(dest.left(), dest.top(), dest.right() + 1.0f, dest.bottom() + 1.0f);
    addTwoTexTriangles(src.left(), src.top(), src.right() + 1.0f, src.bottom() + 1.0f);
    m_hardwareCached = false;
}

void CoordsBuffer::addRect(const TRect<float>& dest, const TRect<float>& src, uint32_t color)
{
    addRect(dest, src);
    for (int i = 0; i < 6; ++i)
        m_colors.push_back(color);
}

void CoordsBuffer::addStripQuad(float left, float top, float right, float bottom, const Rect& src, bool upsideDown)
{
    const float vertices[8] = {left, top, right, top, left, bottom, right, bottom};
    // Only the positions swap rows. The texture coordinates below keep their order, so the
    // source's top row is paired with the bottom edge.
    const float flipped[8] = {left, bottom, right, bottom, left, top, right, top};
    m_vertices.append(upsideDown ? flipped : vertices, 8);
    const float sl = float(src.left()), st = float(src.top()), sr = float(src.right() + 1),
                sb = float(src.bottom() + 1);
    const float texCoords[8] = {sl, st, sr, st, sl, sb, sr, sb};
    m_textureCoords.append(texCoords, 8);
    m_hardwareCached = false;
    // Three strip quads hold 24 floats, a multiple of 12, yet are not triangle pairs; the flag has
    // to say so.
    m_rectanglePairs = false;
}

void CoordsBuffer::addQuad(const Rect& dest, const Rect& src)
{
    addStripQuad(float(dest.left()), float(dest.top()), float(dest.right() + 1), float(dest.bottom() + 1), src, false);
}

void CoordsBuffer::addQuad(const TRect<float>& dest, const Rect& src)
{
    addStripQuad(dest.left(), dest.top(), dest.right() + 1.0f, dest.bottom() + 1.0f, src, false);
}

void CoordsBuffer::addUpsideDownQuad(const Rect& dest, const Rect& src)
{
    addStripQuad(float(dest.left()), float(dest.top()), float(dest.right() + 1), float(dest.bottom() + 1), src, true);
}

void CoordsBuffer::addBoundingRect(const Rect& dest, int innerLineWidth)
{
    // Each band stops where the next begins, so no corner is covered twice, which would show with
    // a translucent colour. For corners 0 and 9 with width 1, the top spans x 0 to 9, the right y
    // 0 to 9, the bottom x 1 to 10 and the left y 1 to 10.
    const int x1 = dest.left(), y1 = dest.top(), x2 = dest.right(), y2 = dest.bottom(), w = innerLineWidth;
    addTwoTriangles(float(x1), float(y1), float(x2 - w + 1), float(y1 + w));         // top
    addTwoTriangles(float(x2 - w + 1), float(y1), float(x2 + 1), float(y2 - w + 1)); // right
    addTwoTriangles(float(x1 + w), float(y2 - w + 1), float(x2 + 1), float(y2 + 1)); // bottom
    addTwoTriangles(float(x1), float(y1 + w), float(x1 + w), float(y2 + 1));         // left
    m_hardwareCached = false;
}

void CoordsBuffer::addRepeatedRects(const Rect& dest, const Rect& src)
{
    // The loops below advance by the source's size, so a width or height of zero would never
    // finish.
    if (!dest.isValid() || !src.isValid())
        return;
    const int width = dest.width(), height = dest.height();
    const int srcWidth = src.width(), srcHeight = src.height();
    for (int y = 0; y < height; y += srcHeight) {
        for (int x = 0; x < width; x += srcWidth) {
            const int right = dest.left() + std::min(width - 1, x + srcWidth - 1) + 1;
            const int bottom = dest.top() + std::min(height - 1, y + srcHeight - 1) + 1;
            addTwoTriangles(float(dest.left() + x), float(dest.top() + y), float(right), float(bottom));
            // A tile that crosses the edge takes only as many texels as pixels remain, so it is
            // cropped and not squeezed. With a destination 10 wide and a source 4 wide, tiles
            // start at 0, 4 and 8; the last has 2 pixels left and ends 2 texels from the source's
            // left.
            const int texRight = x + srcWidth - 1 > width - 1 ? src.left() + (width - 1 - x) + 1 : src.right() + 1;
            const int texBottom = y + srcHeight - 1 > height - 1 ? src.top() + (height - 1 - y) + 1 : src.bottom() + 1;
            addTwoTexTriangles(float(src.left()), float(src.top()), float(texRight), float(texBottom));
        }
    }
    m_hardwareCached = false;
}

void CoordsBuffer::enableHardwareCaching(HardwareBuffer::UsagePattern usage)
{
    m_usage = usage;
    m_hardwareCaching = true;
    // Forces an upload even for unchanged contents, so that the new usage pattern reaches the
    // buffers.
    m_hardwareCached = false;
}

void CoordsBuffer::upload(std::unique_ptr<HardwareBuffer>& buffer, const void* data, size_t bytes)
{
    // The GL buffer is made at the first upload, so geometry that stays below the size limit never
    // creates one.
    if (!buffer)
        buffer = std::make_unique<HardwareBuffer>(HardwareBuffer::VertexBuffer);
    buffer->bind();
    buffer->write(data, bytes, m_usage);
    g_graphics.addVboUpload();
}

void CoordsBuffer::updateCaches()
{
    // The size limit equals eight rectangles of 12 floats each. Smaller geometry is never marked
    // as cached.
    if (!m_hardwareCaching || m_hardwareCached || m_vertices.size() < kHardwareCacheMinFloats)
        return;
    upload(m_hardwareVertices, m_vertices.data(), m_vertices.size() * sizeof(float));
    if (m_textureCoords.size() > 1)
        upload(m_hardwareTextureCoords, m_textureCoords.data(), m_textureCoords.size() * sizeof(float));
    if (!m_colors.empty())
        upload(m_hardwareColors, m_colors.data(), m_colors.size() * sizeof(uint32_t));
    m_hardwareCached = true;
}

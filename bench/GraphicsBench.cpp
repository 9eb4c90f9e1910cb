/*
 * Measures what it costs the painter to submit 10,000 small textured rectangles, beside
 * hand-written GL doing the same job. There are two pairs: all rectangles in one call against one
 * upload and one draw, and a call per rectangle against an upload and a draw per rectangle. The
 * four benchmarks share one device, one texture and the layout from rectAt, and run one after
 * another, not in turn within an iteration. Each must call device() before other GL work, because
 * the first call creates the context that the painter and the Floor programs need.
 */
#include "framework/graphics/CoordsBuffer.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Painter.h"
#include "framework/graphics/Texture.h"
#include "framework/graphics/gl/GlFunctions.h"
#include "support/OffscreenGl.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

constexpr int kRects = 10000;
// The vertex shader in Floor has half of this width and height written in as 400 and 300, so a new
// size must be entered there too.
constexpr int kWidth = 800;
constexpr int kHeight = 600;

/// A started graphics device on an offscreen surface and a small texture, for the whole run.
struct Device
{
    Device() : gl(kWidth, kHeight)
    {
        g_graphics.resize({kWidth, kHeight});
        g_graphics.init();
        g_graphics.resize({kWidth, kHeight});
        texture = std::make_shared<Texture>(Size(8, 8));
        std::vector<uint8_t> pixels(8 * 8 * 4, 200);
        texture->bind();
        texture->setupPixels(0, {8, 8}, pixels.data(), 4);
    }

    // Comes before the texture, so that the context is there when the texture is made and outlives
    // the member's reference to it.
    OffscreenGl gl;
    std::shared_ptr<Texture> texture;
};

Device& device()
{
    static Device instance;
    return instance;
}

/// Small rectangles spread over the screen, so that submission, not filling, is what is measured.
Rect rectAt(int i)
{
    // The modulo leaves room for the 4 pixels, so no rectangle crosses the edge: left is at most
    // 795. Rectangle 100 lies at (1300 % 796, 700 % 596) = (504, 104).
    return Rect((i * 13) % (kWidth - 4), (i * 7) % (kHeight - 4), 4, 4);
}

/// The floor: a minimal hand-written GL program that takes the same triangle vertices and texture
/// coordinates in one buffer, one glBufferData and one glDrawArrays.
struct Floor
{
    Floor()
    {
        // Maps pixels to clip space with y turned over: x = 0 gives -1 and x = 800 gives 1, while
        // y = 0 gives 1 and y = 600 gives -1. Dividing by 8, the texture's size, turns texel
        // coordinates into 0 to 1.
        const char* vertex = "attribute vec2 a_Vertex; attribute vec2 a_TexCoord; varying vec2 v_TexCoord;"
                             "void main() { gl_Position = vec4(a_Vertex.x / 400.0 - 1.0, 1.0 - a_Vertex.y / 300.0,"
                             " 0.0, 1.0); v_TexCoord = a_TexCoord / 8.0; }";
        // u_Tex0 is not set anywhere here; a sampler starts at 0 after linking and so reads
        // texture unit 0.
        const char* fragment = "precision mediump float; varying vec2 v_TexCoord; uniform sampler2D u_Tex0;"
                               "void main() { gl_FragColor = texture2D(u_Tex0, v_TexCoord); }";
        const GLuint vs = g_gl.glCreateShader(GL_VERTEX_SHADER);
        g_gl.glShaderSource(vs, 1, &vertex, nullptr);
        g_gl.glCompileShader(vs);
        const GLuint fs = g_gl.glCreateShader(GL_FRAGMENT_SHADER);
        g_gl.glShaderSource(fs, 1, &fragment, nullptr);
        g_gl.glCompileShader(fs);
        program = g_gl.glCreateProgram();
        g_gl.glAttachShader(program, vs);
        g_gl.glAttachShader(program, fs);
        // Locations take effect only at the link, so both must be bound before it. The draws below
        // rely on 0 for positions and 1 for texture coordinates.
        g_gl.glBindAttribLocation(program, 0, "a_Vertex");
        g_gl.glBindAttribLocation(program, 1, "a_TexCoord");
        g_gl.glLinkProgram(program);
        g_gl.glGenBuffers(1, &buffer);
    }

    GLuint program = 0;
    GLuint buffer = 0;
    std::vector<float> data; ///< x, y, u, v per vertex
};

void BM_PainterDirectCoords(benchmark::State& state)
{
    Device& d = device();
    CoordsBuffer coords;
    for (auto _ : state) {
        // Refilling the buffer is part of the measured time, just as the floor rebuilds its
        // vertices in each iteration.
        coords.clear();
        for (int i = 0; i < kRects; ++i)
            coords.addRect(rectAt(i), Rect(0, 0, 8, 8));
        g_painter->drawTextureCoords(coords, d.texture);
        d.gl.finish();
    }
    state.SetItemsProcessed(state.iterations() * kRects);
}
BENCHMARK(BM_PainterDirectCoords)->Unit(benchmark::kMillisecond);

void BM_FloorOneBufferOneDraw(benchmark::State& state)
{
    Device& d = device();
    Floor floor;
    for (auto _ : state) {
        // clear() keeps the capacity, so after the first iteration the vector no longer has to
        // grow.
        floor.data.clear();
        for (int i = 0; i < kRects; ++i) {
            const Rect r = rectAt(i);
            // right() and bottom() are the last pixels inside, so 1 is added to reach the outer
            // edge: a rectangle with left 504 and width 4 has right() 507 and ends at 508.
            const float l = float(r.left()), t = float(r.top()), rr = float(r.right() + 1), b = float(r.bottom() + 1);
            // Two triangles that share the diagonal from top right to bottom left, six vertices of
            // x, y, u, v.
            const float quad[24] = {l, t, 0, 0, rr, t, 8, 0, l, b, 0, 8, l, b, 0, 8, rr, t, 8, 0, rr, b, 8, 8};
            floor.data.insert(floor.data.end(), quad, quad + 24);
        }
        g_gl.glUseProgram(floor.program);
        g_gl.glBindTexture(GL_TEXTURE_2D, d.texture->getId());
        g_gl.glBindBuffer(GL_ARRAY_BUFFER, floor.buffer);
        g_gl.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(floor.data.size() * sizeof(float)), floor.data.data(),
                          GL_STREAM_DRAW);
        // A vertex is four floats, 16 bytes, with u and v starting at byte 8. The call records the
        // buffer bound at that moment, so the bind has to come first.
        g_gl.glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, nullptr);
        g_gl.glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<const void*>(8));
        g_gl.glDrawArrays(GL_TRIANGLES, 0, kRects * 6);
        g_gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
        d.gl.finish();
    }
    g_gl.glUseProgram(0);
    state.SetItemsProcessed(state.iterations() * kRects);
}
BENCHMARK(BM_FloorOneBufferOneDraw)->Unit(benchmark::kMillisecond);

/// One painter call per rectangle: every call a direct draw of its own.
void BM_PainterDirectRects(benchmark::State& state)
{
    Device& d = device();
    for (auto _ : state) {
        for (int i = 0; i < kRects; ++i)
            g_painter->drawTexturedRect(rectAt(i), d.texture, Rect(0, 0, 8, 8));
        d.gl.finish();
    }
    state.SetItemsProcessed(state.iterations() * kRects);
}
BENCHMARK(BM_PainterDirectRects)->Unit(benchmark::kMillisecond);

/// Its floor: per rectangle, one glBufferData and one glDrawArrays of the same four strip vertices.
void BM_FloorBufferAndDrawPerRect(benchmark::State& state)
{
    Device& d = device();
    Floor floor;
    g_gl.glUseProgram(floor.program);
    for (auto _ : state) {
        g_gl.glBindTexture(GL_TEXTURE_2D, d.texture->getId());
        g_gl.glBindBuffer(GL_ARRAY_BUFFER, floor.buffer);
        for (int i = 0; i < kRects; ++i) {
            const Rect r = rectAt(i);
            const float l = float(r.left()), t = float(r.top()), rr = float(r.right() + 1), b = float(r.bottom() + 1);
            // As a strip, four vertices make both triangles, and the order top left, top right,
            // bottom left, bottom right matters. That is 64 bytes to upload per rectangle in place
            // of 96.
            const float quad[16] = {l, t, 0, 0, rr, t, 8, 0, l, b, 0, 8, rr, b, 8, 8};
            g_gl.glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STREAM_DRAW);
            g_gl.glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, nullptr);
            g_gl.glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<const void*>(8));
            g_gl.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        }
        g_gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
        d.gl.finish();
    }
    g_gl.glUseProgram(0);
    state.SetItemsProcessed(state.iterations() * kRects);
}
BENCHMARK(BM_FloorBufferAndDrawPerRect)->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();

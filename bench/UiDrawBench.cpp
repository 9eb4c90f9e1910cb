// A frame of a 1,000-widget window (each with a background, a nine-slice picture and a text) drawn by
// the UI manager, against pushing the very quads that frame queued straight into the
// batcher. Project and floor run in turn within each iteration (PairedTiming.h); the batcher's draw
// call is stubbed, so that only the CPU work counts, and counts the draw calls of a frame.

#include "PairedTiming.h"

#include "framework/graphics/Batcher.h"
#include "framework/graphics/FontManager.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Texture.h"
#include "framework/graphics/gl/GlFunctions.h"
#include "framework/platform/Platform.h"
#include "framework/resources/ResourceManager.h"
#include "framework/ui/UIManager.h"
#include "framework/ui/UIWidget.h"

#include "support/Files.h"
#include "support/FontWriter.h"
#include "support/OffscreenGl.h"
#include "support/PngWriter.h"
#include "support/TempDir.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kColumns = 25;
constexpr int kRows = 40; ///< 1,000 widgets of 30 x 14 pixels

/// A quad as the batcher took it: the destination, the texels of its page and the packed colour.
struct Quad
{
    RectF dest;
    Rect src;
    TexturePtr page;
    uint32_t color;
};

std::vector<Quad>* s_recorded = nullptr;
int s_drawCalls = 0;

/// Stands in for the batcher's draw call: counts it and, while recording, keeps what it would draw.
void countDraw(GLenum, GLsizei, GLenum, const void*)
{
    ++s_drawCalls;
    if (!s_recorded)
        return;
    const Batcher::Vertex* v = g_batcher.getVertices();
    for (int i = 0; i + 3 < g_batcher.getVertexCount(); i += 4) {
        const Batcher::Vertex& a = v[i];
        const Batcher::Vertex& d = v[i + 3];
        const TexturePtr& page = g_batcher.getSlotTexture(int(a.slot));
        const float w = float(page->getWidth()), h = float(page->getHeight());
        const Point s1(int(std::lround(a.u * w)), int(std::lround(a.v * h)));
        const Point s2(int(std::lround(d.u * w)) - 1, int(std::lround(d.v * h)) - 1);
        s_recorded->push_back({RectF(a.x, a.y, d.x - a.x, d.y - a.y), Rect(s1, s2), page, a.color});
    }
}

/// The device, a frame picture and a font in the UI atlas, and the window.
struct Scene
{
    Scene() : gl(1024, 768)
    {
        g_graphics.resize({1024, 768});
        g_graphics.init();
        g_resources.init(g_platform.getProgramFile(), "velmora");
        g_resources.setWriteDir(temp.path().string());
        writeFile(temp.path() / "frame.png", PngWriter::rgbaFile(16, 16, [](int, int) {
                      return std::array<uint8_t, 4>{90, 90, 120, 255};
                  }));
        const std::vector<uint8_t> sheet = FontWriter::glyphSheetPng();
        writeFile(temp.path() / "sheet.png", std::string(sheet.begin(), sheet.end()));
        writeFile(temp.path() / "test.qvfont", FontWriter::description("test", "sheet"));
        g_fonts.importFont("/test");
        g_fonts.setDefaultFont("test");

        g_ui.init();
        g_ui.resize({1024, 768});
        const UIWidgetPtr window = std::make_shared<UIWidget>();
        g_ui.getRootWidget()->addChild(window);
        window->setRect(Rect(0, 0, 1024, 768));
        window->setBackgroundColor(Color(30, 30, 30));
        for (int i = 0; i < kColumns * kRows; ++i) {
            const UIWidgetPtr cell = std::make_shared<UIWidget>();
            window->addChild(cell);
            cell->setRect(Rect(4 + (i % kColumns) * 40, 4 + (i / kColumns) * 19, 38, 17));
            cell->setBackgroundColor(Color(60, 60, 60 + i % 100));
            cell->setImageSource("/frame");
            cell->setImageBorder(4);
            cell->setText(std::to_string(i));
        }
        g_gl.glDrawElements = &countDraw;
        // The first frame builds the cached geometry.
        frame();
    }

    /// Torn down while the context still lives: the window's pictures and the fonts hold GL names.
    ~Scene()
    {
        g_ui.terminate();
        g_graphics.terminate();
        g_resources.terminate();
    }

    static void frame() { g_ui.render(Fw::ForegroundPane); }

    OffscreenGl gl;
    TempDir temp;
};

Scene& scene()
{
    static Scene instance;
    return instance;
}

std::vector<Quad> recordFrame()
{
    std::vector<Quad> quads;
    s_recorded = &quads;
    Scene::frame();
    s_recorded = nullptr;
    return quads;
}

void pushQuads(const std::vector<Quad>& quads)
{
    g_batcher.enable();
    for (const Quad& q : quads)
        g_batcher.addTexturedRect(q.dest, q.src, q.page, q.color);
    g_batcher.disable();
}

void BM_UiFrame(benchmark::State& state)
{
    scene();
    for (auto _ : state)
        Scene::frame();
    state.SetItemsProcessed(state.iterations() * kColumns * kRows);
}
BENCHMARK(BM_UiFrame)->Unit(benchmark::kMicrosecond);

void BM_FloorSameQuads(benchmark::State& state)
{
    scene();
    const std::vector<Quad> quads = recordFrame();
    for (auto _ : state)
        pushQuads(quads);
    state.counters["quads"] = double(quads.size());
}
BENCHMARK(BM_FloorSameQuads)->Unit(benchmark::kMicrosecond);

void BM_PairedUiFrame(benchmark::State& state)
{
    scene();
    const std::vector<Quad> quads = recordFrame();
    s_drawCalls = 0;
    Scene::frame();
    const int drawCalls = s_drawCalls;
    double project = 0, floor = 0;
    for (auto _ : state) {
        project += timed([] { Scene::frame(); });
        floor += timed([&] { pushQuads(quads); });
    }
    const double iterations = double(state.iterations());
    state.counters["frame_us"] = project / 1000.0 / iterations;
    state.counters["floor_us"] = floor / 1000.0 / iterations;
    state.counters["ratio"] = project / floor;
    state.counters["quads"] = double(quads.size());
    state.counters["draw_calls"] = drawCalls;
}
BENCHMARK(BM_PairedUiFrame)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

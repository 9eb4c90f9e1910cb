// A window of 1,001 widgets made from a `.qvui` file against parsing that file alone, and its relayout
// after a root resize against the same tree placed by anchors alone. Both pairs are timed in turn
// within each iteration (PairedTiming.h).

#include "PairedTiming.h"

#include "framework/core/EventDispatcher.h"
#include "framework/lua/LuaBinder.h"
#include "framework/lua/LuaInterface.h"
#include "framework/markup/QvMLDocument.h"
#include "framework/platform/Platform.h"
#include "framework/resources/ResourceManager.h"
#include "framework/ui/UIManager.h"
#include "framework/ui/UIWidget.h"

#include "support/TempDir.h"

#include <benchmark/benchmark.h>
#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr int kRows = 50;
constexpr int kCellsPerRow = 19; ///< 1 window + 50 rows + 950 cells
const Rect kSmall(0, 0, 1600, 900);
const Rect kLarge(0, 0, 1920, 1080);

const char* const kStyles = "$var-gap: 2\n"
                            "Window < UIWidget\n"
                            "  background-color: #202020e0\n"
                            "  border: 1 #808080\n"
                            "  padding: 4\n"
                            "  anchors.fill: parent\n"
                            "  layout:\n"
                            "    type: verticalBox\n"
                            "    spacing: $var-gap\n"
                            "Row < UIWidget\n"
                            "  height: 16\n"
                            "  layout:\n"
                            "    type: horizontalBox\n"
                            "    spacing: $var-gap\n"
                            "Cell < UIWidget\n"
                            "  size: 14 14\n"
                            "  fixed-size: true\n"
                            "  color: #c0c0c0\n"
                            "  background-color: #404040\n"
                            "  border-width: 1\n"
                            "  text-align: center\n"
                            "  opacity: 0.9\n"
                            "  $hover:\n"
                            "    background-color: #606060\n"
                            "  $checked:\n"
                            "    color: white\n";

std::string windowText()
{
    std::string text = "Window\n  id: window\n";
    for (int row = 0; row < kRows; ++row) {
        text += "  Row\n    id: row" + std::to_string(row) + "\n";
        for (int cell = 0; cell < kCellsPerRow; ++cell)
            text += "    Cell\n      id: c" + std::to_string(cell) + "\n      text: " + std::to_string(cell) + "\n";
    }
    return text;
}

/// A resource manager over a temporary folder holding the files, a Lua state in which UIWidget.create
/// makes widgets, and the UI manager with the styles imported once.
class Fixture
{
public:
    Fixture()
    {
        std::ofstream(m_temp.path() / "styles.qvui") << kStyles;
        std::ofstream(m_temp.path() / "window.qvui") << windowText();
        g_resources.init(g_platform.getProgramFile(), "velmora");
        g_resources.setWriteDir(m_temp.path().string());
        g_lua.init();
        g_lua.registerClass<UIWidget>();
        g_lua.bindClassStaticFunction<UIWidget>("create", [] { return std::make_shared<UIWidget>(); });
        g_ui.init();
        g_ui.getRootWidget()->setRect(kSmall);
        if (!g_ui.importStyle("/styles.qvui"))
            std::abort();
    }
    ~Fixture()
    {
        g_ui.terminate();
        settle();
        g_lua.closeLuaState();
        g_resources.terminate();
    }
    static void settle()
    {
        for (int i = 0; i < 6; ++i)
            g_dispatcher.poll();
    }

private:
    TempDir m_temp;
};

/// The window's tree again, placed by anchors only: rows under each other, cells side by side.
UIWidgetPtr buildAnchoredWindow(const UIWidgetPtr& root)
{
    const auto window = std::make_shared<UIWidget>();
    root->addChild(window);
    window->setPadding(4);
    window->fill("parent");
    for (int row = 0; row < kRows; ++row) {
        const auto line = std::make_shared<UIWidget>();
        window->addChild(line);
        line->setHeight(16);
        line->setMarginTop(row == 0 ? 0 : 3); // a box starts one pixel past the previous edge
        line->addAnchor(Fw::AnchorLeft, "parent", Fw::AnchorLeft);
        line->addAnchor(Fw::AnchorRight, "parent", Fw::AnchorRight);
        line->addAnchor(Fw::AnchorTop, row == 0 ? "parent" : "prev", row == 0 ? Fw::AnchorTop : Fw::AnchorBottom);
        for (int cell = 0; cell < kCellsPerRow; ++cell) {
            const auto box = std::make_shared<UIWidget>();
            line->addChild(box);
            box->resize(14, 14);
            box->setMarginLeft(cell == 0 ? 0 : 3);
            box->addAnchor(Fw::AnchorLeft, cell == 0 ? "parent" : "prev", cell == 0 ? Fw::AnchorLeft : Fw::AnchorRight);
            box->addAnchor(Fw::AnchorVerticalCenter, "parent", Fw::AnchorVerticalCenter);
        }
    }
    return window;
}

/// Loading the window (reading, parsing and making every widget) against reading and parsing alone.
void BM_PairedLoadWindow(benchmark::State& state)
{
    Fixture fixture;
    const UIWidgetPtr root = g_ui.getRootWidget();
    double load = 0, parse = 0;
    size_t widgets = 0;
    for (auto _ : state) {
        UIWidgetPtr window;
        load += timed([&] { window = g_ui.loadUI("/window.qvui", root); });
        if (!window)
            std::abort();
        widgets = window->recursiveGetChildren().size() + 1;
        parse += timed([&] {
            auto document = QvMLDocument::parse("/window.qvui");
            benchmark::DoNotOptimize(document.get());
        });
        window->destroy();
        window = nullptr;
        Fixture::settle();
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["widgets"] = double(widgets);
    state.counters["load_ms"] = load / runs / 1e6;
    state.counters["parse_ms"] = parse / runs / 1e6;
    state.counters["to_parse"] = load / parse;
}
BENCHMARK(BM_PairedLoadWindow)->Unit(benchmark::kMillisecond);

/// A resize of the window's parent, standing for the root, and the dispatcher until the layouts
/// settle: the window from the file (box layouts) against the anchored copy. Each sits in a parent of
/// its own, so that one's resize leaves the other alone.
void BM_PairedRelayoutWindow(benchmark::State& state)
{
    Fixture fixture;
    const auto holder = [](const UIWidgetPtr& root) {
        const auto widget = std::make_shared<UIWidget>();
        root->addChild(widget);
        widget->setRect(kSmall);
        return widget;
    };
    const UIWidgetPtr root = g_ui.getRootWidget();
    const UIWidgetPtr styledParent = holder(root);
    const UIWidgetPtr anchoredParent = holder(root);
    const UIWidgetPtr styled = g_ui.loadUI("/window.qvui", styledParent);
    const UIWidgetPtr anchored = buildAnchoredWindow(anchoredParent);
    if (!styled)
        std::abort();
    Fixture::settle();

    double boxes = 0, anchors = 0;
    bool large = false;
    for (auto _ : state) {
        large = !large;
        const Rect rect = large ? kLarge : kSmall;
        boxes += timed([&] {
            styledParent->setRect(rect);
            Fixture::settle();
        });
        anchors += timed([&] {
            anchoredParent->setRect(rect);
            Fixture::settle();
        });
    }
    // Both trees end up alike: the last cell of the last row in the same place.
    const UIWidgetPtr lastStyled = styled->getLastChild()->getLastChild();
    const UIWidgetPtr lastAnchored = anchored->getLastChild()->getLastChild();
    if (lastStyled->getRect() != lastAnchored->getRect())
        state.SkipWithError("the two trees are placed differently");
    const double runs = static_cast<double>(state.iterations());
    state.counters["styled_us"] = boxes / runs / 1e3;
    state.counters["anchored_us"] = anchors / runs / 1e3;
    state.counters["to_anchored"] = boxes / anchors;
}
BENCHMARK(BM_PairedRelayoutWindow)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

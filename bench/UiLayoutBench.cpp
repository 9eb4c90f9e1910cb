#include "framework/core/Clock.h"
#include "framework/core/EventDispatcher.h"
#include "framework/lua/LuaInterface.h"
#include "framework/ui/UIManager.h"
#include "framework/ui/UIWidget.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

/// Children per widget at each of the five levels below the root: 5 + 20 + 80 + 320 + 1600 = 2025.
constexpr int kFanOut[] = {5, 4, 4, 4, 5};
constexpr int kLevels = 5;
constexpr int kRowHeight = 2;
const Rect kSmall(0, 0, 1600, 900);
const Rect kLarge(0, 0, 1920, 1080);

// The tree: every child spans its parent's width, stacked under its previous sibling, a fixed
// number of rows high. A root resize changes every width in the tree.

int rowsAt(int level)
{
    int rows = 1;
    for (int below = level + 1; below < kLevels; ++below)
        rows *= kFanOut[below];
    return rows;
}

void buildWidgets(const UIWidgetPtr& parent, int level)
{
    if (level == kLevels)
        return;
    for (int i = 0; i < kFanOut[level]; ++i) {
        const auto child = std::make_shared<UIWidget>();
        parent->addChild(child);
        child->setHeight(rowsAt(level) * kRowHeight);
        child->addAnchor(Fw::AnchorLeft, "parent", Fw::AnchorLeft);
        child->addAnchor(Fw::AnchorRight, "parent", Fw::AnchorRight);
        child->addAnchor(Fw::AnchorTop, i == 0 ? "parent" : "prev", i == 0 ? Fw::AnchorTop : Fw::AnchorBottom);
        buildWidgets(child, level + 1);
    }
}

/// The same tree as plain rectangles, placed by one recursive walk: the floor.
struct PlainNode
{
    Rect rect;
    std::vector<PlainNode> children;
};

void buildPlain(PlainNode& parent, int level)
{
    if (level == kLevels)
        return;
    parent.children.resize(size_t(kFanOut[level]));
    for (PlainNode& child : parent.children) {
        child.rect = Rect(0, 0, 1, rowsAt(level) * kRowHeight);
        buildPlain(child, level + 1);
    }
}

void placePlain(PlainNode& parent)
{
    int top = parent.rect.top();
    for (PlainNode& child : parent.children) {
        child.rect = Rect(Point(parent.rect.left(), top), Point(parent.rect.right(), top + child.rect.height() - 1));
        top = child.rect.bottom() + 1;
        placePlain(child);
    }
}

const PlainNode* hitPlain(const PlainNode& parent, const Point& point)
{
    for (auto it = parent.children.rbegin(); it != parent.children.rend(); ++it)
        if (it->rect.contains(point)) {
            const PlainNode* deeper = hitPlain(*it, point);
            return deeper ? deeper : &*it;
        }
    return nullptr;
}

/// A UI manager with the anchored tree under its root, and a Lua state, as in the client.
class WidgetTree
{
public:
    WidgetTree()
    {
        g_lua.init();
        // Events look their handlers up through the class, as on a client's widgets.
        g_lua.registerClass<UIWidget>();
        g_ui.init();
        g_ui.getRootWidget()->setRect(kSmall);
        buildWidgets(g_ui.getRootWidget(), 0);
        settle();
    }
    ~WidgetTree()
    {
        g_ui.terminate();
        settle();
        g_lua.closeLuaState();
    }
    static void settle()
    {
        for (int i = 0; i < 4; ++i)
            g_dispatcher.poll();
    }
};

std::vector<Point> probePoints()
{
    std::vector<Point> points;
    for (int i = 0; i < 64; ++i)
        points.emplace_back((i * 97) % kSmall.width(), (i * 53) % kSmall.height());
    return points;
}

void BM_PlainRelayout(benchmark::State& state)
{
    PlainNode root;
    root.rect = kSmall;
    buildPlain(root, 0);
    bool large = false;
    for (auto _ : state) {
        large = !large;
        root.rect = large ? kLarge : kSmall;
        placePlain(root);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainRelayout)->Unit(benchmark::kMicrosecond);

/// A root resize, then the dispatcher until every deferred layout update and geometry event ran.
void BM_AnchoredRelayout(benchmark::State& state)
{
    WidgetTree tree;
    const UIWidgetPtr root = g_ui.getRootWidget();
    bool large = false;
    for (auto _ : state) {
        large = !large;
        root->setRect(large ? kLarge : kSmall);
        WidgetTree::settle();
    }
    state.counters["widgets"] = double(root->recursiveGetChildren().size());
}
BENCHMARK(BM_AnchoredRelayout)->Unit(benchmark::kMicrosecond);

void BM_PlainHitTest(benchmark::State& state)
{
    PlainNode root;
    root.rect = kSmall;
    buildPlain(root, 0);
    placePlain(root);
    const std::vector<Point> points = probePoints();
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(hitPlain(root, points[next]));
        next = (next + 1) % points.size();
    }
}
BENCHMARK(BM_PlainHitTest)->Unit(benchmark::kNanosecond);

void BM_WidgetHitTest(benchmark::State& state)
{
    WidgetTree tree;
    const UIWidgetPtr root = g_ui.getRootWidget();
    const std::vector<Point> points = probePoints();
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(root->recursiveGetChildByPos(points[next], false));
        next = (next + 1) % points.size();
    }
}
BENCHMARK(BM_WidgetHitTest)->Unit(benchmark::kNanosecond);

} // namespace

BENCHMARK_MAIN();

// QvML reading speed: a 1 MB generated style file against splitting the same text into lines, and
// configurations of 1,000 and 10,000 unique keys (the time must grow linearly with the keys).
#include "framework/markup/QvMLDocument.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <string>
#include <vector>

namespace {

/// Widget styles like the client's own: nested nodes, states, lists, blocks and comments.
std::string makeStyleText(size_t targetBytes)
{
    std::string text;
    for (int i = 0; text.size() < targetBytes; ++i) {
        const std::string n = std::to_string(i);
        text += "// style " + n + "\n";
        text += "Widget" + n + " < UIWidget\n";
        text += "  id: widget" + n + "\n";
        text += "  size: " + std::to_string(i % 300) + " 24\n";
        text += "  color: #ffffff\n";
        text += "  image-source: /images/ui/button_" + n + "\n";
        text += "  text-offset: 0 2\n";
        text += "  anchors.top: parent.top\n";
        text += "  margins: [4, 4, 2, 2]\n";
        text += "  $hover:\n";
        text += "    color: #ff0000\n";
        text += "    image-clip: 0 24 100 24\n";
        text += "  $disabled:\n";
        text += "    opacity: 0.5\n";
        text += "  @onClick: |\n";
        text += "    modules.game_interface.select(" + n + ")\n";
        text += "    return true\n";
        text += "\n";
    }
    return text;
}

std::string makeConfigText(int keys)
{
    std::string text;
    for (int i = 0; i < keys; ++i)
        text += "setting" + std::to_string(i) + ": value " + std::to_string(i * 7) + "\n";
    return text;
}

const std::string& styleText()
{
    static const std::string text = makeStyleText(1 << 20);
    return text;
}

void BM_SplitStyleLines(benchmark::State& state)
{
    const std::string& text = styleText();
    for (auto _ : state) {
        std::vector<std::string> lines;
        const char* position = text.data();
        const char* end = text.data() + text.size();
        while (position < end) {
            const auto* newline = static_cast<const char*>(std::memchr(position, '\n', size_t(end - position)));
            const char* lineEnd = newline ? newline : end;
            lines.emplace_back(position, lineEnd);
            position = lineEnd + 1;
        }
        benchmark::DoNotOptimize(lines.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_SplitStyleLines)->Unit(benchmark::kMillisecond);

void BM_ParseStyle(benchmark::State& state)
{
    const std::string& text = styleText();
    for (auto _ : state) {
        auto document = QvMLDocument::parseText(text, "/styles/generated.qvui");
        benchmark::DoNotOptimize(document.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ParseStyle)->Unit(benchmark::kMillisecond);

void BM_ParseConfig(benchmark::State& state)
{
    const std::string text = makeConfigText(int(state.range(0)));
    for (auto _ : state) {
        auto document = QvMLDocument::parseText(text, "/config.qvml");
        benchmark::DoNotOptimize(document.get());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ParseConfig)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_EmitConfig(benchmark::State& state)
{
    const auto document = QvMLDocument::parseText(makeConfigText(int(state.range(0))), "/config.qvml");
    for (auto _ : state) {
        std::string text = document->emit();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_EmitConfig)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

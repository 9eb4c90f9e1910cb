// QvML reading speed: a 1 MB generated style file against splitting the same text into line views,
// and configurations of 1,000 and 10,000 keys parsed, cloned, emitted and set and read through
// Config (each time must grow linearly with the keys).
#include "framework/config/Config.h"
#include "framework/markup/QvMLDocument.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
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

/// The floor of parsing: finding the lines, each a view of the text. The list keeps its capacity
/// between runs, so the floor measures the split and not the page faults of a growing vector.
void BM_SplitStyleLines(benchmark::State& state)
{
    const std::string& text = styleText();
    std::vector<std::string_view> lines;
    for (auto _ : state) {
        lines.clear();
        const char* position = text.data();
        const char* end = text.data() + text.size();
        while (position < end) {
            const auto* newline = static_cast<const char*>(std::memchr(position, '\n', size_t(end - position)));
            const char* lineEnd = newline ? newline : end;
            lines.emplace_back(position, size_t(lineEnd - position));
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

/// Distinct keys, then as many lines that set one key again and again.
void BM_ParseConfigRepeatedKey(benchmark::State& state)
{
    std::string text = makeConfigText(int(state.range(0)));
    for (int i = 0; i < state.range(0); ++i)
        text += "setting0: again " + std::to_string(i) + "\n";
    for (auto _ : state) {
        auto document = QvMLDocument::parseText(text, "/config.qvml");
        benchmark::DoNotOptimize(document.get());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0) * 2);
}
BENCHMARK(BM_ParseConfigRepeatedKey)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_CloneConfig(benchmark::State& state)
{
    const auto document = QvMLDocument::parseText(makeConfigText(int(state.range(0))), "/config.qvml");
    for (auto _ : state) {
        auto clone = document->clone();
        benchmark::DoNotOptimize(clone.get());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_CloneConfig)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

/// Settings as the client uses them: every key set, set again, read, and a tenth removed.
void BM_ConfigSetRead(benchmark::State& state)
{
    const int keys = int(state.range(0));
    std::vector<std::string> names;
    for (int i = 0; i < keys; ++i)
        names.push_back("setting" + std::to_string(i));
    for (auto _ : state) {
        Config config;
        for (const std::string& name : names)
            config.setValue(name, "1");
        for (const std::string& name : names)
            config.setValue(name, "2");
        size_t total = 0;
        for (const std::string& name : names)
            total += config.getValue(name).size();
        for (int i = 0; i < keys; i += 10)
            config.remove(names[size_t(i)]);
        if (total != size_t(keys) || config.exists(names[0]) || !config.exists(names[1]))
            state.SkipWithError("wrong settings");
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * keys);
}
BENCHMARK(BM_ConfigSetRead)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

/// The floor of the settings pattern: the same operations on a hash map of strings, to tell the
/// growth that the memory hierarchy causes from the growth of the algorithm.
void BM_MapSetRead(benchmark::State& state)
{
    const int keys = int(state.range(0));
    std::vector<std::string> names;
    for (int i = 0; i < keys; ++i)
        names.push_back("setting" + std::to_string(i));
    for (auto _ : state) {
        std::unordered_map<std::string, std::string> config;
        for (const std::string& name : names)
            config[name] = "1";
        for (const std::string& name : names)
            config[name] = "2";
        size_t total = 0;
        for (const std::string& name : names) {
            const auto it = config.find(name);
            total += it == config.end() ? 0 : std::string(it->second).size();
        }
        for (int i = 0; i < keys; i += 10)
            config.erase(names[size_t(i)]);
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * keys);
}
BENCHMARK(BM_MapSetRead)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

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

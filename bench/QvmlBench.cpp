// QvML reading speed: a 1 MB generated style file against splitting the same text into line views,
// and configurations of 1,000 and 10,000 keys parsed, cloned, emitted and set and read through
// Config (each time must grow linearly with the keys).
#include "PairedTiming.h"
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
void splitLines(const std::string& text, std::vector<std::string_view>& lines)
{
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

void BM_SplitStyleLines(benchmark::State& state)
{
    const std::string& text = styleText();
    std::vector<std::string_view> lines;
    for (auto _ : state)
        splitLines(text, lines);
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

/// Parse (and free) and the split floor in turn within each iteration, for their ratio.
void BM_PairedParseStyle(benchmark::State& state)
{
    const std::string& text = styleText();
    std::vector<std::string_view> lines;
    double parse = 0, split = 0;
    for (auto _ : state) {
        parse += timed([&] {
            auto document = QvMLDocument::parseText(text, "/styles/generated.qvui");
            benchmark::DoNotOptimize(document.get());
        });
        split += timed([&] { splitLines(text, lines); });
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["parse_ms"] = parse / runs / 1e6;
    state.counters["split_ms"] = split / runs / 1e6;
    state.counters["to_split"] = parse / split;
}
BENCHMARK(BM_PairedParseStyle)->Unit(benchmark::kMillisecond);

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

std::vector<std::string> settingNames(int keys)
{
    std::vector<std::string> names;
    for (int i = 0; i < keys; ++i)
        names.push_back("setting" + std::to_string(i));
    return names;
}

/// Settings as the client uses them: every key set, set again, read, and a tenth removed.
size_t configSetRead(const std::vector<std::string>& names)
{
    Config config;
    for (const std::string& name : names)
        config.setValue(name, "1");
    for (const std::string& name : names)
        config.setValue(name, "2");
    size_t total = 0;
    for (const std::string& name : names)
        total += config.getValue(name).size();
    for (size_t i = 0; i < names.size(); i += 10)
        config.remove(names[i]);
    if (total != names.size() || config.exists(names[0]) || !config.exists(names[1]))
        return 0;
    return total;
}

/// The floor of the settings pattern: the same operations on a hash map of strings, to tell the
/// growth that the memory hierarchy causes from the growth of the algorithm.
size_t mapSetRead(const std::vector<std::string>& names)
{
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
    for (size_t i = 0; i < names.size(); i += 10)
        config.erase(names[i]);
    return total;
}

void BM_ConfigSetRead(benchmark::State& state)
{
    const std::vector<std::string> names = settingNames(int(state.range(0)));
    for (auto _ : state) {
        const size_t total = configSetRead(names);
        if (total == 0)
            state.SkipWithError("wrong settings");
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ConfigSetRead)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_MapSetRead(benchmark::State& state)
{
    const std::vector<std::string> names = settingNames(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(mapSetRead(names));
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_MapSetRead)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

/// How the time grows from 1,000 to 10,000 keys, for Config and for the hash map, all four timed in
/// turn within each iteration so that the machine's load falls alike on both growths.
void BM_PairedConfigGrowth(benchmark::State& state)
{
    const std::vector<std::string> small = settingNames(1000);
    const std::vector<std::string> large = settingNames(10000);
    double configSmall = 0, configLarge = 0, mapSmall = 0, mapLarge = 0;
    size_t total = 0;
    for (auto _ : state) {
        configSmall += timed([&] { total += configSetRead(small); });
        configLarge += timed([&] { total += configSetRead(large); });
        mapSmall += timed([&] { total += mapSetRead(small); });
        mapLarge += timed([&] { total += mapSetRead(large); });
    }
    benchmark::DoNotOptimize(total);
    const double runs = static_cast<double>(state.iterations());
    state.counters["config_1k_us"] = configSmall / runs / 1e3;
    state.counters["config_10k_us"] = configLarge / runs / 1e3;
    state.counters["map_1k_us"] = mapSmall / runs / 1e3;
    state.counters["map_10k_us"] = mapLarge / runs / 1e3;
    state.counters["config_growth"] = configLarge / configSmall;
    state.counters["map_growth"] = mapLarge / mapSmall;
}
BENCHMARK(BM_PairedConfigGrowth)->Unit(benchmark::kMillisecond);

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

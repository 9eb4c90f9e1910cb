// Loading the thing-type file against reading its bytes, and decoding sprites against copying their
// pictures, in the same run.
#include "client/world/SpriteManager.h"
#include "client/world/ThingTypeManager.h"

#include "framework/image/Image.h"
#include "framework/platform/Platform.h"
#include "framework/resources/FileStream.h"
#include "framework/resources/ResourceManager.h"

#include "support/DatWriter.h"
#include "support/Files.h"
#include "support/SprWriter.h"
#include "support/TempDir.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kItems = 36'000;
constexpr int kCreatures = 3'000;
constexpr int kEffects = 800;
constexpr int kMissiles = 200; // 40,000 types in all
constexpr int kSprites = 10'000;
constexpr std::size_t kPictureBytes = 32 * 32 * 4;

/// A deterministic spread of small numbers.
struct Numbers
{
    uint32_t state = 12345;
    uint32_t next(uint32_t bound)
    {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % bound;
    }
};

/// Items as a data set holds them: mostly one tile and one phase, some with market data, light,
/// larger pictures or animation; creatures with idle and walking pictures; effects and missiles.
DatWriter benchmarkDat()
{
    Numbers n;
    DatWriter dat;
    for (int i = 0; i < kItems; ++i) {
        DatThing& item = dat.item();
        if (n.next(4) == 0)
            item.value(0, static_cast<uint16_t>(100 + n.next(200)));
        if (n.next(3) == 0)
            item.flag(5).flag(17);
        if (n.next(10) == 0)
            item.market(static_cast<uint16_t>(n.next(30)), 0, 0, "market item", 0, static_cast<uint16_t>(n.next(100)));
        if (n.next(20) == 0)
            item.light(static_cast<uint16_t>(n.next(8)), 215);
        item.flag(static_cast<uint8_t>(12 + n.next(3))).value(29, static_cast<uint16_t>(n.next(216)));
        DatFrameGroup group;
        if (n.next(10) == 0)
            group.width = group.height = 2;
        group.patternX = static_cast<uint8_t>(1 + n.next(4));
        if (n.next(10) == 0) {
            group.phases = static_cast<uint8_t>(2 + n.next(7));
            group.loopCount = 0;
        }
        item.group(group);
    }
    for (int i = 0; i < kCreatures; ++i) {
        DatThing& creature = dat.creature();
        const uint8_t addons = n.next(2) == 0 ? 3 : 1;
        creature.group({.type = 0, .layers = 2, .patternX = 4, .patternY = addons});
        creature.group({.type = 1, .layers = 2, .patternX = 4, .patternY = addons, .phases = 8, .animationMode = 1});
    }
    for (int i = 0; i < kEffects; ++i)
        dat.effect().flag(28).group({.phases = static_cast<uint8_t>(4 + n.next(7)), .loopCount = 1});
    for (int i = 0; i < kMissiles; ++i)
        dat.missile().group({.patternX = 3, .patternY = 3});
    return dat;
}

/// Sprites shaped like a data set's: a filled disc of some radius, so most rows hold one coloured
/// run between transparent ones; every tenth sprite is fully opaque.
SprWriter benchmarkSprites()
{
    Numbers n;
    SprWriter spr;
    std::vector<uint8_t> picture(kPictureBytes);
    for (int id = 0; id < kSprites; ++id) {
        const int radius = id % 10 == 0 ? 64 : 6 + static_cast<int>(n.next(11));
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                uint8_t* pixel = picture.data() + (y * 32 + x) * 4;
                const bool inside = (x - 16) * (x - 16) + (y - 16) * (y - 16) <= radius * radius;
                pixel[0] = static_cast<uint8_t>(x * 8);
                pixel[1] = static_cast<uint8_t>(y * 8);
                pixel[2] = static_cast<uint8_t>(id);
                pixel[3] = inside ? 255 : 0;
            }
        }
        spr.picture(picture);
    }
    return spr;
}

void BM_LoadDat(benchmark::State& state)
{
    for (auto _ : state) {
        if (!g_things.loadDat("/Velmora.dat"))
            state.SkipWithError("the thing-type file did not load");
    }
    state.counters["types"] = kItems + kCreatures + kEffects + kMissiles;
}
BENCHMARK(BM_LoadDat)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(10);

/// The floor: the same file opened, read into memory and descrambled, and its bytes copied out.
void BM_ReadDatBytes(benchmark::State& state)
{
    std::vector<uint8_t> bytes;
    for (auto _ : state) {
        const FileStreamPtr fin = g_resources.openFile("/Velmora.dat");
        fin->setScrambled(true);
        fin->cache();
        bytes.resize(fin->size());
        if (fin->read(bytes.data(), fin->size()) != 1)
            state.SkipWithError("short read");
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_ReadDatBytes)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(10);

/// The same bytes read one by one through the stream's getter.
void BM_ReadDatBytesOneByOne(benchmark::State& state)
{
    for (auto _ : state) {
        const FileStreamPtr fin = g_resources.openFile("/Velmora.dat");
        fin->setScrambled(true);
        fin->cache();
        uint32_t sum = 0;
        for (uint32_t i = fin->size(); i > 0; --i)
            sum += fin->getU8();
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ReadDatBytesOneByOne)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(10);

void BM_DecodeSprites(benchmark::State& state)
{
    for (auto _ : state) {
        for (uint32_t id = 1; id <= kSprites; ++id) {
            ImagePtr image = g_sprites.getSpriteImage(id);
            benchmark::DoNotOptimize(image.get());
        }
    }
}
BENCHMARK(BM_DecodeSprites)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(10);

/// The floor: copying the 10,000 decoded pictures (4 KB of RGBA each) into fresh buffers.
void BM_CopySpritePictures(benchmark::State& state)
{
    std::vector<std::vector<uint8_t>> decoded;
    decoded.reserve(kSprites);
    for (uint32_t id = 1; id <= kSprites; ++id)
        decoded.push_back(g_sprites.getSpriteImage(id)->getPixels());
    std::vector<uint8_t> target(kPictureBytes * kSprites);
    for (auto _ : state) {
        for (int i = 0; i < kSprites; ++i)
            std::memcpy(target.data() + std::size_t(i) * kPictureBytes, decoded[std::size_t(i)].data(), kPictureBytes);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopySpritePictures)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(10);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    TempDir temp;
    benchmarkDat().save((temp.path() / "Velmora.dat").string());
    benchmarkSprites().save((temp.path() / "Velmora.spr").string());

    g_resources.init(g_platform.getProgramFile(), "velmora");
    if (!g_resources.setWriteDir(temp.path().string()))
        return 1;
    g_things.init();
    if (!g_sprites.loadSpr("/Velmora.spr"))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_sprites.unload();
    g_things.terminate();
    g_resources.terminate();
    return 0;
}

// Loading the thing-type file against reading its bytes, and decoding sprites against copying their
// pictures, in the same run.
#include "client/world/SpriteManager.h"
#include "client/world/ThingTypeDefs.h"
#include "client/world/ThingTypeManager.h"

#include "framework/image/Image.h"
#include "framework/platform/Platform.h"
#include "framework/resources/FileStream.h"
#include "framework/resources/ResourceManager.h"

#include "PairedTiming.h"
#include "support/DatWriter.h"
#include "support/Files.h"
#include "support/SprWriter.h"
#include "support/TempDir.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <filesystem>
#include <stdexcept>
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

/// Opens the thing-type file as `loadDat` does: descrambled and cached.
FileStreamPtr openDat()
{
    const FileStreamPtr fin = g_resources.openFile("/Velmora.dat");
    fin->setScrambled(true);
    fin->cache();
    return fin;
}

/// The floor: a straightforward reader of the same file. It walks every field at its own width and takes
/// each frame group's sprite ids in one read, keeping the ids and a sum of the other fields, but makes no
/// thing types, animators or tables.
uint64_t readDatFields(FileStream& fin, std::vector<uint32_t>& spriteIds)
{
    uint64_t sum = fin.getU32();
    uint32_t counts[ThingLastCategory];
    for (uint32_t& count : counts)
        sum += count = fin.getU16();
    spriteIds.clear();
    for (int category = 0; category < ThingLastCategory; ++category) {
        // Item ids start at 100.
        for (uint32_t id = category == ThingCategoryItem ? 100 : 1; id <= counts[category]; ++id) {
            for (uint8_t attr = fin.getU8(); attr != ThingAttrLast; attr = fin.getU8()) {
                switch (attr) {
                case ThingAttrGround:
                case ThingAttrWritable:
                case ThingAttrWritableOnce:
                case ThingAttrMinimapColor:
                case ThingAttrLensHelp:
                case ThingAttrCloth:
                case ThingAttrUsable:
                case ThingAttrElevation:
                    sum += fin.getU16();
                    break;
                case ThingAttrLight:
                case ThingAttrDisplacement:
                    sum += fin.getU16();
                    sum += fin.getU16();
                    break;
                case ThingAttrMarket:
                    sum += fin.getU16();
                    sum += fin.getU16();
                    sum += fin.getU16();
                    sum += fin.getString().size();
                    sum += fin.getU16();
                    sum += fin.getU16();
                    break;
                default:
                    sum += attr;
                    break;
                }
            }
            const bool creature = category == ThingCategoryCreature;
            const int groups = creature ? fin.getU8() : 1;
            for (int group = 0; group < groups; ++group) {
                if (creature)
                    sum += fin.getU8();
                const uint32_t width = fin.getU8(), height = fin.getU8();
                if (width > 1 || height > 1)
                    sum += fin.getU8();
                const uint32_t layers = fin.getU8(), patternX = fin.getU8(), patternY = fin.getU8();
                const uint32_t patternZ = fin.getU8(), phases = fin.getU8();
                if (phases > 1) {
                    sum += fin.getU8();
                    sum += fin.getU32();
                    sum += fin.getU8();
                    for (uint32_t phase = 0; phase < phases; ++phase) {
                        sum += fin.getU32();
                        sum += fin.getU32();
                    }
                }
                const uint32_t count = width * height * layers * patternX * patternY * patternZ * phases;
                const std::size_t at = spriteIds.size();
                spriteIds.resize(at + count);
                if (fin.read(spriteIds.data() + at, 4, count) != count)
                    throw std::runtime_error("short read");
            }
        }
    }
    return sum;
}

/// `loadDat` and the floor in turn within each iteration.
void BM_LoadDat(benchmark::State& state)
{
    double load = 0, floor = 0;
    std::vector<uint32_t> spriteIds;
    for (auto _ : state) {
        load += timed([&] {
            if (!g_things.loadDat("/Velmora.dat"))
                state.SkipWithError("the thing-type file did not load");
        });
        floor += timed([&] {
            const FileStreamPtr fin = openDat();
            benchmark::DoNotOptimize(readDatFields(*fin, spriteIds));
            if (fin->tell() != fin->size())
                state.SkipWithError("the floor did not read the whole file");
        });
    }
    const double iterations = double(state.iterations());
    state.counters["load_ms"] = load / iterations * 1e-6;
    state.counters["fields_ms"] = floor / iterations * 1e-6;
    state.counters["ratio"] = load / floor;
    state.counters["types"] = kItems + kCreatures + kEffects + kMissiles;
}
BENCHMARK(BM_LoadDat)->Unit(benchmark::kMillisecond)->Repetitions(10);

/// A lower bound that builds nothing: the same file opened, read into memory and descrambled, and its
/// bytes copied out in one read.
void BM_ReadDatBytes(benchmark::State& state)
{
    std::vector<uint8_t> bytes;
    for (auto _ : state) {
        const FileStreamPtr fin = openDat();
        bytes.resize(fin->size());
        if (fin->read(bytes.data(), fin->size()) != 1)
            state.SkipWithError("short read");
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_ReadDatBytes)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(10);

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

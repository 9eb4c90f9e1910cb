// The frame's checksum against zlib's own, and the field reads of an InputMessage against a plain
// copy of the same bytes. The read benchmark counts heap allocations: reading must make none.
#include "framework/net/InputMessage.h"
#include "framework/net/OutputMessage.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <vector>

namespace {

std::atomic<uint64_t> g_allocations{0};

std::string randomBytes(std::size_t size)
{
    std::mt19937 generator(1234);
    std::string bytes(size, '\0');
    for (char& byte : bytes)
        byte = char(generator());
    return bytes;
}

constexpr std::size_t kFrameBody = 65000;
constexpr int kFields = 100000;
constexpr int kFieldsPerGroup = 8;
constexpr int kGroupBytes = 1 + 2 + 4 + 8 + 2 + 1 + 4 + 2;
constexpr int kMessageBody = 65520; // whole groups that fit in a message

template <typename T> T copyField(const char* data, std::size_t& position)
{
    T value;
    std::memcpy(&value, data + position, sizeof(T));
    position += sizeof(T);
    return value;
}

void BM_Adler32Zlib(benchmark::State& state)
{
    const std::string body = randomBytes(std::size_t(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(adler32(1, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size())));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Adler32Zlib)->Arg(1024)->Arg(kFrameBody);

/// The receiving side of a checksummed frame: readChecksum over the whole body.
void BM_Adler32Frame(benchmark::State& state)
{
    const std::string body = randomBytes(std::size_t(state.range(0)));
    const uint32_t sum = uint32_t(adler32(1, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size())));
    InputMessage message;
    message.setBuffer(std::string(reinterpret_cast<const char*>(&sum), 4) + body);
    for (auto _ : state) {
        message.skipBytes(-message.getReadSize());
        if (!message.readChecksum())
            state.SkipWithError("checksum mismatch");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Adler32Frame)->Arg(1024)->Arg(kFrameBody);

void BM_InputMessageMixedFields(benchmark::State& state)
{
    InputMessage message;
    message.setBuffer(randomBytes(kMessageBody));
    uint64_t allocations = 0;
    for (auto _ : state) {
        const uint64_t before = g_allocations.load(std::memory_order_relaxed);
        uint64_t sum = 0;
        for (int fields = 0; fields < kFields; fields += kFieldsPerGroup) {
            if (message.getUnreadSize() < kGroupBytes)
                message.skipBytes(-message.getReadSize());
            sum += message.getU8();
            sum += message.getU16();
            sum += message.getU32();
            sum += message.getU64();
            sum += uint64_t(message.getS16());
            sum += uint64_t(message.getS8());
            sum += uint64_t(message.getS32());
            sum += message.peekU16();
            message.skipBytes(2);
        }
        benchmark::DoNotOptimize(sum);
        allocations += g_allocations.load(std::memory_order_relaxed) - before;
    }
    state.counters["allocations"] = double(allocations);
    if (allocations != 0)
        state.SkipWithError("reading fields allocated");
    state.SetBytesProcessed(int64_t(state.iterations()) * kFields / kFieldsPerGroup * kGroupBytes);
}
BENCHMARK(BM_InputMessageMixedFields);

/// The same fields copied out of the same bytes with memcpy, without any check: the floor that
/// the checked reads are measured against.
void BM_MemcpySameFields(benchmark::State& state)
{
    const std::string source = randomBytes(kMessageBody);
    for (auto _ : state) {
        uint64_t sum = 0;
        const char* data = source.data();
        std::size_t position = 0;
        for (int fields = 0; fields < kFields; fields += kFieldsPerGroup) {
            if (kMessageBody - position < std::size_t(kGroupBytes))
                position = 0;
            sum += copyField<uint8_t>(data, position);
            sum += copyField<uint16_t>(data, position);
            sum += copyField<uint32_t>(data, position);
            sum += copyField<uint64_t>(data, position);
            sum += uint64_t(copyField<int16_t>(data, position));
            sum += uint64_t(copyField<int8_t>(data, position));
            sum += uint64_t(copyField<int32_t>(data, position));
            sum += copyField<uint16_t>(data, position);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFields / kFieldsPerGroup * kGroupBytes);
}
BENCHMARK(BM_MemcpySameFields);

/// The same bytes as the mixed-field reads, copied with memcpy message by message.
void BM_MemcpySameBytes(benchmark::State& state)
{
    const std::string source = randomBytes(kMessageBody);
    std::vector<char> target(kMessageBody);
    constexpr std::size_t total = std::size_t(kFields) / kFieldsPerGroup * kGroupBytes;
    for (auto _ : state) {
        for (std::size_t copied = 0; copied < total;) {
            const std::size_t chunk = std::min<std::size_t>(kMessageBody, total - copied);
            std::memcpy(target.data(), source.data(), chunk);
            benchmark::ClobberMemory();
            copied += chunk;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(total));
}
BENCHMARK(BM_MemcpySameBytes);

} // namespace

void* operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

BENCHMARK_MAIN();

// The frame's checksum against zlib's own, the field reads of an InputMessage against a plain
// copy of the same bytes, and the decryption of received frames against the one-block loop and
// against a copy. The read benchmark counts heap allocations: reading must make none.
#include "framework/net/InputMessage.h"
#include "framework/net/OutputMessage.h"
#include "framework/net/Xtea.h"
#include "framework/util/checksum.h"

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

constexpr xtea::Key kXteaKey = {0x01234567, 0x89abcdef, 0xfedcba98, 0x76543210};
/// The largest encrypted body that fits a frame: whole blocks behind the length and the checksum.
constexpr std::size_t kLargestXteaBody = (InputMessage::BUFFER_MAXSIZE - 16) / 8 * 8;

/// The floor that the decryption must beat by 3x: one block per loop iteration, each round keyed
/// on the fly.
void decryptOneBlockAtATime(uint8_t* bytes, std::size_t size, const xtea::Key& key)
{
    constexpr uint32_t delta = 0x9E3779B9;
    for (std::size_t offset = 0; offset + 8 <= size; offset += 8) {
        uint32_t v[2];
        std::memcpy(v, bytes + offset, 8);
        uint32_t sum = delta * 32;
        for (int i = 0; i < 32; ++i) {
            v[1] -= (((v[0] << 4) ^ (v[0] >> 5)) + v[0]) ^ (sum + key[(sum >> 11) & 3]);
            sum -= delta;
            v[0] -= (((v[1] << 4) ^ (v[1] >> 5)) + v[1]) ^ (sum + key[sum & 3]);
        }
        std::memcpy(bytes + offset, v, 8);
    }
}

void BM_XteaDecryptOneBlockLoop(benchmark::State& state)
{
    std::string bytes = randomBytes(std::size_t(state.range(0)));
    for (auto _ : state) {
        decryptOneBlockAtATime(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size(), kXteaKey);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_XteaDecryptOneBlockLoop)->Arg(1024)->Arg(kLargestXteaBody);

void BM_XteaDecrypt(benchmark::State& state)
{
    std::string bytes = randomBytes(std::size_t(state.range(0)));
    std::string reference = bytes;
    decryptOneBlockAtATime(reinterpret_cast<uint8_t*>(reference.data()), reference.size(), kXteaKey);
    for (auto _ : state) {
        xtea::decrypt(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size(), kXteaKey);
        benchmark::ClobberMemory();
    }
    // Decrypting is not an involution, so only the first pass can be compared with the floor's.
    std::string once = randomBytes(std::size_t(state.range(0)));
    xtea::decrypt(reinterpret_cast<uint8_t*>(once.data()), once.size(), kXteaKey);
    if (once != reference)
        state.SkipWithError("decryption differs from the one-block loop");
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_XteaDecrypt)->Arg(1024)->Arg(kLargestXteaBody);

/// A whole received frame after its length: the bytes land in the receive buffer, the Adler-32 of
/// the encrypted body is checked, the body is decrypted in place and handed to an InputMessage,
/// which reads the inner length. (The protocol decrypts inside the message instead; this copies the
/// bytes once more, so the figure errs against the project.)
void BM_ReceiveFrame(benchmark::State& state)
{
    const auto bodySize = std::size_t(state.range(0));
    std::string body = randomBytes(bodySize);
    const auto innerSize = uint16_t(bodySize - 2 - 5);
    std::memcpy(body.data(), &innerSize, 2);
    xtea::encrypt(reinterpret_cast<uint8_t*>(body.data()), body.size(), kXteaKey);
    const uint32_t sum = stdext::adler32(reinterpret_cast<const uint8_t*>(body.data()), body.size());
    const std::string wire = std::string(reinterpret_cast<const char*>(&sum), 4) + body;

    std::vector<uint8_t> receive(wire.size());
    InputMessage message;
    for (auto _ : state) {
        std::memcpy(receive.data(), wire.data(), wire.size());
        uint32_t stored;
        std::memcpy(&stored, receive.data(), 4);
        if (stdext::adler32(receive.data() + 4, bodySize) != stored)
            state.SkipWithError("checksum mismatch");
        xtea::decrypt(receive.data() + 4, bodySize, kXteaKey);
        message.reset();
        message.fillBuffer(receive.data() + 4, int(bodySize));
        if (message.getU16() != innerSize)
            state.SkipWithError("wrong inner length");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(wire.size()));
}
BENCHMARK(BM_ReceiveFrame)->Arg(1024)->Arg(kLargestXteaBody);

/// The floor of a received frame: one copy of the same bytes.
void BM_MemcpyFrame(benchmark::State& state)
{
    const std::string wire = randomBytes(std::size_t(state.range(0)) + 4);
    std::vector<char> receive(wire.size());
    for (auto _ : state) {
        std::memcpy(receive.data(), wire.data(), wire.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(wire.size()));
}
BENCHMARK(BM_MemcpyFrame)->Arg(1024)->Arg(kLargestXteaBody);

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

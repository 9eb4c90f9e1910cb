// Crypt against the libraries it wraps: the wrappers should cost next to nothing on large inputs,
// and the Base64 decoder, which is our own, should be at least as fast as OpenSSL's.
#include "framework/crypt/Crypt.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <xxhash.h>

#include <random>
#include <string>

namespace {

constexpr std::size_t HashBytes = 100u << 20;
constexpr std::size_t Base64Bytes = 12u << 20;

const std::string& randomBytes(std::size_t size)
{
    static std::string bytes;
    if (bytes.size() < size) {
        std::mt19937_64 generator(42);
        bytes.resize(size);
        for (std::size_t i = 0; i + 8 <= size; i += 8) {
            const uint64_t value = generator();
            for (int k = 0; k < 8; ++k)
                bytes[i + std::size_t(k)] = char(value >> (8 * k));
        }
    }
    return bytes;
}

std::string_view input(const benchmark::State& state)
{
    return std::string_view(randomBytes(std::size_t(state.range(0)))).substr(0, std::size_t(state.range(0)));
}

void BM_Xxh3_Crypt(benchmark::State& state)
{
    const std::string_view bytes = input(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(g_crypt.xxh3Hash(bytes));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Xxh3_Crypt)->Arg(HashBytes)->Unit(benchmark::kMillisecond);

void BM_Xxh3_Direct(benchmark::State& state)
{
    const std::string_view bytes = input(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(XXH3_128bits(bytes.data(), bytes.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Xxh3_Direct)->Arg(HashBytes)->Unit(benchmark::kMillisecond);

void BM_Sha256_Crypt(benchmark::State& state)
{
    const std::string_view bytes = input(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(g_crypt.sha256Encode(bytes));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Sha256_Crypt)->Arg(64)->Arg(HashBytes)->Unit(benchmark::kMicrosecond);

void BM_Sha256_OpensslOneShot(benchmark::State& state)
{
    const std::string_view bytes = input(state);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    for (auto _ : state) {
        EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Sha256_OpensslOneShot)->Arg(64)->Arg(HashBytes)->Unit(benchmark::kMicrosecond);

const std::string& base64Text()
{
    static const std::string text = g_crypt.base64Encode(randomBytes(Base64Bytes).substr(0, Base64Bytes));
    return text;
}

void BM_Base64Decode_Crypt(benchmark::State& state)
{
    const std::string& text = base64Text();
    for (auto _ : state)
        benchmark::DoNotOptimize(g_crypt.base64Decode(text));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_Base64Decode_Crypt)->Unit(benchmark::kMillisecond);

/// The same job done with OpenSSL: the decoded bytes of a Base64 text, as a string.
void BM_Base64Decode_EvpDecodeBlock(benchmark::State& state)
{
    const std::string& text = base64Text();
    for (auto _ : state) {
        std::string bytes(text.size() / 4 * 3, '\0');
        const int size = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                         reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
        bytes.resize(std::size_t(size));
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_Base64Decode_EvpDecodeBlock)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

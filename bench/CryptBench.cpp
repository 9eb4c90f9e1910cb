// Crypt against the libraries it wraps: the wrappers should cost next to nothing on large inputs,
// and the Base64 decoder, which is our own, should be at least as fast as OpenSSL's.
#include "framework/crypt/Crypt.h"

#include "PairedTiming.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <xxhash.h>

#include <algorithm>
#include <memory>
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

/// SHA-256 as OpenSSL serves it best: the implementation looked up once, as `Crypt` does, not at every
/// call through `EVP_sha256()`.
const EVP_MD* fetchedSha256()
{
    static const std::unique_ptr<EVP_MD, decltype(&EVP_MD_free)> md(EVP_MD_fetch(nullptr, "SHA256", nullptr),
                                                                    EVP_MD_free);
    return md.get();
}

/// `Crypt::sha256Encode` and the floor, the one-shot `EVP_Digest` with the fetched digest, in turn within
/// each iteration; small inputs are hashed in batches so that the clock's own cost stays out.
void BM_Sha256(benchmark::State& state)
{
    const std::string_view bytes = input(state);
    const int batch = int(std::max<std::size_t>(1, (std::size_t(1) << 20) / bytes.size()));
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    double crypt = 0, floor = 0;
    for (auto _ : state) {
        crypt += timed([&] {
            for (int i = 0; i < batch; ++i)
                benchmark::DoNotOptimize(g_crypt.sha256Encode(bytes));
        });
        floor += timed([&] {
            for (int i = 0; i < batch; ++i) {
                EVP_Digest(bytes.data(), bytes.size(), digest, &size, fetchedSha256(), nullptr);
                benchmark::DoNotOptimize(digest);
            }
        });
    }
    const double calls = double(state.iterations()) * batch;
    state.counters["crypt_ns"] = crypt / calls;
    state.counters["openssl_ns"] = floor / calls;
    state.counters["ratio"] = crypt / floor;
    state.SetBytesProcessed(int64_t(state.iterations()) * batch * state.range(0));
}
BENCHMARK(BM_Sha256)->Arg(64)->Arg(HashBytes)->Unit(benchmark::kMillisecond);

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

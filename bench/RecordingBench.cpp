// Verifying a signed 50 MB recording against the floor of hashing the same bytes once with SHA-256, in
// the same run: the check reads every record, digests it and checks one RSA signature.
#include "client/recording/RecordingFile.h"
#include "client/recording/RecordingVerifier.h"

#include "PairedTiming.h"
#include "support/RecordingFileWriter.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdint>
#include <memory>
#include <string>

namespace {

constexpr std::size_t kRecordingBytes = 50u << 20;

/// Message sizes of a game: mostly small records, now and then a map description of a few kilobytes.
uint16_t messageSize(uint32_t& seed)
{
    seed = seed * 1664525u + 1013904223u;
    const uint32_t pick = seed >> 8;
    return pick % 16 == 0 ? uint16_t(2000 + pick % 6000) : uint16_t(8 + pick % 300);
}

} // namespace

void BM_VerifyRecording(benchmark::State& state)
{
    const TestSigningKey key;
    TestRecording recording;
    recording.name = "bench";
    uint32_t seed = 7;
    std::size_t total = 0;
    for (uint32_t time = 0; total < kRecordingBytes; time += 25) {
        std::string payload(messageSize(seed), char(seed));
        total += 6 + payload.size();
        recording.records.push_back({time, std::move(payload)});
    }
    recording.signedPackets = uint32_t(recording.records.size());
    recording.signature = key.sign(recording.signedText());
    RecordingFile file(recording.bytes());
    recording.records.clear();
    const std::string modulus = key.modulusHex();

    double project = 0;
    double floor = 0;
    // Looked up once, as the verifier's own hashing does not pay a lookup per byte either.
    const std::unique_ptr<EVP_MD, decltype(&EVP_MD_free)> sha256(EVP_MD_fetch(nullptr, "SHA256", nullptr), EVP_MD_free);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    for (auto _ : state) {
        std::string verdict;
        project += timed([&] { verdict = RecordingVerifier::verify(file, modulus); });
        if (verdict != RecordingVerifier::kValid) {
            state.SkipWithError("the recording did not verify");
            break;
        }
        floor += timed([&] {
            EVP_Digest(file.bytes().data(), file.bytes().size(), digest, &length, sha256.get(), nullptr);
            benchmark::DoNotOptimize(digest);
        });
    }
    const double iterations = double(state.iterations());
    state.counters["verify_ms"] = project / iterations * 1e-6;
    state.counters["sha256_ms"] = floor / iterations * 1e-6;
    state.counters["ratio"] = project / floor;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}
BENCHMARK(BM_VerifyRecording)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(false);

BENCHMARK_MAIN();

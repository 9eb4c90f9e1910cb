// Extracting the data pack against tar, and hashing a file against xxhsum, in the same run.
#include "framework/platform/Platform.h"
#include "framework/resources/ResourceManager.h"

#include "support/PackWriter.h"
#include "support/TempDir.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Each folder becomes one pack folder and one tar directory, so both extractions create the same
// 50 directories and 5,000 files of 10,000 bytes.
constexpr int kFolders = 50;
constexpr int kFilesPerFolder = 100;           // 5,000 files
constexpr std::size_t kFileSize = 10 * 1000;   // 50 MB in all
// 104,857,600 bytes, a whole multiple of the 1 MiB block that main writes, so the file ends at
// exactly this size after 100 blocks.
constexpr std::size_t kHashedSize = 100 << 20; // 100 MB

struct Setup
{
    TempDir temp;
    fs::path work;
    fs::path tarFile;
    fs::path hashedFile;
};
// Points at a local of main, set before the benchmarks run. The tar and xxhsum benchmarks
// dereference it unchecked.
Setup* g_setup = nullptr;

// The seed differs for every file because file stays below 7919: folder 1, file 2 starts from
// 7921. Each byte is the top byte of the state, since the low bits of such a generator repeat
// after short periods.
std::string fileContents(int folder, int file)
{
    std::string bytes(kFileSize, '\0');
    uint32_t state = static_cast<uint32_t>(folder * 7919 + file);
    for (char& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

void writeFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The command goes through the shell, which handles the quotes and the redirection. Zero means
// success.
int run(const std::string& command)
{
    return std::system(command.c_str());
}

void BM_ExtractDataPack(benchmark::State& state)
{
    const fs::path destination = fs::path(g_resources.getWriteDir()) / "data";
    for (auto _ : state) {
        // The previous extraction is deleted before the clock starts, so every iteration starts
        // without the folder and the deletion is not counted.
        fs::remove_all(destination);
        const auto start = std::chrono::steady_clock::now();
        const uint16_t header = g_resources.loadPack("Velmora.bin", "data", false, false);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (header == 0)
            state.SkipWithError("the data pack did not load");
    }
}
BENCHMARK(BM_ExtractDataPack)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TarExtract(benchmark::State& state)
{
    const fs::path destination = g_setup->temp.path() / "tar-out";
    const std::string command = "tar -xf '" + g_setup->tarFile.string() + "' -C '" + destination.string() + "'";
    for (auto _ : state) {
        fs::remove_all(destination);
        // tar needs the directory given to -C to exist already.
        fs::create_directories(destination);
        const auto start = std::chrono::steady_clock::now();
        const int status = run(command);
        // The time includes starting the shell and the tar process.
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (status != 0)
            state.SkipWithError("tar failed");
    }
}
BENCHMARK(BM_TarExtract)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FileHash(benchmark::State& state)
{
    for (auto _ : state) {
        const std::string hash = g_resources.getFileHash("/hashed.bin");
        // 32 hexadecimal digits make 128 bits, the width that xxhsum -H2 computes.
        if (hash.size() != 32)
            state.SkipWithError("no hash");
        benchmark::DoNotOptimize(hash);
    }
}
BENCHMARK(BM_FileHash)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_Xxhsum(benchmark::State& state)
{
    const std::string command = "xxhsum -H2 '" + g_setup->hashedFile.string() + "' > /dev/null";
    for (auto _ : state)
        if (run(command) != 0)
            state.SkipWithError("xxhsum failed (Debian package xxhash)");
}
// Wall time is needed here, because the hashing happens in a child process and this process's CPU
// time would miss it.
BENCHMARK(BM_Xxhsum)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    Setup setup;
    g_setup = &setup;
    setup.work = setup.temp.path() / "work";
    const fs::path home = setup.temp.path() / "home";
    const fs::path tarSource = setup.temp.path() / "tar-source";
    fs::create_directories(home);
    writeFile(setup.work / "Velmora.spr", "marker");
    // Set before the resource manager starts, so that anything it derives from HOME falls inside
    // the temporary directory.
    setenv("HOME", home.c_str(), 1);
    fs::current_path(setup.work);

    // The same 5,000 files as a data pack and as a plain tar archive.
    PackWriter pack(1);
    for (int folder = 0; folder < kFolders; ++folder) {
        const std::string folderName = "folder" + std::to_string(folder);
        pack.folder(folderName);
        for (int file = 0; file < kFilesPerFolder; ++file) {
            const std::string name = "file" + std::to_string(file) + ".bin";
            const std::string bytes = fileContents(folder, file);
            pack.file(name, bytes);
            writeFile(tarSource / folderName / name, bytes);
        }
    }
    pack.save((setup.work / "Velmora.bin").string());
    setup.tarFile = setup.temp.path() / "files.tar";
    // Archiving "." from within the source keeps the paths relative, so folder0/file0.bin unpacks
    // directly below tar-out.
    if (run("tar -cf '" + setup.tarFile.string() + "' -C '" + tarSource.string() + "' .") != 0)
        return 1;
    fs::remove_all(tarSource);

    setup.hashedFile = setup.work / "hashed.bin";
    {
        std::string block(1 << 20, '\0');
        std::ofstream out(setup.hashedFile, std::ios::binary);
        // Every eighth byte is the block number plus its offset, cut to eight bits: in block 3,
        // offset 8 holds 11. Consecutive blocks therefore differ, while the bytes between stay
        // zero.
        for (std::size_t written = 0; written < kHashedSize; written += block.size()) {
            for (std::size_t i = 0; i < block.size(); i += 8)
                block[i] = static_cast<char>(written / block.size() + i);
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
    }

    g_resources.init(g_platform.getProgramFile(), "velmora");
    if (!g_resources.discoverWorkDir("Velmora.spr") || !g_resources.setupUserWriteDir("velmora/"))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Runs after the last benchmark and while setup, with its temporary directory, is still alive.
    g_resources.terminate();
    return 0;
}

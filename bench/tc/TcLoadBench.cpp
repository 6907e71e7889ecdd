// Loading the bundled TC: what start-up, the TC selector and a network TC change pay.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fs/FileSystem.h"
#include "tc/Common.h"

namespace {

const std::string kBundled = std::string(TOVAK_DATA_DIR) + "/TC/quarndell";

// Keys are paths relative to kBundled, with forward slashes on every platform; directories get no
// entry of their own.
MemoryFs ReadBundled()
{
    MemoryFs fs;
    for (const auto& e : std::filesystem::recursive_directory_iterator(kBundled)) {
        if (!e.is_regular_file())
            continue;
        std::ifstream in(e.path(), std::ios::binary);
        fs.files[std::filesystem::relative(e.path(), kBundled).generic_string()] =
            std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    return fs;
}

// A fresh Common per pass keeps one load from building on the last, so its construction and
// destruction are timed too.
void BM_LoadTcFromFolder(benchmark::State& state)
{
    const FsNode root = NodeFromNativePath(kBundled);
    for (auto _ : state) {
        Common c;
        LoadTc(c, root);
        benchmark::DoNotOptimize(c.weapons.data());
    }
}
BENCHMARK(BM_LoadTcFromFolder)->Unit(benchmark::kMillisecond);

void BM_LoadTcFromMemory(benchmark::State& state)
{
    // The folder is read before the timed loop, so this run leaves out the disk access that
    // BM_LoadTcFromFolder pays for.
    const MemoryFs fs = ReadBundled();
    for (auto _ : state) {
        Common c;
        LoadTc(c, MakeMemoryFsRoot(fs));
        benchmark::DoNotOptimize(c.weapons.data());
    }
}
BENCHMARK(BM_LoadTcFromMemory)->Unit(benchmark::kMillisecond);

void BM_FinishTc(benchmark::State& state)
{
    Common c;
    LoadTc(c, NodeFromNativePath(kBundled));
    // The same Common is reused, so passes after the first work on data FinishTc has already
    // processed.
    for (auto _ : state) {
        FinishTc(c);
        benchmark::DoNotOptimize(c.wormSprites.pixels.data());
    }
}
BENCHMARK(BM_FinishTc)->Unit(benchmark::kMicrosecond);

}  // namespace

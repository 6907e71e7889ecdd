// Packing and reading the transfer blobs: what the host pays to send a level or its TC at the
// start of a match, and what the client pays to read them.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "config/Settings.h"
#include "fs/FileSystem.h"
#include "game/Game.h"
#include "game/SoundPlayer.h"
#include "net/Blob.h"
#include "tc/Common.h"

namespace {

const std::string kBundled = std::string(TOVAK_DATA_DIR) + "/TC/quarndell";

std::shared_ptr<Common> Bundled()
{
    // Loaded on the first call and shared by every Match after that. The benchmarks build their
    // Match before the timing loop, so the load stays out of the results.
    static std::shared_ptr<Common> common = [] {
        auto c = std::make_shared<Common>();
        LoadTc(*c, NodeFromNativePath(kBundled));
        return c;
    }();
    return common;
}

// settings has to stay declared before game: members are built in declaration order, and game's
// initialiser uses it.
struct Match {
    std::shared_ptr<Settings> settings = std::make_shared<Settings>();
    Game game{Bundled(), settings, std::make_shared<NullSoundPlayer>(), false, 1u};

    explicit Match(bool trueColour)
    {
        game.level.GenerateRandom(*Bundled(), *settings, game.rand);
        if (trueColour) {
            Level& l = game.level;
            const size_t n = l.data.size();
            // The per-pixel arrays get one element for each element of data, so one index serves
            // them all.
            l.displayData.resize(n);
            l.displayValid.assign(n, 1);
            // Spreads the index over the colour bits below a fixed top byte of 0xFF: for i = 1,
            // 0x9E3779B1 >> 8 is 0x9E3779, stored as 0xFF9E3779.
            for (size_t i = 0; i < n; ++i)
                l.displayData[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
            l.argbRamps = {{{0xFF102030u, 0xFF405060u, 0xFF708090u}, 1}};
            l.animData.assign(n, 0);
        }
    }
};

// Argument 0 packs the level as generated, 1 adds the true-colour arrays. The size reported is
// that of the last blob packed.
void BM_PackLevelBlob(benchmark::State& state)
{
    Match m(state.range(0) != 0);
    size_t bytes = 0;
    for (auto _ : state) {
        std::vector<uint8_t> blob = PackLevelBlob(m.game.level, m.game.rand);
        bytes = blob.size();
        benchmark::DoNotOptimize(blob.data());
    }
    state.counters["blobBytes"] = double(bytes);
}
BENCHMARK(BM_PackLevelBlob)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Packing is done once, untimed. The target is a separate Match without true colour, reused by
// each iteration, so later loads meet whatever the previous one left in it.
void BM_LoadLevelFromData(benchmark::State& state)
{
    Match m(state.range(0) != 0);
    const std::vector<uint8_t> blob = PackLevelBlob(m.game.level, m.game.rand);
    Match target(false);
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadLevelFromData(target.game, blob.data(), blob.size()));
}
BENCHMARK(BM_LoadLevelFromData)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PackDirectoryTree(benchmark::State& state)
{
    const FsNode dir = NodeFromNativePath(kBundled);
    size_t bytes = 0;
    for (auto _ : state) {
        std::vector<uint8_t> blob = PackDirectoryTree(dir);
        bytes = blob.size();
        benchmark::DoNotOptimize(blob.data());
    }
    state.counters["blobBytes"] = double(bytes);
}
BENCHMARK(BM_PackDirectoryTree)->Unit(benchmark::kMillisecond);

// The time includes freeing the entries, since the vector dies at the end of each iteration.
void BM_UnpackDirectoryTree(benchmark::State& state)
{
    const std::vector<uint8_t> blob = PackDirectoryTree(NodeFromNativePath(kBundled));
    for (auto _ : state) {
        std::vector<TreeEntry> entries = UnpackDirectoryTree(blob);
        benchmark::DoNotOptimize(entries.data());
    }
}
BENCHMARK(BM_UnpackDirectoryTree)->Unit(benchmark::kMillisecond);

// Works from the directory node itself, so no packed blob is made here first.
void BM_HashDirectoryTree(benchmark::State& state)
{
    const FsNode dir = NodeFromNativePath(kBundled);
    for (auto _ : state)
        benchmark::DoNotOptimize(HashDirectoryTree(dir));
}
BENCHMARK(BM_HashDirectoryTree)->Unit(benchmark::kMillisecond);

}  // namespace

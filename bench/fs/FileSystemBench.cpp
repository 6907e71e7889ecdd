/*
 * Times two uses of FsNode: walking into a zipped TC and reading one small file from it, and
 * listing a folder held in memory. Each benchmark builds its files before the timed loop, so only
 * the access is measured; the zip lives in a temporary folder that is deleted when its fixture
 * goes out of scope.
 */
#include "fs/FileSystem.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <zip.h>

namespace {

// A TC-like archive of `entries` small files in a few folders, in a temporary folder.
struct ZipTc {
    std::string dir;
    explicit ZipTc(int entries)
    {
        // mkdtemp writes the chosen name over the X's, so the pattern must be a writable array.
        char pattern[] = "/tmp/tovak-bench-XXXXXX";
        dir = ::mkdtemp(pattern);
        std::filesystem::create_directories(dir + "/TC");
        int err = 0;
        zip_t* za = zip_open((dir + "/TC/big.zip").c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        static const char payload[2048] = {};
        for (int i = 0; i < entries; ++i) {
            // Entry 0 gets "weapons/0.bin", the path BM_ZipTcWalk opens, so at least one entry is
            // needed.
            std::string name = (i % 3 == 0   ? "weapons/"
                                : i % 3 == 1 ? "sounds/"
                                             : "sprites/") +
                               std::to_string(i) + ".bin";
            // libzip reads the buffer only in zip_close, so payload must outlive that call; the
            // last 0 keeps libzip from freeing it.
            zip_file_add(za, name.c_str(), zip_source_buffer(za, payload, sizeof payload, 0), ZIP_FL_ENC_RAW);
        }
        zip_close(za);
    }
    ~ZipTc() { std::filesystem::remove_all(dir); }
};

// Opening a zipped TC: every walk through the folder opens the archive and builds its tree.
void BM_ZipTcWalk(benchmark::State& state)
{
    ZipTc tc(static_cast<int>(state.range(0)));
    FsNode root = NodeFromNativePath(tc.dir + "/TC");
    for (auto _ : state) {
        FsNode file = root.GetChild("big").GetChild("weapons").GetChild("0.bin");
        auto r = file.ToReader();
        benchmark::DoNotOptimize(io::ReadWholeStream(*r));
    }
}
BENCHMARK(BM_ZipTcWalk)->Arg(64)->Arg(512);

void BM_MemoryFsList(benchmark::State& state)
{
    MemoryFs mem;
    for (int i = 0; i < state.range(0); ++i)
        mem.files["sprites/" + std::to_string(i) + ".tga"] = {1};
    FsNode root = MakeMemoryFsRoot(mem);
    for (auto _ : state)
        benchmark::DoNotOptimize(root.GetChild("sprites").List());
}
BENCHMARK(BM_MemoryFsList)->Arg(1000);

}  // namespace

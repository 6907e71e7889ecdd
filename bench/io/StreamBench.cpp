/*
 * Times whole and byte-by-byte reads from memory, and a deflate and inflate round trip, over
 * generated bytes. Each benchmark builds its input once, before the timing loop, but makes its
 * readers and writers anew per iteration because reading uses a stream up. Throughput is counted
 * in uncompressed bytes.
 */
#include "io/Compress.h"
#include "io/Stream.h"

#include <benchmark/benchmark.h>

namespace {

struct NullWriter : io::Writer {
    uint64_t total = 0;
    void Write(const void*, uint64_t n) override { total += n; }
    void Put(uint8_t) override { ++total; }
    void Flush() override {}
};

std::vector<uint8_t> Data(size_t n)
{
    std::vector<uint8_t> v(n);
    // The low byte of i * 31 alone would repeat every 256 bytes; the shifted index, which steps
    // every 128, varies it: byte 0 is 0, byte 256 is 2.
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>((i * 31) ^ (i >> 7));
    return v;
}

void BM_ReadWholeStream(benchmark::State& state)
{
    auto data = Data(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        io::MemReader r(data.data(), static_cast<int64_t>(data.size()));
        benchmark::DoNotOptimize(io::ReadWholeStream(r));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadWholeStream)->Arg(1 << 20);

// A replay's inner loop: one byte per Get.
void BM_MemReaderGet(benchmark::State& state)
{
    auto data = Data(1 << 16);
    for (auto _ : state) {
        io::MemReader r(data.data(), static_cast<int64_t>(data.size()));
        int sum = 0;
        for (size_t i = 0; i < data.size(); ++i)
            sum += r.Get();
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * (1 << 16));
}
BENCHMARK(BM_MemReaderGet);

void BM_DeflateInflate(benchmark::State& state)
{
    auto data = Data(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        std::vector<uint8_t> packed;
        struct Sink : io::Writer {
            std::vector<uint8_t>& out;
            explicit Sink(std::vector<uint8_t>& o) : out(o) {}
            void Write(const void* p, uint64_t n) override
            {
                out.insert(out.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
            }
            void Put(uint8_t b) override { out.push_back(b); }
            void Flush() override {}
        };
        {
            // w must be gone before packed is moved into the reader below: its sink appends to
            // packed by reference, and its destructor may still have output to deliver.
            io::DeflateWriter w(std::make_unique<Sink>(packed));
            w.Write(data.data(), data.size());
        }
        io::InflateReader r(std::make_unique<OwnedMemReader>(std::move(packed)));
        benchmark::DoNotOptimize(io::ReadWholeStream(r));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DeflateInflate)->Arg(1 << 20);

}  // namespace

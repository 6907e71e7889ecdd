// libFuzzer entry for the byte streams: the memory reader driven by the input's own bytes, and
// the inflate reader over the input (capped, as every user of it caps what it keeps); the
// deflate writer's output of any input must inflate back to exactly that input.
#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "fuzz/FuzzSupport.h"
#include "io/Compress.h"
#include "io/Stream.h"

namespace {

constexpr uint64_t kInflateCap = 16u << 20;

std::vector<uint8_t> Inflate(const uint8_t* data, size_t size)
{
    io::InflateReader reader(std::make_unique<io::MemReader>(data, int64_t(size)));
    std::vector<uint8_t> out;
    uint8_t chunk[4096];
    while (out.size() < kInflateCap) {
        uint64_t got = reader.TryRead(chunk, sizeof chunk);
        if (got == 0)
            break;
        out.insert(out.end(), chunk, chunk + got);
    }
    return out;
}

// Reads the input through MemReader with operations chosen by the input itself.
void DriveMemReader(const uint8_t* data, size_t size)
{
    io::MemReader reader(data, int64_t(size));
    uint8_t buffer[64];
    for (size_t op = 0; op < size && op < 256; ++op) {
        const uint8_t b = data[op];
        try {
            switch (b & 3) {
            case 0: reader.Get(); break;
            case 1: reader.TryRead(buffer, b >> 2); break;
            case 2: reader.Skip(uint64_t(b) << (b & 8 ? 24 : 0)); break;
            default: reader.Seek(uint64_t(b >> 2) * 7); break;
            }
        } catch (const io::EndOfStream&) {}
        if (reader.Tell() > uint64_t(size))
            __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (fuzz::WantSeeds()) {
        const std::string text = "TRPF the quick brown fox jumps over the lazy dog 0123456789";
        fuzz::WriteSeed("plain.bin", text);
        fuzz::WriteSeed("deflated.bin",
                        fuzz::Deflate(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
        std::vector<uint8_t> zeros(100000, 0);
        fuzz::WriteSeed("zeros.bin", fuzz::Deflate(zeros.data(), zeros.size()));
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::InputTimer timer;
    DriveMemReader(data, size);
    try {
        Inflate(data, size);
    } catch (const std::runtime_error&) {}
    const std::vector<uint8_t> packed = fuzz::Deflate(data, size);
    const std::vector<uint8_t> back = Inflate(packed.data(), packed.size());
    if (back.size() != size || (size && std::memcmp(back.data(), data, size) != 0))
        __builtin_trap();
    return 0;
}

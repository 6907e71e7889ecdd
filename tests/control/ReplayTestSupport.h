/*
 * Gives replay tests in-memory sinks and a deflate round trip. Compress pushes bytes through an
 * io::DeflateWriter into a VectorWriter, Decompress feeds them back through an io::InflateReader,
 * and FailingWriter plays a sink that breaks partway.
 */
#pragma once
// Byte sinks and deflate helpers for replay tests and benchmarks.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "io/Compress.h"
#include "io/Stream.h"

namespace replaytest {

using Bytes = std::vector<uint8_t>;

// Appends everything written to a byte vector.
class VectorWriter final : public io::Writer {
public:
    explicit VectorWriter(Bytes* out) : out(out) {}
    void Write(const void* buffer, uint64_t n) override
    {
        const uint8_t* p = static_cast<const uint8_t*>(buffer);
        out->insert(out->end(), p, p + n);
    }
    void Put(uint8_t byte) override { out->push_back(byte); }
    void Flush() override {}

private:
    Bytes* out;
};

// Accepts `budget` bytes, then fails every write.
class FailingWriter final : public io::Writer {
public:
    explicit FailingWriter(uint64_t budget = 0) : budget(budget) {}
    void Write(const void*, uint64_t n) override
    {
        // The check comes before the subtraction, so a refused write costs nothing: from a budget
        // of 5, writing 3 leaves 2 and another 3 throws.
        if (n > budget)
            throw io::StreamError("write failed");
        budget -= n;
    }
    void Put(uint8_t) override { Write(nullptr, 1); }
    void Flush() override {}

private:
    uint64_t budget;
};

inline Bytes Compress(const Bytes& plain)
{
    Bytes out;
    {
        // The scope destroys w before out is returned, so output written on destruction still
        // lands in out.
        io::DeflateWriter w(std::make_unique<VectorWriter>(&out));
        w.Write(plain.data(), plain.size());
    }
    return out;
}

inline Bytes Decompress(const Bytes& packed)
{
    io::InflateReader r(std::make_unique<OwnedMemReader>(packed));
    std::string s = io::ReadWholeStream(r);
    return Bytes(s.begin(), s.end());
}

}  // namespace replaytest

/*
 * Sends generated bytes through the deflating writer into memory and back through the inflating
 * reader, then compares them with the input. Compress and Inflate are the two halves, and the
 * tests feed the packed bytes to zlib's own uncompress or damage them on the way. The sink reports
 * through pointers into the test, so flushes and closing can be checked after the writer and its
 * sink are gone.
 */
#include "io/Compress.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <zlib.h>

namespace {

struct VectorWriter : io::Writer {
    // Borrowed, not owned. The writer that owns this sink may be destroyed before the results are
    // read, so the targets have to outlive it.
    std::vector<uint8_t>* bytes;
    int* flushes;
    bool* closed;
    VectorWriter(std::vector<uint8_t>* b, int* f, bool* c) : bytes(b), flushes(f), closed(c) {}
    void Write(const void* p, uint64_t n) override
    {
        bytes->insert(bytes->end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
    }
    void Put(uint8_t b) override { bytes->push_back(b); }
    void Flush() override { ++*flushes; }
    void Close() override { *closed = true; }
};

std::vector<uint8_t> Compress(const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> out;
    int flushes = 0;
    bool closed = false;
    {
        // The inner scope ends the writer's life before out is returned. No Close is called here,
        // so the check on closed below shows that destruction finishes the stream and closes the
        // sink.
        io::DeflateWriter w(std::make_unique<VectorWriter>(&out, &flushes, &closed));
        // Odd-sized writes and single bytes, across the 64 KiB buffer.
        size_t pos = 0, step = 1;
        // Steps run 1, 4, 13, 40 and so on up to 29524 and 88573, so large inputs get a single
        // write bigger than 64 KiB. Empty data skips the loop and tests a stream with no writes.
        while (pos < data.size()) {
            size_t n = std::min(step, data.size() - pos);
            if (n == 1)
                w.Put(data[pos]);
            else
                w.Write(data.data() + pos, n);
            pos += n;
            step = step * 3 + 1;
        }
    }
    EXPECT_TRUE(closed);
    return out;
}

std::vector<uint8_t> Inflate(const std::vector<uint8_t>& compressed)
{
    io::InflateReader r(std::make_unique<OwnedMemReader>(compressed));
    std::string all = io::ReadWholeStream(r);
    return std::vector<uint8_t>(all.begin(), all.end());
}

// Every third byte is random and the rest change once per 1000 positions, so the data neither
// collapses to nothing nor resists compression. The fixed seed makes each run use the same bytes.
std::vector<uint8_t> TestData(size_t n)
{
    std::vector<uint8_t> v(n);
    std::mt19937 gen(7);
    for (size_t i = 0; i < n; ++i)
        v[i] = i % 3 == 0 ? static_cast<uint8_t>(gen()) : static_cast<uint8_t>(i / 1000);
    return v;
}

}  // namespace

TEST(CompressedStreams, RoundTripIsZlibCompatible)
{
    for (size_t n : {size_t(0), size_t(1), size_t(65536), size_t(300001)}) {
        std::vector<uint8_t> data = TestData(n);
        std::vector<uint8_t> packed = Compress(data);
        EXPECT_EQ(Inflate(packed), data) << n;

        // Plain zlib reads it too.
        std::vector<uint8_t> back(n + 1);
        // In: the room in back; out: the bytes produced. The spare byte gives n = 0 a real buffer
        // and lets one surplus byte show up in the comparison.
        uLongf len = static_cast<uLongf>(back.size());
        ASSERT_EQ(uncompress(back.data(), &len, packed.data(), static_cast<uLong>(packed.size())), Z_OK) << n;
        back.resize(len);
        EXPECT_EQ(back, data) << n;
    }
}

TEST(CompressedStreams, ReaderEndsAndErrors)
{
    std::vector<uint8_t> data = TestData(200000);
    std::vector<uint8_t> packed = Compress(data);

    io::InflateReader r(std::make_unique<OwnedMemReader>(packed));
    EXPECT_EQ(r.Get(), data[0]);
    EXPECT_EQ(r.Skip(199998), 199998u);
    EXPECT_EQ(r.Get(), data.back());
    EXPECT_THROW(r.Get(), io::EndOfStream);
    uint8_t buf[8];
    EXPECT_EQ(r.TryRead(buf, 8), 0u);

    // Cut off: a shorter stream, no error.
    std::vector<uint8_t> cut(packed.begin(), packed.begin() + static_cast<long>(packed.size() / 2));
    std::vector<uint8_t> partial = Inflate(cut);
    EXPECT_LT(partial.size(), data.size());
    EXPECT_TRUE(std::equal(partial.begin(), partial.end(), data.begin()));

    // Damaged data.
    std::vector<uint8_t> bad = packed;
    // The first ten bytes stay intact, so the stream starts out valid and fails further in.
    for (size_t i = 10; i < 60; ++i)
        bad[i] ^= 0x5A;
    try {
        Inflate(bad);
        FAIL() << "damaged data must raise";
    } catch (const io::StreamError& e) {
        EXPECT_STREQ(e.what(), "mz_inflate failed");
    }
    EXPECT_THROW(Inflate({'n', 'o', 't', ' ', 'z', 'l', 'i', 'b'}), io::StreamError);
}

TEST(CompressedStreams, WriterFlushFinishAndFailures)
{
    std::vector<uint8_t> out;
    int flushes = 0;
    bool closed = false;
    io::DeflateWriter w(std::make_unique<VectorWriter>(&out, &flushes, &closed));
    w.Write("abc", 3);
    w.Flush();
    EXPECT_EQ(flushes, 1);
    w.Close();
    EXPECT_TRUE(closed);
    EXPECT_EQ(Inflate(out), (std::vector<uint8_t>{'a', 'b', 'c'}));
    try {
        w.Put('x');
        FAIL() << "a finished stream takes no more bytes";
    } catch (const io::StreamError& e) {
        EXPECT_STREQ(e.what(), "write after finish");
    }

    // A failing file under the compressor is heard at Close.
    FILE* full = std::fopen("/dev/full", "wb");
    if (!full)
        GTEST_SKIP() << "no /dev/full";
    io::DeflateWriter onFull(std::make_unique<io::FileWriter>(full, true));
    onFull.Write("some bytes", 10);
    EXPECT_THROW(onFull.Close(), io::StreamError);
}

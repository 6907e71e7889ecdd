/*
 * Checks the memory and file readers and writers, and the lookup that tries other letter cases of
 * a path. A scripted reader stands in for a source that returns short reads, which shows how the
 * skipping and read-everything helpers react to them. The file tests work in a temporary folder,
 * and use /dev/full, where writes fail for lack of space, to provoke errors. Tests that need a
 * platform feature skip themselves when it is absent.
 */
#include "io/Stream.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

// The values run 1, 8, 15, 22, 29 and wrap at 256. As 7 is odd, 256 neighbouring bytes all differ,
// so a read from a slightly wrong position is noticed.
std::vector<uint8_t> Bytes(size_t n)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>(i * 7 + 1);
    return v;
}

// Hands out at most `chunk` bytes per TryRead and records what was asked.
class ChunkedReader : public io::Reader {
public:
    ChunkedReader(size_t total, size_t chunk) : total(total), chunk(chunk) {}
    int Get() override
    {
        if (pos >= total)
            throw io::EndOfStream();
        return static_cast<int>(pos++ & 0xFF);
    }
    uint64_t TryRead(void* buffer, uint64_t n) override
    {
        // Recorded before clamping, so the final request that gets nothing is in the list too.
        asks.push_back(n);
        // Reaches 0 once pos equals total, which is how the end of the data is reported here; Get
        // throws instead.
        uint64_t count = std::min<uint64_t>({n, chunk, total - pos});
        std::memset(buffer, 'x', count);
        pos += count;
        return count;
    }
    size_t total, chunk, pos = 0;
    std::vector<uint64_t> asks;
};

// The contents of the file found by OpenFileAnyCase, or "-" when none is.
std::string ReadAnyCase(const std::string& path, size_t fixedPrefix)
{
    FILE* f = io::OpenFileAnyCase(path, "rb", fixedPrefix);
    if (!f)
        return "-";
    io::FileReader r(f, true);
    return io::ReadWholeStream(r);
}

}  // namespace

TEST(MemReader, EndOfDataAndShortReads)
{
    io::MemReader empty(nullptr, 0);
    try {
        empty.Get();
        FAIL() << "Get on an empty reader must raise";
    } catch (const io::EndOfStream& e) {
        EXPECT_STREQ(e.what(), "end of stream");
    }
    uint8_t buf[10];
    EXPECT_EQ(empty.TryRead(buf, 10), 0u);

    // A request for 8 bytes yields the 5 present, and the next one yields 0 without an exception.
    auto five = Bytes(5);
    io::MemReader r(five.data(), 5);
    EXPECT_EQ(r.TryRead(buf, 8), 5u);
    EXPECT_EQ(std::memcmp(buf, five.data(), 5), 0);
    EXPECT_EQ(r.TryRead(buf, 8), 0u);
    EXPECT_THROW(r.Get(), io::EndOfStream);

    io::MemReader s(five.data(), 5);
    EXPECT_EQ(s.Skip(3), 3u);
    EXPECT_EQ(s.Get(), five[3]);
    EXPECT_EQ(s.Skip(10), 1u);  // only one byte was left
    EXPECT_EQ(s.Skip(0), 0u);
}

// The position just after the last byte is a valid target, though nothing can be read there. A
// refused seek leaves the reader where it was, at 2 here.
TEST(MemReader, SeekUpToSizeOnly)
{
    auto five = Bytes(5);
    io::MemReader r(five.data(), 5);
    r.Seek(5);
    EXPECT_EQ(r.Tell(), 5u);
    EXPECT_THROW(r.Get(), io::EndOfStream);
    r.Seek(2);
    try {
        r.Seek(6);
        FAIL() << "Seek past the end must raise";
    } catch (const io::EndOfStream& e) {
        EXPECT_STREQ(e.what(), "seekg past end");
    }
    EXPECT_EQ(r.Tell(), 2u);
    EXPECT_EQ(r.Get(), five[2]);
}

TEST(OwnedMemReader, KeepsItsBytes)
{
    auto bytes = Bytes(3000);
    std::unique_ptr<io::Reader> r = std::make_unique<OwnedMemReader>(bytes);
    bytes.assign(bytes.size(), 0);  // the reader holds its own copy
    EXPECT_EQ(r->Get(), 1);
    EXPECT_EQ(r->Skip(2000), 2000u);
    std::string rest = io::ReadWholeStream(*r);
    ASSERT_EQ(rest.size(), 999u);
    // One Get and a skip of 2000 put the reader at index 2001 and leave 999 of 3000 bytes. The
    // value there is 14008, or 184 as a byte.
    EXPECT_EQ(static_cast<uint8_t>(rest[0]), static_cast<uint8_t>(2001 * 7 + 1));
}

// ChunkedReader does not override Skip, so this runs the base class version, which discards data
// through TryRead. In the first case the last request is what remains: 2500 - 2 * 1024 = 452.
TEST(ReaderSkip, ReadsInChunksOf1024AndStopsAtFirstShortOne)
{
    struct Case {
        size_t total, chunk;
        uint64_t skip, expect;
        std::vector<uint64_t> asks;
    };
    const Case cases[] = {
        {5000, 5000, 2500, 2500, {1024, 1024, 452}},
        {2100, 5000, 5000, 2100, {1024, 1024, 1024}},  // the third chunk comes back short
        {2048, 5000, 5000, 2048, {1024, 1024, 1024}},  // a zero-length chunk ends it
        {5000, 100, 3000, 100, {1024}},                // a short chunk before the end stops too
        {10, 10, 0, 0, {}},
    };
    for (const Case& c : cases) {
        ChunkedReader r(c.total, c.chunk);
        EXPECT_EQ(r.Skip(c.skip), c.expect) << c.total << "/" << c.skip;
        EXPECT_EQ(r.asks, c.asks) << c.total << "/" << c.skip;
    }
}

TEST(ReadWholeStream, ContinuesAfterShortReadsUntilZero)
{
    // Three bytes per read make every read short, yet all 10000 arrive, unlike Skip, which gives
    // up at the first short one. The last recorded request is the one that returned 0.
    ChunkedReader r(10000, 3);
    EXPECT_EQ(io::ReadWholeStream(r).size(), 10000u);
    EXPECT_EQ(r.asks.back(), 4096u);

    TempDir dir;
    dir.Write("empty", "");
    FILE* f = std::fopen((dir / "empty").c_str(), "rb");
    ASSERT_TRUE(f);
    io::FileReader fr(f, true);
    EXPECT_EQ(io::ReadWholeStream(fr), "");
    EXPECT_THROW(fr.Get(), io::EndOfStream);
}

TEST(FileReader, ReadsBytesAndTellsErrorFromEnd)
{
    TempDir dir;
    // The explicit length is needed because the text starts with a zero byte. The 0xFF byte must
    // come back as 255, not as a negative number that could be taken for an end mark.
    dir.Write("f", std::string("\x00\xff\x10", 3));
    FILE* f = std::fopen((dir / "f").c_str(), "rb");
    ASSERT_TRUE(f);
    io::FileReader r(f, true);
    EXPECT_EQ(r.Get(), 0);
    EXPECT_EQ(r.Get(), 255);
    uint8_t buf[4];
    EXPECT_EQ(r.TryRead(buf, 4), 1u);
    EXPECT_THROW(r.Get(), io::EndOfStream);

    // Reading a folder fails with an error, which must not pass for the end of the data.
    FILE* d = std::fopen(dir.Path().c_str(), "rb");
    if (!d)
        GTEST_SKIP() << "this C library refuses to open folders";
    io::FileReader dr(d, true);
    EXPECT_THROW(dr.Get(), io::StreamError);
    EXPECT_THROW(dr.TryRead(buf, 4), io::StreamError);
}

TEST(FileWriter, ReportsImmediateFailures)
{
    FILE* f = std::fopen("/dev/full", "wb");
    if (!f)
        GTEST_SKIP() << "no /dev/full";
    // Without a buffer each write reaches the device at once, so the error appears in Put itself.
    // It has to be set before the first output to the file.
    std::setvbuf(f, nullptr, _IONBF, 0);
    io::FileWriter w(f, true);
    try {
        w.Put('a');
        FAIL() << "Put on a full disk must raise";
    } catch (const io::StreamError& e) {
        EXPECT_STREQ(e.what(), "write failed: No space left on device");
    }
    EXPECT_THROW(w.Write("abc", 3), io::StreamError);
}

TEST(FileWriter, ReplacesTargetOnlyWhenComplete)
{
    TempDir dir;
    const std::string target = dir / "settings.cfg";
    dir.Write("settings.cfg", "old");
    {
        // The target is replaced when the writer is destroyed at the end of this scope; a Flush
        // does not do it.
        auto w = io::OpenReplacingFileWriter(target);
        ASSERT_TRUE(w);
        w->Write("new text", 8);
        w->Put('!');
        w->Flush();
        EXPECT_EQ(dir.Read("settings.cfg"), "old");  // not replaced before it is complete
    }
    EXPECT_EQ(dir.Read("settings.cfg"), "new text!");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1)
        << "temporary left behind";

    // A writer whose writes fail keeps the old file and removes its temporary.
    FILE* full = std::fopen("/dev/full", "wb");
    if (!full)
        GTEST_SKIP() << "no /dev/full";
    const std::string temp = dir / "settings.cfg.partial";
    dir.Write("settings.cfg.partial", "");
    // The open file is /dev/full while temp names an ordinary file made above. That gives the
    // failing writer something to delete, so the clean-up can be seen.
    io::FileWriter w(full, temp, target);
    w.Write("doomed", 6);  // buffered: the failure shows at close
    EXPECT_THROW(w.Close(), io::StreamError);
    EXPECT_EQ(dir.Read("settings.cfg"), "new text!");
    EXPECT_FALSE(std::filesystem::exists(temp));
}

// Both refusals come back as a null writer at opening, before any data is written: one target is
// an existing folder, the other lies in a folder that does not exist.
TEST(FileWriter, FolderTargetIsRefused)
{
    TempDir dir;
    dir.MakeDir("sub");
    EXPECT_FALSE(io::OpenReplacingFileWriter(dir / "sub"));
    EXPECT_FALSE(io::OpenReplacingFileWriter(dir / "missing/x"));
}

TEST(OpenFileAnyCase, TriesWholeCaseVariantsBelowTheRoot)
{
    TempDir dir;
    // The root has mixed case of its own, which the variants must leave alone.
    const std::string root = dir / "MixedRoot";
    dir.Write("MixedRoot/DATA/TC.CFG", "upper");
    dir.Write("MixedRoot/Data/tc.cfg", "capital");
    dir.Write("MixedRoot/data/TC.cfg", "mixed");
    dir.Write("MixedRoot/x/file", "lower");
    dir.MakeDir("MixedRoot/folder");

    // Finding and opening are expected to differ for a folder: the lookup returns its path, but
    // opening it gives null. Hence exists is separate from expect.
    struct Case {
        const char* asked;
        const char* expect;  // null: cannot be opened
        bool exists = true;
    } const cases[] = {
        {"/data/tc.cfg", "upper"},                                // upper-case try
        {"/DATA/TC.CFG", "upper"},                                // unchanged
        {"/DaTa/Tc.CfG", "upper"},    {"/data/TC.cfg", "mixed"},  // unchanged
        {"/X/FILE", "lower"},                                     // lower-case try
        {"/dAtA/tc.cfg", "upper"},    {"/folder", nullptr},       // a folder is not a file
        {"/nothing", nullptr, false},
    };
    // The prefix length covers the root, so only the part after it is varied. For /data/tc.cfg the
    // exact spelling is absent, and DATA/TC.CFG is chosen although Data/tc.cfg exists too, so the
    // order of tries matters.
    for (const Case& c : cases) {
        std::string path = root + c.asked;
        EXPECT_EQ(ReadAnyCase(path, root.size()), c.expect ? c.expect : "-") << c.asked;
        EXPECT_EQ(!io::FindFileAnyCase(path, root.size()).empty(), c.exists) << c.asked;
    }

    // With only the capitalised spelling on disk, the fourth try finds it.
    dir.Write("Other/Data/tc.cfg", "capital only");
    const std::string other = dir / "Other";
    EXPECT_EQ(ReadAnyCase(other + "/DATA/TC.CFG", other.size()), "capital only");
    EXPECT_EQ(io::FindFileAnyCase(other + "/DATA/TC.CFG", other.size()), other + "/Data/tc.cfg");

    // No try mixes cases inside the path.
    dir.Write("Third/data/TC.cfg", "mixed only");
    // The file on disk is data/TC.cfg. The tries give data/tc.cfg, DATA/TC.CFG and Data/tc.cfg,
    // none of which matches it.
    EXPECT_EQ(ReadAnyCase(dir.Path() + "/Third/data/tc.cfg", (dir / "Third").size()), "-");

    // The root itself is never case-changed.
    std::string shouted = dir.Path() + "/MIXEDROOT";
    EXPECT_FALSE(io::OpenFileAnyCase(shouted + "/x/file", "rb", shouted.size()));
}

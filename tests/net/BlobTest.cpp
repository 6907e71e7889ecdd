// The level and TC tree blobs: layout, round trips, and every malformed shape a peer can send.
#include <gtest/gtest.h>

#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>

#include "config/Settings.h"
#include "game/Game.h"
#include "game/SoundPlayer.h"
#include "net/Blob.h"
#include "net/NetMessages.h"
#include "net/NetSessionController.h"
#include "tc/Common.h"
#include "tests/net/NetTestSupport.h"

namespace {

using nettest::BundledCommon;

struct BlobFixture : testing::Test {
    // Declared before the two games because their initialisers use it. The games start from
    // different seeds, 42 and 7, so equal levels and random states after a load must have come
    // from the blob.
    std::shared_ptr<Settings> settings = std::make_shared<Settings>();
    Game source{BundledCommon(), settings, std::make_shared<NullSoundPlayer>(), false, 42u};
    Game target{BundledCommon(), settings, std::make_shared<NullSoundPlayer>(), false, 7u};

    // Generating the level draws from source.rand, so the state that gets packed is no longer the
    // one fresh from the seed.
    void SetUp() override { source.level.GenerateRandom(*BundledCommon(), *settings, source.rand); }

    // A small level with a true-colour layer and two ramps.
    void MakeTrueColour(int w = 6, int h = 4)
    {
        Level& l = source.level;
        l.Resize(w, h);
        const size_t n = size_t(w) * h;
        for (size_t i = 0; i < n; ++i)
            l.data[i] = uint8_t(i * 7);
        l.UpdateMaterials(*BundledCommon());
        l.displayData.resize(n);
        l.displayValid.resize(n);
        for (size_t i = 0; i < n; ++i) {
            // Gives each pixel its own opaque colour, so a shifted or swapped pixel is noticed.
            // The valid marks alternate for the same reason.
            l.displayData[i] = 0xFF000000u | uint32_t(i * 0x010203);
            l.displayValid[i] = uint8_t(i & 1);
        }
        // Two ramps of different lengths, 2 colours and 1, so a reader that assumes a fixed ramp
        // size would go wrong. The animation bytes below use 1 and 2, the highest values two ramps
        // allow.
        l.argbRamps = {{{0xFF112233u, 0xFF445566u}, 3}, {{0xFF000001u}, 9}};
        l.animData.assign(n, 0);
        l.animData[1] = 1;
        l.animData[2] = 2;
        l.origpal.entries[5].r = 1;  // differs from the TC's palette
        l.origpal.entries[5].g = 2;
    }
    static std::vector<uint8_t> Payload(const std::vector<uint8_t>& blob)
    {
        std::vector<uint8_t> p;
        EXPECT_TRUE(UnwrapBlob(blob.data(), blob.size(), kMaxLevelPayload, false, p));
        return p;
    }
    bool Load(const std::vector<uint8_t>& blob)
    {
        return LoadLevelFromData(target, blob.data(), blob.size());
    }
};

// Builds an uncompressed envelope: a zero flag byte, the length in four bytes, then the payload as
// it is. The stated length is a parameter of its own so that tests can make it disagree with the
// real size.
std::vector<uint8_t> Raw(const std::vector<uint8_t>& payload, uint32_t statedLength)
{
    std::vector<uint8_t> b = {0};
    NetWriter{b}.U32(statedLength);
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

}  // namespace

TEST_F(BlobFixture, PlainLevelLayoutAndRoundTrip)
{
    const std::vector<uint8_t> blob = PackLevelBlob(source.level, source.rand);
    EXPECT_EQ(blob[0], 1);  // compressed
    const std::vector<uint8_t> payload = Payload(blob);
    const size_t t = source.rand.StateText().size();
    EXPECT_EQ(NetGetU32(blob.data() + 1), payload.size());
    // The payload is a 12-byte fixed part, the state text of t bytes, one byte per pixel, 768
    // palette bytes and two single bytes for the absent colour layer and ramps. For 504 x 350 that
    // is 177182 + t.
    EXPECT_EQ(payload.size(), 12 + t + 504 * 350 + 768 + 1 + 1);

    ASSERT_TRUE(Load(blob));
    EXPECT_EQ(target.level.width, 504);
    EXPECT_EQ(target.level.height, 350);
    EXPECT_EQ(target.level.data, source.level.data);
    EXPECT_EQ(target.level.materials, source.level.materials);
    EXPECT_TRUE(target.level.displayData.empty());
    EXPECT_FALSE(target.level.ownPalette);
    EXPECT_EQ(target.rand, source.rand);
    EXPECT_EQ(target.rand.last, source.rand.last);
    // Kept last because each call advances its generator, after which the states compared above
    // would have moved on.
    EXPECT_EQ(target.rand(), source.rand());  // the next draws agree too
}

TEST_F(BlobFixture, TrueColourLayerRampsAndPaletteRoundTrip)
{
    MakeTrueColour();
    ASSERT_TRUE(Load(PackLevelBlob(source.level, source.rand)));
    const Level& l = target.level;
    EXPECT_EQ(l.width, 6);
    EXPECT_EQ(l.displayData, source.level.displayData);
    EXPECT_EQ(l.displayValid, source.level.displayValid);
    EXPECT_EQ(l.argbRamps, source.level.argbRamps);
    EXPECT_EQ(l.animData, source.level.animData);
    // Set because MakeTrueColour changed entry 5. The plain level kept the TC's palette and loads
    // with this false.
    EXPECT_TRUE(l.ownPalette);
    EXPECT_EQ(l.origpal.entries[5].g, 2);
}

TEST_F(BlobFixture, BadRampsAreDroppedButTheLayerStays)
{
    MakeTrueColour();
    const std::vector<uint8_t> good = Payload(PackLevelBlob(source.level, source.rand));
    const size_t n = 24;
    const size_t t = source.rand.StateText().size();
    // The colour layer takes 5 bytes per pixel, four of colour and one valid mark, after its own
    // flag byte. The ramp count follows, and the check below confirms the offset by finding the 2
    // ramps there.
    const size_t rampAt = 12 + t + n + 768 + 1 + 5 * n;
    ASSERT_EQ(good[rampAt], 2);
    // The animation bytes, one per pixel, are the last thing in the payload.
    const size_t animAt = good.size() - n;

    // Each edit damages the ramp part alone. The colour count of the first ramp is two bytes at
    // rampAt + 2, low byte first, so 0x01, 0x10 reads as 0x1001 = 4097. Cutting at rampAt + 6
    // leaves half of its first colour.
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> edit;
    } cases[] = {
        {"anim value R + 1", [&](std::vector<uint8_t>& p) { p[animAt + 3] = 3; }},
        {"anim data cut", [&](std::vector<uint8_t>& p) { p.resize(animAt + 5); }},
        {"ramp of 0 colours", [&](std::vector<uint8_t>& p) { p[rampAt + 2] = 0, p[rampAt + 3] = 0; }},
        {"ramp of 4097 colours",
         [&](std::vector<uint8_t>& p) { p[rampAt + 2] = 0x01, p[rampAt + 3] = 0x10; }},
        {"ramp past the end", [&](std::vector<uint8_t>& p) { p.resize(rampAt + 6); }},
        {"more ramps than written", [&](std::vector<uint8_t>& p) { p[rampAt] = 200; }},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> p = good;
        c.edit(p);
        // Wrapping the edited payload again gives an envelope that matches it, so the fault is met
        // in the payload and not in the envelope.
        ASSERT_TRUE(Load(WrapBlob(p))) << c.what;
        EXPECT_TRUE(target.level.argbRamps.empty()) << c.what;
        // Ramps and animation data stand or fall together: one bad animation byte discards both,
        // and so does one bad ramp.
        EXPECT_TRUE(target.level.animData.empty()) << c.what;
        EXPECT_EQ(target.level.displayData, source.level.displayData) << c.what;
        EXPECT_EQ(target.level.data, source.level.data) << c.what;
    }

    // Without the whole true-colour layer there is no layer at all.
    std::vector<uint8_t> p = good;
    // Keeps the four colour bytes per pixel but drops the valid marks and all that follows.
    p.resize(12 + t + n + 768 + 1 + 4 * n);
    ASSERT_TRUE(Load(WrapBlob(p)));
    EXPECT_TRUE(target.level.displayData.empty());
    EXPECT_TRUE(target.level.displayValid.empty());
}

TEST_F(BlobFixture, RejectedHeadersLeaveTheLevelUntouched)
{
    // Gives the target a level of its own first. With an empty one, a load that cleared the level
    // before failing would go unnoticed.
    target.level.GenerateRandom(*BundledCommon(), *settings, target.rand);
    const std::vector<uint8_t> before = target.level.data;
    const Rand randBefore = target.rand;
    const std::vector<uint8_t> good = Payload(PackLevelBlob(source.level, source.rand));

    // Both helpers overwrite a little-endian field of the good payload and wrap it again. Width is
    // at 0, height at 2 and the length of the state text at 4.
    auto withU16 = [&](size_t at, uint16_t v) {
        std::vector<uint8_t> p = good;
        p[at] = uint8_t(v), p[at + 1] = uint8_t(v >> 8);
        return WrapBlob(p);
    };
    auto withU32 = [&](size_t at, uint32_t v) {
        std::vector<uint8_t> p = good;
        for (int i = 0; i < 4; ++i)
            p[at + i] = uint8_t(v >> (8 * i));
        return WrapBlob(p);
    };
    std::vector<uint8_t> corrupt = PackLevelBlob(source.level, source.rand);
    // The envelope takes the first 5 bytes, so this one lies inside the compressed stream.
    corrupt[20] ^= 0xFF;
    // Cutting 800 bytes in the pixel case removes the 2 closing bytes, the 768 palette bytes and
    // 30 pixels.
    struct Case {
        const char* what;
        std::vector<uint8_t> blob;
    } cases[] = {
        {"width 4097", withU16(0, 4097)},
        {"width 0", withU16(0, 0)},
        {"height 4097", withU16(2, 4097)},
        {"state text of 65537", withU32(4, 65537)},
        {"state text past the end", withU32(4, 0x0000FFFF)},
        {"pixels cut", WrapBlob(std::vector<uint8_t>(good.begin(), good.end() - 800))},
        {"payload of 7 bytes", WrapBlob(std::vector<uint8_t>(good.begin(), good.begin() + 7))},
        {"envelope of 4 bytes", std::vector<uint8_t>{1, 0, 0, 0}},
        {"damaged stream", corrupt},
        {"stream longer than stated",
         [&] {
             std::vector<uint8_t> b = PackLevelBlob(source.level, source.rand);
             const uint32_t stated = NetGetU32(b.data() + 1) - 1;  // one byte less than the stream
             for (int i = 0; i < 4; ++i)
                 b[1 + i] = uint8_t(stated >> (8 * i));
             return b;
         }()},
    };
    // The same target serves every case, so a load must finish its checks before it changes the
    // level or the random state. One partial write would also fail the cases after it.
    for (const Case& c : cases) {
        EXPECT_FALSE(Load(c.blob)) << c.what;
        EXPECT_EQ(target.level.data, before) << c.what;
        EXPECT_EQ(target.rand, randBefore) << c.what;
    }
}

TEST_F(BlobFixture, RawPayloadIsReadFromTheBytesPresent)
{
    const std::vector<uint8_t> p = Payload(PackLevelBlob(source.level, source.rand));
    // A raw level may claim 1000 bytes more than it holds and still load, because its fields are
    // read from the bytes that are there.
    ASSERT_TRUE(Load(Raw(p, uint32_t(p.size()) + 1000)));
    EXPECT_EQ(target.level.data, source.level.data);
    // A TC blob claiming more than it holds is refused.
    const std::vector<uint8_t> tree = Payload(PackTreeEntries({{"a", {1}}}));
    EXPECT_TRUE(UnpackDirectoryTree(Raw(tree, uint32_t(tree.size()))).size() == 1);
    EXPECT_TRUE(UnpackDirectoryTree(Raw(tree, uint32_t(tree.size()) + 1)).empty());
}

TEST_F(BlobFixture, OversizedStatedLengthIsRefusedWithAMessage)
{
    // Flag 1 marks a compressed payload. The stated length is one byte over the limit of 256 MiB,
    // and the zeros after it are mere filler.
    std::vector<uint8_t> blob = {1};
    NetWriter{blob}.U32(kMaxLevelPayload + 1);
    blob.resize(64, 0);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Load(blob));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "LoadLevelFromData: uncompressed size 268435457 exceeds 268435456 limit\n");
}

TEST_F(BlobFixture, UnreadableStateTextThrows)
{
    std::vector<uint8_t> p = Payload(PackLevelBlob(source.level, source.rand));
    // The state text starts at offset 8, after two 2-byte sizes and its 4-byte length. Unlike the
    // malformed headers above, text that cannot be parsed leaves the loader as an exception, so
    // callers need to handle both outcomes.
    p[8] = 'x';
    try {
        Load(WrapBlob(p));
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "input stream corrupted");
    }
}

TEST_F(BlobFixture, ControllerLevelIsMarkedReadyOnlyOnSuccess)
{
    // Supplies the target game to the overload that takes a controller.
    struct Ctrl : nettest::StubNetController {
        Game& g;
        explicit Ctrl(Game& game) : g(game) {}
        Game& MatchGame() override { return g; }
    } ctrl(target);
    std::vector<uint8_t> p = Payload(PackLevelBlob(source.level, source.rand));
    p[0] = 0x01, p[1] = 0x10;  // width 4097
    // The failing load runs first, while levelReady is still false. After a successful one the
    // flag could not show whether a failure had set it.
    EXPECT_FALSE(LoadLevelFromData(ctrl, WrapBlob(p)));
    EXPECT_FALSE(ctrl.levelReady);
    EXPECT_TRUE(LoadLevelFromData(ctrl, PackLevelBlob(source.level, source.rand)));
    EXPECT_TRUE(ctrl.levelReady);
}

// Compressed envelopes.

TEST(BlobEnvelopeTest, InflationIsCappedByTheStatedLengthAndTheLimit)
{
    const std::vector<uint8_t> zeros(1 << 20, 0);  // deflates to about a kilobyte
    std::vector<uint8_t> blob = WrapBlob(zeros);
    // Confirms that the zeros were stored compressed, since the checks below depend on inflation.
    ASSERT_EQ(blob[0], 1);
    ASSERT_LT(blob.size(), 10000u);
    std::vector<uint8_t> out;
    EXPECT_TRUE(UnwrapBlob(blob.data(), blob.size(), 1 << 20, true, out));
    EXPECT_EQ(out, zeros);
    EXPECT_FALSE(UnwrapBlob(blob.data(), blob.size(), (1 << 20) - 1, true, out));  // above the limit
    // A stated length smaller than the stream: inflation stops there.
    blob[1] = 0xFF, blob[2] = 0xFF, blob[3] = 0x0F, blob[4] = 0;
    // The edited length is 0x000FFFFF = 1048575, one byte less than the stream inflates to. That
    // is within the limit, so here the stated length is what refuses it.
    EXPECT_FALSE(UnwrapBlob(blob.data(), blob.size(), 1 << 20, true, out));
    // The first call filled out, so finding it empty shows that a failure leaves no partial data
    // behind.
    EXPECT_TRUE(out.empty());
    // A truncated stream fails.
    std::vector<uint8_t> cut = WrapBlob(zeros);
    cut.resize(cut.size() - 4);
    EXPECT_FALSE(UnwrapBlob(cut.data(), cut.size(), 1 << 20, true, out));
    // A short stream that claims a huge payload is simply short.
    std::vector<uint8_t> small = WrapBlob({1, 2, 3});
    // Sets the top byte of the length, which turns 3 into 0x03000003 = 50331651. For a compressed
    // payload the stated length is a ceiling, and the result has the size that was really
    // inflated.
    small[4] = 0x03;
    EXPECT_TRUE(UnwrapBlob(small.data(), small.size(), kMaxTreePayload, true, out));
    EXPECT_EQ(out, (std::vector<uint8_t>{1, 2, 3}));
}

// TC tree blobs.

TEST(BlobTreeTest, HashIgnoresListingOrderAndSeesRenames)
{
    MemoryFs a;
    a.files["tc.cfg"] = {1, 2};
    a.files["weapons/gun.cfg"] = {3};
    a.files["sounds/x.wav"] = {};
    // The process id keeps test runs at the same time out of each other's folder.
    const auto dir = std::filesystem::temp_directory_path() / ("tovak_blob_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "weapons");
    std::filesystem::create_directories(dir / "sounds");
    for (const auto& [path, bytes] : a.files) {
        FILE* f = std::fopen((dir / path).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        // The empty file is still created, but its vector may have a null data pointer, so fwrite
        // is skipped.
        if (!bytes.empty())
            std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    const uint32_t memHash = HashDirectoryTree(MakeMemoryFsRoot(a));
    // The disk may list its entries in any order, and the hash must still equal the one from
    // memory.
    EXPECT_EQ(HashDirectoryTree(NodeFromNativePath(dir.string())), memHash);

    MemoryFs renamed = a;
    renamed.files["weapons/gun2.cfg"] = renamed.files["weapons/gun.cfg"];
    renamed.files.erase("weapons/gun.cfg");
    EXPECT_NE(HashDirectoryTree(MakeMemoryFsRoot(renamed)), memHash);
    MemoryFs moved = a;  // same bytes, path and contents split differently
    moved.files["tc.cfg"] = {1};
    moved.files.erase("sounds/x.wav");
    moved.files["sounds/x.wa"] = {'v'};
    EXPECT_NE(HashDirectoryTree(MakeMemoryFsRoot(moved)), memHash);

    // The entries come out sorted by path: sounds, tc.cfg, weapons.
    std::vector<TreeEntry> entries = UnpackDirectoryTree(PackDirectoryTree(NodeFromNativePath(dir.string())));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].path, "sounds/x.wav");
    EXPECT_EQ(entries[1].path, "tc.cfg");
    EXPECT_EQ(entries[1].contents, (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(entries[2].path, "weapons/gun.cfg");
    std::filesystem::remove_all(dir);
}

TEST(BlobTreeTest, TruncatedTablesKeepTheEntriesBeforeTheCut)
{
    const std::vector<TreeEntry> in = {{"a", {1, 2, 3}}, {"b", {4}}, {"c", {5, 6, 7, 8}}, {"d", {}}};
    std::vector<uint8_t> payload;
    // The pointer and the size come from two separate packings. This works because equal entries
    // pack to equal sizes and both temporaries live until the call is done.
    ASSERT_TRUE(
        UnwrapBlob(PackTreeEntries(in).data(), PackTreeEntries(in).size(), kMaxTreePayload, true, payload));
    // Offsets: count 4; a: 2+1+4+3 = 10; b: 2+1+4+1 = 8; c runs from 22 to 33.
    for (size_t cut : {size_t(23), size_t(25), size_t(28), size_t(32)}) {
        // Entry c starts at 22. A cut at 23 splits its path length, 25 falls right after the path,
        // 28 splits the contents length, and 32 lacks the last content byte. Each time a and b
        // survive and c is dropped whole.
        std::vector<uint8_t> p(payload.begin(), payload.begin() + cut);
        std::vector<TreeEntry> out = UnpackDirectoryTree(WrapBlob(p));
        ASSERT_EQ(out.size(), 2u) << cut;
        EXPECT_EQ(out[1], in[1]);
    }
    EXPECT_EQ(UnpackDirectoryTree(WrapBlob(payload)), in);

    std::vector<uint8_t> zeroCount = payload;
    // The count is little-endian, so changing byte 0 turns 4 entries into none.
    zeroCount[0] = 0;
    EXPECT_TRUE(UnpackDirectoryTree(WrapBlob(zeroCount)).empty());
    EXPECT_TRUE(UnpackDirectoryTree(WrapBlob({1, 0, 0})).empty());
    std::vector<uint8_t> twoCount = payload;
    twoCount[0] = 2;  // stops after the count
    EXPECT_EQ(UnpackDirectoryTree(WrapBlob(twoCount)).size(), 2u);
    std::vector<uint8_t> hugeCount = payload;
    // The count becomes 0xFF000004, but reading ends with the table and returns the 4 entries that
    // exist.
    hugeCount[3] = 0xFF;  // a count far beyond the table allocates nothing up front
    EXPECT_EQ(UnpackDirectoryTree(WrapBlob(hugeCount)).size(), 4u);
    // Four bytes are too few for the envelope, which needs a flag and a 4-byte length.
    EXPECT_TRUE(UnpackDirectoryTree(std::vector<uint8_t>{1, 0, 0, 0}).empty());
    std::vector<uint8_t> tooBig = {1};
    NetWriter{tooBig}.U32(kMaxTreePayload + 1);
    tooBig.resize(40, 0);
    EXPECT_TRUE(UnpackDirectoryTree(tooBig).empty());
}

TEST(BlobTreeTest, PathsThatLeaveTheTreeAreDropped)
{
    // The one acceptable path has bad ones on both sides, so a bad entry must be skipped without
    // ending the walk. Refused are parent and current-folder parts, a leading, doubled or trailing
    // slash, backslashes, colons, the empty path and an embedded zero byte.
    const std::vector<TreeEntry> in = {
        {"../up.cfg", {1}},
        {"/abs.cfg", {2}},
        {"a//b", {3}},
        {"a/./b", {4}},
        {"w\\x.cfg", {5}},
        {"c:x", {6}},
        {"", {7}},
        {"ok/fine.cfg", {8}},
        {"trail/", {9}},
        {"a/../b", {10}},
        {std::string("n\0l", 3), {11}},
    };
    std::vector<TreeEntry> out = UnpackDirectoryTree(PackTreeEntries(in));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].path, "ok/fine.cfg");
}

TEST(BlobTreeTest, BundledTcSurvivesTheTrip)
{
    const FsNode dir = NodeFromNativePath(std::string(TOVAK_DATA_DIR) + "/TC/quarndell");
    const std::vector<uint8_t> blob = PackDirectoryTree(dir);
    EXPECT_LT(blob.size(), kMaxNetPacketSize);  // fits in one message
    std::vector<TreeEntry> entries = UnpackDirectoryTree(blob);
    // Collected straight from the folder, without packing, as an independent count of what the
    // blob should hold.
    std::vector<TreeEntry> direct;
    CollectTreeEntries(dir, "", direct);
    EXPECT_EQ(entries.size(), direct.size());
    MemoryFs fs;
    for (TreeEntry& e : entries)
        fs.files[e.path] = std::move(e.contents);
    // Equal hashes cover paths and contents together, so the entries need not be compared one by
    // one.
    EXPECT_EQ(HashDirectoryTree(MakeMemoryFsRoot(fs)), HashDirectoryTree(dir));
    Common loaded;
    // Loads the TC from the unpacked copy in memory, which shows that the tree is usable without
    // being written to disk.
    EXPECT_NO_THROW(LoadTc(loaded, MakeMemoryFsRoot(fs)));
    EXPECT_EQ(loaded.weapons.size(), BundledCommon()->weapons.size());
}

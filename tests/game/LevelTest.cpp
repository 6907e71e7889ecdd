/*
 * Builds level files in memory, runs the level reader over them and checks the pixels, materials,
 * palette and true-colour layers that come out, including for files that are cut short or have
 * sizes out of range. The byte builders return vectors that are joined with `+`, and LoadBytes
 * turns the outcome of a load into two flags. The later tests draw small maps from rows of
 * characters or fill levels with random colours, then check shadows, dirt effects, sprites and the
 * search for free areas. Where recorded changes matter, tracking starts after the set-up painting,
 * so that the lists hold only what the tested call did.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <utility>
#include <string>
#include <fstream>
#include <unistd.h>

#include "GameTestCommon.h"
#include "game/Level.h"
#include "game/Rand.h"
#include "game/Kernels.h"
#include "io/Stream.h"

using namespace gametest;

namespace {

using Bytes = std::vector<uint8_t>;

// Copies the characters without the closing zero; Header adds the zero byte of its signature
// itself.
void Append(Bytes& b, const char* text) { b.insert(b.end(), text, text + std::strlen(text)); }
// Low byte first, and only the low 16 bits are kept: 4097 becomes 01 10 in hex.
void Append16(Bytes& b, int v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
// Low byte first as well, so 0xff000004 is stored as 04 00 00 ff.
void Append32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}

// The header is 13 bytes: 8 letters, a zero, then width and height of 2 bytes each. It does not
// check the sizes, so tests can ask for ones the reader must refuse.
Bytes Header(int w, int h)
{
    Bytes b;
    Append(b, "QDLEVEL2");
    b.push_back(0);
    Append16(b, w);
    Append16(b, h);
    return b;
}

// Five colours in turn from `base`, so a shifted or misplaced row shows as a wrong colour.
Bytes Pixels(int n, uint8_t base = kDirtLow)
{
    Bytes b;
    for (int i = 0; i < n; ++i)
        b.push_back(uint8_t(base + i % 5));
    return b;
}

// Channels are 6-bit values that the reader scales by 4. Entry 5 is written as 5, 6, 7 and must
// load as 20, 24, 28. The three channels differ, so a swapped order shows too.
Bytes PowerPalette()
{
    Bytes b;
    Append(b, "POWERLEVEL");
    for (int i = 0; i < 256; ++i) {
        b.push_back(uint8_t(i & 63));
        b.push_back(uint8_t((i + 1) & 63));
        b.push_back(uint8_t((i + 2) & 63));
    }
    return b;
}

// "MODERNLV", the true-colour picture and its mask for n pixels.
Bytes Modern(int n)
{
    // For n = 6 the block takes 8 + 24 + 6 = 38 bytes. Each colour carries its pixel's index, and
    // the mask alternates 0, 1 to tell neighbours apart.
    Bytes b;
    Append(b, "MODERNLV");
    for (int i = 0; i < n; ++i)
        Append32(b, 0xff000000u | uint32_t(i));
    for (int i = 0; i < n; ++i)
        b.push_back(uint8_t(i & 1));
    return b;
}

// The left side is taken by value, so the constants that the tests share stay unchanged.
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Separates the two ways a load can fail: the reader refuses the file (both false), or the data
// ends too early (threw). When it throws, `ok` is never assigned and stays false.
struct Loaded {
    bool ok = false;
    bool threw = false;
};

// Only the end of the stream is caught. Any other exception goes on to the test and fails it.
Loaded LoadBytes(Level& level, const Common& common, const Bytes& bytes, bool powerlevel = true)
{
    Settings settings;
    settings.loadPowerlevelPalette = powerlevel;
    io::MemReader reader(bytes.data(), int64_t(bytes.size()));
    Loaded r;
    try {
        r.ok = level.Load(common, settings, reader);
    } catch (const io::EndOfStream&) {
        r.threw = true;
    }
    return r;
}

// The 32-bit FNV-1a hash of the colours alone; size and materials do not enter into it.
uint32_t LevelHash(const Level& level)
{
    uint32_t h = 2166136261u;
    for (uint8_t c : level.data)
        h = (h ^ c) * 16777619u;
    return h;
}

}  // namespace

class LevelTest : public ::testing::Test {
protected:
    // Must stay above `level`, which is built from it: members are initialised in the order they
    // are declared.
    std::shared_ptr<Common> common = MakeTestCommon();
    Level level{*common};
};

TEST_F(LevelTest, ReaderHeadersAndSizes)
{
    struct Case {
        const char* name;
        Bytes bytes;
        bool ok, threw;
        int w, h;
    };
    const Bytes cutHeader = Header(3, 2);
    // A size outside 1 to 4096, or a header cut within its sizes, returns false, while missing
    // pixels throw. The cut header keeps 11 of its 13 bytes, which is the whole width and no
    // height. A file without the signature counts as raw and needs 504 * 350 = 176400 bytes.
    const Case cases[] = {
        {"raw level", Pixels(504 * 350), true, false, 504, 350},
        {"raw level one byte short", Pixels(504 * 350 - 1), false, true, 0, 0},
        {"tiny raw file", Pixels(5), false, true, 0, 0},
        {"header 3x2", Header(3, 2) + Pixels(6), true, false, 3, 2},
        {"header 1x1", Header(1, 1) + Pixels(1), true, false, 1, 1},
        {"header 4096x1", Header(4096, 1) + Pixels(4096), true, false, 4096, 1},
        {"width 0", Header(0, 5) + Pixels(10), false, false, 0, 0},
        {"width 4097", Header(4097, 1) + Pixels(4097), false, false, 0, 0},
        {"height 0", Header(5, 0), false, false, 0, 0},
        {"height 4097", Header(1, 4097) + Pixels(4097), false, false, 0, 0},
        {"header cut in the size", Bytes(cutHeader.begin(), cutHeader.begin() + 11), false, false, 0, 0},
        {"header with short pixels", Header(3, 2) + Pixels(5), false, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new level for each case, so nothing from an earlier load can make a check pass.
        Level l(*common);
        Loaded r = LoadBytes(l, *common, c.bytes);
        EXPECT_EQ(r.ok, c.ok);
        EXPECT_EQ(r.threw, c.threw);
        if (c.ok) {
            EXPECT_EQ(l.width, c.w);
            EXPECT_EQ(l.height, c.h);
            // Has to be an ASSERT, since the lines below read element 0.
            ASSERT_EQ(l.data.size(), size_t(c.w) * c.h);
            EXPECT_EQ(l.materials.size(), l.data.size());
            EXPECT_EQ(l.materials[0], common->materials[l.data[0]]);
            EXPECT_FALSE(l.ownPalette);
            EXPECT_TRUE(l.origpal == common->classicPalette);
            EXPECT_TRUE(l.displayData.empty());
        }
    }
}

TEST_F(LevelTest, RawLevelKeepsTheFirstEightBytesAsPixels)
{
    // With base 0 the file starts 0, 1, 2, 3, 4, 0, 1, 2. The reader has to look at these bytes
    // for a signature and must still deliver them as pixels.
    Bytes b = Pixels(504 * 350, 0);
    ASSERT_TRUE(LoadBytes(level, *common, b).ok);
    EXPECT_TRUE(std::equal(b.begin(), b.end(), level.data.begin()));
}

TEST_F(LevelTest, PaletteAndTrueColourBlocks)
{
    const int n = 6;
    // Palette on: POWERLEVEL read, then MODERNLV.
    ASSERT_TRUE(LoadBytes(level, *common, Header(3, 2) + Pixels(n) + PowerPalette() + Modern(n)).ok);
    EXPECT_TRUE(level.ownPalette);
    EXPECT_EQ(level.origpal[5], (PaletteEntry{5 << 2, 6 << 2, 7 << 2, 0}));
    ASSERT_EQ(level.displayData.size(), size_t(n));
    EXPECT_EQ(level.displayData[4], 0xff000004u);
    EXPECT_EQ(level.displayValid, (Bytes{0, 1, 0, 1, 0, 1}));
    EXPECT_TRUE(level.argbRamps.empty());

    // Palette off: the POWERLEVEL block is unknown data, so the file ends for the reader.
    Level off(*common);
    ASSERT_TRUE(LoadBytes(off, *common, Header(3, 2) + Pixels(n) + PowerPalette() + Modern(n), false).ok);
    EXPECT_FALSE(off.ownPalette);
    EXPECT_TRUE(off.origpal == common->classicPalette);
    EXPECT_TRUE(off.displayData.empty());

    // MODERNLV straight after the pixels is read either way.
    for (bool powerlevel : {true, false}) {
        Level l(*common);
        ASSERT_TRUE(LoadBytes(l, *common, Header(3, 2) + Pixels(n) + Modern(n), powerlevel).ok);
        EXPECT_FALSE(l.ownPalette);
        EXPECT_EQ(l.displayData.size(), size_t(n)) << powerlevel;
        EXPECT_EQ(l.displayData[0], 0xff000000u);
    }

    // A true-colour block cut short is an error.
    Bytes cut = Header(3, 2) + Pixels(n) + Modern(n);
    // Drops the last mask byte, so the picture itself is whole and only its mask is incomplete.
    cut.resize(cut.size() - 1);
    EXPECT_TRUE(LoadBytes(level, *common, cut).threw);
    // So is a palette cut short.
    Bytes pal = Header(3, 2) + Pixels(n) + PowerPalette();
    pal.resize(pal.size() - 2);
    EXPECT_TRUE(LoadBytes(level, *common, pal).threw);
    // A few stray bytes after the pixels just end the file.
    EXPECT_TRUE(LoadBytes(level, *common, Header(3, 2) + Pixels(n) + Bytes{1, 2, 3}).ok);
}

TEST_F(LevelTest, ColourRampsAreTakenOnlyWhenComplete)
{
    const int n = 6;
    // One ramp as stored: a parameter byte, a 16-bit count and 4 bytes for each colour. The count
    // is written as given, so 0 and 4097 can be tried.
    auto ramp = [](uint8_t param, int count) {
        Bytes b{param};
        Append16(b, count);
        for (int i = 0; i < count; ++i)
            Append32(b, 0xff00ff00u + uint32_t(i));
        return b;
    };
    const Bytes base = Header(3, 2) + Pixels(n) + Modern(n);
    struct Case {
        const char* name;
        Bytes tail;
        size_t ramps;
    };
    // The tail is the number of ramps, the ramps, then one animation byte for each pixel. Those
    // bytes may run from 0 up to the number of ramps: 2 is fine with two ramps and spoils the file
    // with one. Note that `Bytes(6, 0)` is six zeros, while `Bytes{0, 1}` lists its bytes.
    const Case cases[] = {
        {"two ramps", Bytes{2} + ramp(7, 3) + ramp(9, 1) + Bytes{0, 1, 2, 2, 1, 0}, 2},
        {"no ramps", Bytes{0}, 0},
        {"animation value above the count", Bytes{1} + ramp(7, 3) + Bytes{0, 1, 2, 0, 0, 0}, 0},
        {"ramp of no colours", Bytes{1} + ramp(7, 0) + Bytes(6, 0), 0},
        {"ramp of 4097 colours", Bytes{1} + ramp(7, 4097) + Bytes(6, 0), 0},
        {"animation map cut short", Bytes{1} + ramp(7, 2) + Bytes{0, 1}, 0},
        {"ramp cut short", Bytes{2} + ramp(7, 3), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Level l(*common);
        Loaded r = LoadBytes(l, *common, base + c.tail);
        // Bad or missing ramp data does not fail the load, unlike a cut in the picture or its
        // mask, which throws.
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(l.argbRamps.size(), c.ramps);
        // Ramps and animation map come together or not at all; a map without its ramps would point
        // at nothing.
        EXPECT_EQ(l.animData.size(), c.ramps ? size_t(n) : 0u);
        EXPECT_EQ(l.displayData.size(), size_t(n));  // the picture stays in every case
    }
    Level l(*common);
    ASSERT_TRUE(LoadBytes(l, *common, base + cases[0].tail).ok);
    EXPECT_EQ(l.argbRamps[0].rampParam, 7);
    EXPECT_EQ(l.argbRamps[0].colors, (std::vector<uint32_t>{0xff00ff00u, 0xff00ff01u, 0xff00ff02u}));
    EXPECT_EQ(l.animData, (Bytes{0, 1, 2, 2, 1, 0}));
}

TEST_F(LevelTest, LoadFromSettingsOpensTheFileOrFallsBackToARandomLevel)
{
    namespace fs = std::filesystem;
    // The process id keeps test runs at the same time out of each other's files.
    fs::path dir = fs::temp_directory_path() / ("tovak-level-test-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before a level is loaded from it.
    auto write = [&](const std::string& name, const Bytes& b) {
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    };
    write("small.LEV", Header(7, 5) + Pixels(35));
    write("dotted.lvl", Header(6, 4) + Pixels(24));
    // A decoy: if the reader dropped the extension of "dotted.lvl", the level would come out 9x9
    // instead of 6x4.
    write("dotted", Header(9, 9) + Pixels(81));
    write("bad.LEV", Header(4097, 2));

    struct Case {
        std::string file;
        int w, h;  // 0: random level of the settings' size
    };
    const Case cases[] = {
        {(dir / "small").string(), 7, 5},       // ".LEV" appended
        {(dir / "dotted.lvl").string(), 6, 4},  // a '.' anywhere: opened unchanged
        {(dir / "bad").string(), 0, 0},
        {(dir / "missing").string(), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Settings settings;
        settings.randomLevel = false;
        settings.levelFile = c.file;
        settings.shadow = false;
        // 40x30 matches none of the files, so this size shows that the level was generated.
        settings.randomMapWidth = 40;
        settings.randomMapHeight = 30;
        Level l(*common);
        Rand rand(5);
        l.LoadFromSettings(*common, settings, rand);
        if (c.w) {
            EXPECT_EQ(l.width, c.w);
            EXPECT_EQ(l.height, c.h);
            EXPECT_TRUE(rand == Rand(5));  // no random draws for a file
        } else {
            EXPECT_EQ(l.width, 40);
            EXPECT_EQ(l.height, 30);
        }
        // The level records what the settings asked for, not what happened: the flag stays false
        // after a fallback, and the name is kept without the added ".LEV".
        EXPECT_FALSE(l.randomLevel);
        EXPECT_EQ(l.levelFile, c.file);
        EXPECT_EQ(l.randomMapWidth, 40);
    }
    // The checks above are all EXPECTs, so a failed one does not return early and leave the
    // directory behind.
    fs::remove_all(dir);
}

TEST_F(LevelTest, RandomLevelIsReproducibleForASeed)
{
    Settings settings;
    Level a(*common), b(*common);
    Rand ra(4919), rb(4919);
    a.GenerateRandom(*common, settings, ra);
    b.GenerateRandom(*common, settings, rb);
    EXPECT_EQ(a.data, b.data);
    // Equal colours alone would not show that both runs left the generator in the same state,
    // which matters to whatever draws next.
    EXPECT_TRUE(ra == rb);
    EXPECT_EQ(a.width, 504);
    EXPECT_EQ(a.height, 350);
    for (size_t i = 0; i < a.data.size(); ++i)
        ASSERT_EQ(a.materials[i], common->materials[a.data[i]]) << i;
    // Golden values: any change in the order or number of draws, or in the painting, shows here.
    EXPECT_EQ(LevelHash(a), 2206499005u);
    // Catches what the hash cannot, such as an extra draw at the end that paints nothing.
    EXPECT_EQ(ra.last, 3237628161u);

    // Another seed gives another level.
    Level c(*common);
    Rand rc(4920);
    c.GenerateRandom(*common, settings, rc);
    EXPECT_NE(a.data, c.data);
}

TEST_F(LevelTest, TinyLevelsGenerateAndSearchSafely)
{
    // The last two sizes are out of range and must be brought into 1 to kMaxLevelSide. The first
    // pair is spelled out so that the list has a type to deduce.
    for (auto [w, h] : {std::pair{1, 1}, {2, 3}, {5, 1}, {1, 40}, {20, 2}, {0, 0}, {-3, 9000}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        Settings settings;
        settings.randomMapWidth = w;
        settings.randomMapHeight = h;
        Level l(*common);
        Rand rand(w * 31 + h);
        l.GenerateRandom(*common, settings, rand);
        EXPECT_GE(l.width, 1);
        EXPECT_GE(l.height, 1);
        EXPECT_LE(l.width, kMaxLevelSide);
        EXPECT_LE(l.height, kMaxLevelSide);
        l.ApplyShadows(*common);
        int32_t x = -99, y = -99;
        for (int fw : {1, 5, 50}) {
            // A window wider than the level can never fit. For the others both answers are
            // acceptable; the call only has to cope with levels lower than the 26 rows asked for.
            bool found = l.FindFreeArea(rand, fw, 26, x, y);
            if (fw > l.width) {
                EXPECT_FALSE(found);
            }
        }
    }
}

TEST_F(LevelTest, ResizeResetsEveryLayer)
{
    ASSERT_TRUE(LoadBytes(level, *common, Header(3, 2) + Pixels(6) + Modern(6)).ok);
    level.StartDirtyTracking();
    // Puts an entry into the dirty list; otherwise finding it empty after Resize would prove
    // nothing.
    level.SetPixel(0, 0, 5, *common);
    level.Resize(4, 4);
    EXPECT_EQ(level.data.size(), 16u);
    EXPECT_EQ(level.materials.size(), 16u);
    EXPECT_TRUE(level.displayData.empty());
    EXPECT_TRUE(level.displayValid.empty());
    EXPECT_TRUE(level.animData.empty());
    // Resize ends the tracking, so a caller that wants it must start it again afterwards.
    EXPECT_FALSE(level.dirtyTracking);
    EXPECT_TRUE(level.dirtyList.empty());
    level.SetPixel(3, 3, 1, *common);  // no stale mask or layer is touched
}

TEST_F(LevelTest, SetPixelKeepsMaterialLayerAndDirtyList)
{
    ASSERT_TRUE(LoadBytes(level, *common, Header(3, 2) + Pixels(6) + Modern(6)).ok);
    // All pixels start as shown, so each one that SetPixel hides stands out as a 0.
    level.displayValid.assign(6, 1);
    // Index 1 * 3 + 1 = 4. The mask is cleared here even though nothing is being listed yet.
    level.SetPixel(1, 1, kRock, *common);  // before tracking: not listed
    EXPECT_TRUE(level.dirtyList.empty());
    level.StartDirtyTracking();
    level.SetPixel(2, 0, kRock, *common);
    // A second write to the same pixel must not list it again: index 2 appears once below.
    level.SetPixel(2, 0, kBack, *common);
    level.SetPixelAt(0, 1, kBack, *common);
    EXPECT_EQ(level.dirtyList, (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(level.Pixel(2, 0), kBack);
    EXPECT_EQ(level.Mat(2, 0), common->materials[kBack]);
    EXPECT_EQ(level.displayValid, (Bytes{1, 1, 0, 0, 0, 1}));
    EXPECT_EQ(level.MatIndex(-1), level.outsideMaterial);
    EXPECT_EQ(level.MatIndex(6), level.outsideMaterial);
    // Column 3 is past the right edge, yet 0 * 3 + 3 is a valid index, that of pixel (0, 1). The
    // column itself has to be checked, not just the index.
    EXPECT_EQ(level.MatClamped(3, 0), level.outsideMaterial);
}

// Builds a level from rows of characters: '.' background (1), 'd' dirt (12), 'r' rock (100).
Level FromRows(const Common& common, std::initializer_list<const char*> rows)
{
    // The first row sets the width, so there must be at least one row and none may be shorter than
    // the first. A character other than 'd' or 'r' gives background.
    Level l(common);
    int h = int(rows.size()), w = int(std::strlen(*rows.begin()));
    l.Resize(w, h);
    int y = 0;
    for (const char* row : rows) {
        for (int x = 0; x < w; ++x)
            l.SetPixel(x, y, row[x] == 'd' ? kDirtLow : row[x] == 'r' ? kRock : kBack, common);
        ++y;
    }
    return l;
}

TEST_F(LevelTest, ShadowsDarkenBackgroundBelowRightOfSolid)
{
    Level l = FromRows(*common, {
                                    "dddd....",
                                    "rrrr....",
                                    "........",
                                    "........",
                                    "........",
                                    "r.......",
                                });
    // The bottom row looks up at row 2, which is open, so its colour 13 comes from the separate
    // treatment of that row and not from a shadow.
    l.ApplyShadows(*common);
    // (x, y) takes a shadow when (x + 3, y - 3) is solid: rows 3 and 4, columns up to 0.
    EXPECT_EQ(l.Pixel(0, 3), kBack + 4);  // under dirt at (3, 0)
    EXPECT_EQ(l.Pixel(0, 4), kBack + 4);  // under rock at (3, 1)
    EXPECT_EQ(l.Pixel(1, 3), kBack);      // (4, 0) is open
    // The bottom row's background becomes colour 13; the rock stays.
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(l.Pixel(x, 5), x == 0 ? kRock : 13) << x;
}

TEST_F(LevelTest, ShadowsOnDirtUnderRock)
{
    // Dirt colours 12..18 under rock lose 2, but never below 12.
    Level l = FromRows(*common, {
                                    "...rrr",
                                    "......",
                                    "......",
                                    "dddddd",
                                });
    // The other dirt is already at the lower limit and cannot show the subtraction. This pixel
    // looks at the rock at (4, 0), so 17 becomes 15.
    l.SetPixel(1, 3, 17, *common);
    l.ApplyShadows(*common);
    EXPECT_EQ(l.Pixel(0, 3), 12);  // 12 - 2 raised to 12
    EXPECT_EQ(l.Pixel(1, 3), 15);
    EXPECT_EQ(l.Pixel(3, 3), 12);  // (6, 0) is outside the scanned columns
}

TEST_F(LevelTest, CorrectShadowsClipsAndWritesTheRectBack)
{
    Level l = FromRows(*common, {
                                    "...rrr",
                                    "......",
                                    "......",
                                    "......",
                                    "......",
                                });
    l.SetPixel(1, 4, 165, *common);  // shadow colour with nothing solid above right
    // Much larger than the 6x5 level on purpose. Three rows at the top and three columns at the
    // right are left out, as their partner at (x + 3, y - 3) lies outside: x runs from 0 up to but
    // not including 3, y from 3 up to but not including 5.
    LevelRect rect{-5, -5, 50, 50};
    // The rectangle is changed in place, so a caller that needs the original area must keep a
    // copy.
    CorrectShadows(*common, l, rect);
    EXPECT_EQ(rect.x1, 0);
    EXPECT_EQ(rect.y1, 3);
    EXPECT_EQ(rect.x2, 3);
    EXPECT_EQ(rect.y2, 5);
    EXPECT_EQ(l.Pixel(0, 3), kBack + 4);
    // Its partner (4, 1) is open, so the stale shadow is taken back: 165 - 4 = 161.
    EXPECT_EQ(l.Pixel(1, 4), 161);
}

TEST_F(LevelTest, DirtEffectDigsAndNeverTouchesTheBottomRow)
{
    Level l(*common);
    l.Resize(20, 12);
    // The two kinds of dirt meet at column 10, so a single effect covers both and each must turn
    // into its own background colour.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x)
            l.SetPixel(x, y, x < 10 ? kDirtLow : kDirt2, *common);
    Rand rand(1);
    ApplyDirtEffect(*common, rand, l, 2, 2, 0);  // disc of 1 with a ring of 6 at 2..16
    EXPECT_NE(rand.last, 0u);                    // the texture picture draw is always made
    EXPECT_EQ(l.Pixel(9, 7), kBack);             // centre, first dirt becomes colour 1
    EXPECT_EQ(l.Pixel(11, 7), 2);                // second dirt becomes colour 2
    EXPECT_EQ(common->materials[l.Pixel(2, 7)] & MaterialDirt, MaterialDirt);  // ring: texture dirt
    // The 16x16 square starts at row 2 and would reach row 17, so row 11 lies well inside it and
    // is spared only by the rule for the bottom row.
    for (int x = 0; x < 20; ++x)
        EXPECT_EQ(l.Pixel(x, 11), x < 10 ? kDirtLow : kDirt2) << x;

    // Adding dirt only fills background.
    Level open(*common);
    open.Resize(16, 16);
    for (int i = 0; i < 256; ++i)
        open.SetPixel(i % 16, i / 16, i % 16 == 0 ? kRock : kBack, *common);
    // Rock in column 0 lies under the square too and must survive, while the background next to it
    // is filled.
    ApplyDirtEffect(*common, rand, open, 5, 0, 0);
    EXPECT_EQ(open.Pixel(0, 7), kRock);
    EXPECT_EQ(common->materials[open.Pixel(7, 7)], MaterialDirt);  // 6 inside: texture picture
}

TEST_F(LevelTest, SpriteStamping)
{
    Level l = FromRows(*common, {"..dr", "..dr"});
    // Two rows of four pixels, where 0 is transparent: pixel (1, 0) keeps its background and (2,
    // 1) its dirt.
    const uint8_t sprite[8] = {40, 0, 40, 40, 40, 40, 0, 40};
    DrawSpriteOnLevel(*common, l, sprite, 0, 0, 4, 2);
    // Over background or dirt the colour stays; elsewhere (rock) it is raised by 3.
    EXPECT_EQ(l.Pixel(0, 0), 40);
    EXPECT_EQ(l.Pixel(1, 0), kBack);
    EXPECT_EQ(l.Pixel(2, 0), 40);
    EXPECT_EQ(l.Pixel(3, 0), 43);
    EXPECT_EQ(l.Pixel(2, 1), kDirtLow);
    // Clipping at every side.
    DrawSpriteOnLevel(*common, l, sprite, -3, -1, 4, 2);
    DrawSprite16OnLevel(*common, l, common->largeSprites.Sprite(3), -8, -8);
    DrawSprite16OnLevel(*common, l, common->largeSprites.Sprite(3), 3, 1);
    EXPECT_EQ(l.data.size(), 8u);
}

TEST_F(LevelTest, FreeAreaRestsOnGroundAndIsPickedUniformly)
{
    // An open room over a floor of rock: every 3-wide window of the floor row is a candidate
    // once at least 4 open rows lie above it. Dirt counts as open.
    Level l = FromRows(*common, {
                                    "..........",
                                    "..........",
                                    "..........",
                                    "..........",
                                    "dddddddddd",
                                    "rrrrrrrrrr",
                                });
    // One counter for each possible x: a window of 3 in 10 columns can start at 0 to 7. The
    // ASSERTs on x come before the counter is touched, so a bad result cannot index outside the
    // array.
    int hits[8] = {};
    for (uint32_t seed = 0; seed < 400; ++seed) {
        Rand rand(seed);
        int32_t x = -1, y = -1;
        ASSERT_TRUE(l.FindFreeArea(rand, 3, 4, x, y));
        ASSERT_GE(x, 0);
        ASSERT_LE(x, 7);
        EXPECT_EQ(y, 1);  // floor row 5 minus the height
        ++hits[x];
    }
    for (int n : hits)
        EXPECT_GT(n, 20);

    // No ground below: no candidate, output untouched.
    Level air = FromRows(*common, {"......", "......", "......"});
    Rand rand(1);
    int32_t x = 123, y = 456;
    EXPECT_FALSE(air.FindFreeArea(rand, 2, 1, x, y));
    EXPECT_EQ(x, 123);
    EXPECT_EQ(y, 456);
}

// Every way of painting into the level tells the dirty list (snapshot restores) and the change
// ring (the bots' path grids) about each pixel it changes.
TEST_F(LevelTest, EveryPaintedPixelReachesTheDirtyListAndTheChangeRing)
{
    // Each case wraps one way of painting behind the same signature, so a new painting function
    // can be covered by adding a line here.
    struct Case {
        const char* what;
        std::function<void(Level&, Rand&)> paint;
    } const cases[] = {
        {"set pixel", [&](Level& l, Rand&) { l.SetPixel(5, 5, kRock, *common); }},
        {"dirt effect digging", [&](Level& l, Rand& r) { ApplyDirtEffect(*common, r, l, 2, 3, 2); }},
        {"dirt effect adding", [&](Level& l, Rand& r) { ApplyDirtEffect(*common, r, l, 5, 16, 3); }},
        {"shadow correction",
         [&](Level& l, Rand&) {
             LevelRect rect{0, 0, l.width, l.height};
             CorrectShadows(*common, l, rect);
         }},
        {"sprite",
         [&](Level& l, Rand&) { DrawSprite16OnLevel(*common, l, common->largeSprites.Sprite(3), 4, 4); }},
    };
    for (const Case& c : cases) {
        // Dirt left, background right, rock over a band so that shadows are out of date.
        Level l(*common);
        l.Resize(40, 24);
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 40; ++x) {
                // The order of these tests matters: a later one overrides the colour, so dirt
                // replaces the stale shadows on the left and rock replaces them at the top right.
                uint8_t colour = y % 5 == 0 ? 165 : uint8_t(kBack);  // 165: a stale shadow
                if (x < 16)
                    colour = kDirtLow;
                if (y < 3 && x > 20)
                    colour = kRock;
                l.SetPixel(x, y, colour, *common);
            }
        const std::vector<uint8_t> before = l.data;
        // Started only now; otherwise the set-up above would have listed every pixel and the test
        // could not fail.
        l.StartDirtyTracking();
        l.StartChangeLog();
        Rand rand(3);
        c.paint(l, rand);
        std::vector<bool> listed(before.size()), logged(before.size());
        for (int32_t i : l.dirtyList)
            listed[size_t(i)] = true;
        // Beyond its size the ring would have overwritten its oldest entries, and the loop below
        // would index past its end.
        ASSERT_LE(l.changeCount, l.changeRing.size()) << c.what;
        for (uint64_t k = 0; k < l.changeCount; ++k)
            logged[size_t(l.changeRing[size_t(k)])] = true;
        int changed = 0, unlisted = 0, unlogged = 0;
        for (size_t i = 0; i < before.size(); ++i) {
            // Checked in one direction only: every changed pixel must be reported, but a reported
            // pixel that kept its colour is allowed.
            if (l.data[i] == before[i])
                continue;
            ++changed;
            unlisted += !listed[i];
            unlogged += !logged[i];
        }
        // Without a change the two checks below would pass for nothing.
        EXPECT_GT(changed, 0) << c.what;
        EXPECT_EQ(unlisted, 0) << c.what;
        EXPECT_EQ(unlogged, 0) << c.what;
    }
}

// The wide kernels of the dirt effect and the shadow correction leave exactly what the plain
// ones do, at every edge of levels narrower and wider than their blocks, with the bookkeeping
// (shown flags, dirty list, change ring) in the same order. Colours 1 and 2, which the dirt
// effect paints as they are, have materials of their own here.
TEST_F(LevelTest, WideAndNarrowPaintingAgree)
{
    common->materials[2] = MaterialBackground;
    struct Size {
        int w, h;
    };
    // Widths below, at and just above 16, and one above 64, so that rows end within a block as
    // well as on its edge.
    const Size sizes[] = {{12, 10}, {16, 16}, {19, 17}, {33, 20}, {40, 30}, {70, 24}};
    for (const Size& size : sizes) {
        std::mt19937 gen(uint32_t(size.w * 100 + size.h));
        Level start(*common);
        start.Resize(size.w, size.h);
        const uint8_t palette[] = {kDirtLow, kDirtLow + 3, kDirt2, kRock, kBack, 165, 166, 160};
        for (int y = 0; y < size.h; ++y)
            for (int x = 0; x < size.w; ++x)
                start.SetPixel(x, y, palette[gen() % std::size(palette)], *common);
        start.displayValid.assign(start.data.size(), 1);
        // Copies of one start, so any later difference comes from the kernels. Both generators
        // below share a seed for the same reason and stay in step as long as both sides draw
        // equally often.
        Level wide = start, narrow = start;
        for (Level* l : {&wide, &narrow}) {
            l->StartDirtyTracking();
            l->StartChangeLog();
        }
        Rand wideRand(11), narrowRand(11);
        // Every edge and corner first (the effect's square at x - 7, y - 7), then anywhere.
        std::vector<std::pair<int, int>> spots;
        for (int x : {-8, -3, 2, size.w - 9, size.w - 2, size.w + 4})
            for (int y : {-8, 3, 8, size.h - 9, size.h - 2, size.h + 4})
                spots.push_back({x, y});
        // Spots reach 12 beyond each side: for a width of 12, x runs from -12 to 23.
        for (int step = 0; step < 60; ++step)
            spots.push_back(
                {int(gen() % uint32_t(size.w + 24)) - 12, int(gen() % uint32_t(size.h + 24)) - 12});
        for (size_t step = 0; step < spots.size(); ++step) {
            const int texture = int(step % 9);
            const int x = spots[step].first, y = spots[step].second;
            // Drawn outside the inner loop, so both levels get the same rectangle.
            const int rw = int(gen() % 40), rh = int(gen() % 30);
            for (bool w : {true, false}) {
                kernels::UseWide(w);
                Level& l = w ? wide : narrow;
                Rand& r = w ? wideRand : narrowRand;
                ApplyDirtEffect(*common, r, l, texture, x - 7, y - 7);
                // Built again for each level, because CorrectShadows clips it in place. With x =
                // 10 and rw = 7 it spans 7 up to but not including 14; rw = 0 still leaves one
                // column.
                LevelRect rect{x - rw / 2, y - rh / 2, x + rw / 2 + 1, y + rh / 2 + 1};
                CorrectShadows(*common, l, rect);
            }
            // The switch outlives this loop, so it is put back before the ASSERTs, which may leave
            // the test at once.
            kernels::UseWide(true);
            const std::string at =
                std::to_string(size.w) + "x" + std::to_string(size.h) + " step " + std::to_string(step);
            // Compared after every step, so the message names the first spot and texture that
            // differ, before later painting spreads the difference.
            ASSERT_EQ(wide.data, narrow.data) << at;
            ASSERT_EQ(wide.materials, narrow.materials) << at;
            ASSERT_EQ(wide.displayValid, narrow.displayValid) << at;
            ASSERT_EQ(wide.dirtyList, narrow.dirtyList) << at;
            ASSERT_EQ(wide.changeCount, narrow.changeCount) << at;
            ASSERT_EQ(wide.changeRing, narrow.changeRing) << at;
        }
        // Makes sure the steps painted something; two untouched levels would agree as well.
        EXPECT_NE(wide.data, start.data) << size.w << "x" << size.h;
    }
}

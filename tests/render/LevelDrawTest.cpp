/*
 * Tests how a level, and the things that react to it, reach a bitmap: plain, zoomed and preview
 * drawing, shadows, lines, and sprites that show only over certain background. LevelFixture holds
 * a level whose indices follow from position, so expectations can be worked out by hand. Fill and
 * SetAll write the pixels and then refresh the materials; AddTrueColour must come after them,
 * since it sizes its arrays from the level data. Small text, rope lines and sprite lookup are
 * tested without a level.
 */
#include <gtest/gtest.h>

#include "DrawTestUtil.h"
#include "game/Level.h"
#include "render/Bitmap.h"
#include "render/Sprites.h"
#include "tc/Common.h"

namespace {

// A level whose pixel (x, y) has colour (x + 10 * y) % 256, with colours 3 and 250..255
// marked as shadow-taking background.
struct LevelFixture : ::testing::Test {
    Common common;
    Level level{common};
    LevelFixture()
    {
        for (int i : {3, 250, 251, 252, 253, 254, 255})
            common.materials[i] = MaterialBackground | MaterialSeeShadow;
        common.materials[0] = 0;
        Fill(8, 6);
    }
    void Fill(int w, int h)
    {
        // Pixel (2, 1) holds 12. At 8 x 6 the highest value is 57, so only (3, 0) takes a shadow.
        level.Resize(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                level.data[x + y * w] = static_cast<uint8_t>((x + 10 * y) % 256);
        level.UpdateMaterials(common);
    }
    void SetAll(uint8_t colour)
    {
        std::fill(level.data.begin(), level.data.end(), colour);
        level.UpdateMaterials(common);
    }
    // True colour everywhere: value 0xFF000000 | index, and pixel 0 animated by ramp 1.
    void AddTrueColour()
    {
        size_t n = level.data.size();
        level.displayData.assign(n, 0);
        level.displayValid.assign(n, 1);
        for (size_t i = 0; i < n; ++i)
            level.displayData[i] = 0xFF000000u | static_cast<uint32_t>(i);
        level.displayValid[1] = 0;
        level.animData.assign(n, 0);
        level.argbRamps = {ArgbRamp{{0xFF0000AAu, 0xFF0000BBu, 0xFF0000CCu}, 1}};
        // For an animated pixel this value is an offset into the ramp. animData counts ramps from
        // 1, so 1 picks argbRamps[0] and 0 means not animated.
        level.displayData[0] = 1;
        level.animData[0] = 1;
    }
    // ox and oy are added to a bitmap position to get the level position, and the palette is the
    // bitmap's.
    LevelView View(const Bitmap& b, int ox, int oy, bool modern, int phase = 0)
    {
        return LevelView{&common, &level, b.colours, ox, oy, modern, phase};
    }
};

TEST_F(LevelFixture, LevelOneToOneIsClipped)
{
    Bitmap b = TestBitmap(10, 10);
    b.SetClip(1, 1, 9, 9);
    b.DrawLevel(level, -2, 3);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            // The level's corner lands at (-2, 3), so bitmap (1, 3) shows level (3, 0). lx needs
            // no lower bound, as x + 2 is never negative here.
            int lx = x + 2, ly = y - 3;
            bool in = x >= 1 && x < 9 && y >= 1 && y < 9 && lx < 8 && ly >= 0 && ly < 6;
            EXPECT_EQ(IndexAt(b, x, y), in ? (lx + 10 * ly) % 256 : -1) << x << "," << y;
        }
}

TEST_F(LevelFixture, TrueColourLayerOnlyInModernMode)
{
    AddTrueColour();
    Bitmap b = TestBitmap(8, 6);
    b.DrawLevel(level, 0, 0);
    EXPECT_EQ(IndexAt(b, 2, 0), 2);
    b.modernMode = 1;
    struct Case {
        int phase;
        uint32_t pixel0;
    };
    // Ramp shift 1: colour index ((phase >> 1) + 1) mod 3.
    for (Case c : {Case{0, 0xFF0000BBu}, Case{2, 0xFF0000CCu}, Case{3, 0xFF0000CCu}, Case{4, 0xFF0000AAu}}) {
        // Phases 2 and 3 both shift to 1 and give (1 + 1) % 3 = 2; phase 4 gives 3 % 3 = 0 and
        // wraps to the first colour.
        b.animationPhase = c.phase;
        b.DrawLevel(level, 0, 0);
        EXPECT_EQ(b.At(0, 0), c.pixel0) << c.phase;
        EXPECT_EQ(IndexAt(b, 1, 0), 1);  // displayValid 0 keeps the palette colour
        EXPECT_EQ(b.At(2, 0), 0xFF000002u);
        EXPECT_EQ(LevelColour(b, level, 3, 1), 0xFF000000u | 11u);
    }
    // A ramp with no colours or an index beyond the ramps falls back to the true colour.
    level.argbRamps[0].colors.clear();
    b.DrawLevel(level, 0, 0);
    EXPECT_EQ(b.At(0, 0), 1u);
    level.argbRamps[0].colors = {0xFF000001u};
    level.animData[0] = 5;
    b.DrawLevel(level, 0, 0);
    EXPECT_EQ(b.At(0, 0), 1u);
    // Shift above 31 counts as 0.
    level.animData[0] = 1;
    level.argbRamps[0] = ArgbRamp{{0xFF0000AAu, 0xFF0000BBu}, 40};
    b.animationPhase = 1;
    b.DrawLevel(level, 0, 0);
    EXPECT_EQ(b.At(0, 0), 0xFF0000AAu);  // (1 + 1) mod 2
}

TEST_F(LevelFixture, PreviewSizeAndSampling)
{
    Fill(504, 350);
    Bitmap b = TestBitmap(300, 200);
    // Each preview pixel samples the level at (2x + 1, 2y + 1): (3, 2) reads (7, 5), which holds
    // 57.
    DrawLevelPreview(b, level, 0, 0, 2, 2);
    auto pts = DrawnPoints(b);
    EXPECT_EQ(pts.size(), 252u * 175u);
    // Points sort by x first, so the last one has the largest x.
    EXPECT_EQ(pts.rbegin()->first, 251);
    EXPECT_EQ(IndexAt(b, 0, 0), (1 + 10) % 256);
    EXPECT_EQ(IndexAt(b, 3, 2), (7 + 10 * 5) % 256);

    // A rounding size whose last sample would lie outside the level.
    Fill(5, 3);
    Bitmap small = TestBitmap(10, 10);
    // 3 x 2 by size; the samples at x = 5 and y = 3 lie outside the level.
    DrawLevelPreview(small, level, 1, 1, 2, 2);
    EXPECT_EQ(DrawnPoints(small), (PointSet{{1, 1}, {2, 1}}));
    DrawLevelPreview(small, level, 0, 0, 0, 2);
}

TEST_F(LevelFixture, ZoomedLevelFillsTheBitmap)
{
    Bitmap b = TestBitmap(8, 4);
    // Bitmap (x, y) shows level (2 + x / 2, 1 + y / 2), rounded down: (7, 3) reads (5, 2), which
    // holds 25.
    b.DrawLevelZoomed(level, 2, 1, 2.0f);
    EXPECT_EQ(IndexAt(b, 0, 0), 2 + 10);
    EXPECT_EQ(IndexAt(b, 1, 1), 2 + 10);
    EXPECT_EQ(IndexAt(b, 2, 0), 3 + 10);
    EXPECT_EQ(IndexAt(b, 7, 3), 5 + 20);
    Bitmap out = TestBitmap(8, 4);
    out.DrawLevelZoomed(level, 6, 5, 1.0f);  // only (0..1, 0) lies in the level
    EXPECT_EQ(DrawnPoints(out), (PointSet{{0, 0}, {1, 0}}));
}

TEST_F(LevelFixture, SpriteInBackgroundOnlyOver160To167)
{
    SetAll(10);
    // Both ends of the range and their outer neighbours lie side by side under the sprite's second
    // row; only the first two let it show.
    level.data[2 + 1 * 8] = 160;
    level.data[3 + 1 * 8] = 167;
    level.data[4 + 1 * 8] = 168;
    level.data[5 + 1 * 8] = 159;
    const uint8_t sprite[8] = {9, 9, 9, 0, 9, 9, 9, 9};
    Bitmap b = TestBitmap(8, 6);
    View(b, 1, 0, false).DrawSpriteInBackground(b, sprite, 1, 0, 4, 2);  // level = bitmap + (1, 0)
    EXPECT_EQ(DrawnPoints(b), (PointSet{{1, 1}, {2, 1}}));
    // Positions outside the level are never drawn.
    View(b, -10, -10, false).DrawSpriteInBackground(b, sprite, 0, 0, 4, 2);
    EXPECT_EQ(DrawnPoints(b).size(), 2u);
}

TEST_F(LevelFixture, ShadowRule)
{
    struct Case {
        const char* name;
        uint8_t under;
        int expected;  // palette index drawn, -1 none
    };
    // The shadow colour is the index plus 4, left alone from 252 up so it cannot run past 255.
    const Case cases[] = {
        {"darker by four", 3, 7},
        {"unchanged from 252 up", 253, 253},
        {"at 251 plus four", 251, 255},
        {"no shadow material", 4, -1},
    };
    const uint8_t sprite[1] = {1};
    for (const Case& c : cases) {
        SetAll(c.under);
        Bitmap b = TestBitmap(8, 6);
        View(b, 0, 0, false).DrawShadow(b, sprite, 2, 2, 1, 1);
        EXPECT_EQ(IndexAt(b, 2, 2), c.expected) << c.name;
        EXPECT_EQ(DrawnPoints(b).size(), c.expected < 0 ? 0u : 1u) << c.name;
    }
    // Modern with a true colour: its channels halved, opaque.
    SetAll(3);
    AddTrueColour();
    level.displayData[2 + 2 * 8] = 0xFF80FE42u;
    Bitmap b = TestBitmap(8, 6);
    View(b, 0, 0, true).DrawShadow(b, sprite, 2, 2, 1, 1);
    EXPECT_EQ(b.At(2, 2), 0xFF407F21u);
    // A zero result is not written: a palette whose darker entry is 0.
    uint32_t zeros[256] = {};
    Bitmap z = TestBitmap(8, 6);
    // Index 3 darkens to 7, whose colour in this palette is 0; the mark shows that nothing was
    // written.
    z.At(2, 2) = 0x11111111u;
    LevelView{&common, &level, zeros, 0, 0, false, 0}.DrawShadow(z, sprite, 2, 2, 1, 1);
    EXPECT_EQ(z.At(2, 2), 0x11111111u);
}

TEST_F(LevelFixture, LineInBackgroundTakesTheLevelColour)
{
    SetAll(3);
    level.SetPixel(2, 0, 4, common);  // no shadow material: skipped
    Bitmap b = TestBitmap(8, 6);
    // The starting point is not drawn, and the level colour is used as it is, not darkened: 3 and
    // not 7.
    View(b, 0, 0, false).DrawLineInBackground(b, 0, 0, 4, 0);
    EXPECT_EQ(DrawnPoints(b), (PointSet{{1, 0}, {3, 0}, {4, 0}}));
    EXPECT_EQ(IndexAt(b, 1, 0), 3);
}

TEST(TcTextTest, SmallTextAndRopeColours)
{
    Common common;
    common.textSprites.Allocate(4, 4, 26);
    for (int k = 0; k < 26; ++k)
        common.textSprites.Sprite(k)[0] = static_cast<uint8_t>(100 + k);
    Bitmap b = TestBitmap(20, 4);
    // '1' has no sprite but still takes 4 pixels, so B lands at 2 + 2 * 4 = 10.
    DrawSmallText(b, common, "A1B", 2, 0);
    EXPECT_EQ(DrawnPoints(b), (PointSet{{2, 0}, {10, 0}}));
    EXPECT_EQ(IndexAt(b, 2, 0), 100);
    EXPECT_EQ(IndexAt(b, 10, 0), 101);

    common.constants[Constant::NRColourBegin] = 60;
    common.constants[Constant::NRColourEnd] = 63;
    Bitmap rope = TestBitmap(8, 1);
    // The start pixel is left out and the colour steps before each pixel, so x = 1 gets 61.
    // Stepping onto 63, the exclusive end, returns to 60.
    DrawRopeLine(rope, common, 0, 0, 6, 0);
    EXPECT_EQ(IndexImage(rope), (std::vector<int>{-1, 61, 62, 60, 61, 62, 60, -1}));
    // An empty colour range still draws (in the begin colour), never past it.
    common.constants[Constant::NRColourEnd] = 50;
    Bitmap bad = TestBitmap(4, 1);
    DrawRopeLine(bad, common, 0, 0, 3, 0);
    EXPECT_EQ(IndexImage(bad), (std::vector<int>{-1, 60, 60, 60}));
}

TEST(SpriteViewTest, IndexOutsideTheSetIsEmpty)
{
    SpriteSet set;
    set.Allocate(7, 7, 3);
    EXPECT_NE(SpriteOf(set, 2).pixels, nullptr);
    EXPECT_EQ(SpriteOf(set, 3).pixels, nullptr);
    EXPECT_EQ(SpriteOf(set, -1).pixels, nullptr);
    Bitmap b = TestBitmap(8, 8);
    // Has to accept a view with null pixels and draw nothing.
    b.DrawSprite(SpriteOf(set, 99), 0, 0);
    EXPECT_TRUE(DrawnPoints(b).empty());
}

}  // namespace

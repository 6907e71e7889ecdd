/*
 * Checks a bitmap's drawing calls by painting into small images and comparing the colour indices
 * that come out. A typical test makes a blank TestBitmap, may narrow its clip, draws and reads the
 * result through IndexAt, IndexImage or DrawnPoints, where -1 marks a square left undrawn.
 * Expected images are written out by hand or worked out by a plainer route, such as an unclipped
 * line cut afterwards. Clip rectangles include their first edges and exclude their second ones.
 * The last test works on raw pixel arrays instead.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "DrawTestUtil.h"
#include "render/Bitmap.h"

namespace {

struct LineCase {
    const char* name;
    int x1, y1, x2, y2;
    PointSet expected;
};

// The start is left out, so joined lines do not plot the shared point twice and a line of one
// point draws nothing. In the shallow case y should be 1/3 at x = 1 and 2/3 at x = 2, which round
// to 0 and 1.
TEST(BitmapLineTest, WalkPlotsEveryStepButTheStart)
{
    const LineCase cases[] = {
        {"shallow", 0, 0, 3, 1, {{1, 0}, {2, 1}, {3, 1}}},
        {"shallow reversed", 3, 1, 0, 0, {{2, 1}, {1, 0}, {0, 0}}},
        {"steep", 1, 0, 2, 3, {{1, 1}, {2, 2}, {2, 3}}},
        {"diagonal", 0, 0, 2, 2, {{1, 1}, {2, 2}}},
        {"vertical up", 2, 3, 2, 0, {{2, 2}, {2, 1}, {2, 0}}},
        {"horizontal left", 3, 2, 0, 2, {{2, 2}, {1, 2}, {0, 2}}},
        {"single point", 2, 2, 2, 2, {}},
    };
    for (const LineCase& c : cases) {
        Bitmap b = TestBitmap(6, 6);
        b.DrawLine(c.x1, c.y1, c.x2, c.y2, 9);
        EXPECT_EQ(DrawnPoints(b), c.expected) << c.name;
        // DrawnPoints gives positions only, so the colour of each point is checked on its own.
        for (auto [x, y] : DrawnPoints(b))
            EXPECT_EQ(IndexAt(b, x, y), 9) << c.name;
    }
}

// Clipping must not change the path: the points left inside have to be those of the whole line,
// not of a new line started at the clip edge.
TEST(BitmapLineTest, PointsOutsideTheClipAreSkipped)
{
    struct Case {
        const char* name;
        int x1, y1, x2, y2;
    };
    const Case cases[] = {
        {"through left and top", -3, -3, 9, 9}, {"through right and bottom", 9, 9, -3, -3},
        {"along top edge", -2, 2, 12, 2},       {"along bottom edge", -2, 7, 12, 7},
        {"along left edge", 2, -4, 2, 12},      {"along right edge", 7, -4, 7, 12},
        {"entirely outside", -5, 0, -1, 9},
    };
    for (const Case& c : cases) {
        Bitmap clipped = TestBitmap(10, 10);
        clipped.SetClip(2, 2, 8, 8);
        clipped.DrawLine(c.x1, c.y1, c.x2, c.y2, 5);
        // The same walk into an unclipped bitmap, cut afterwards.
        Bitmap full = TestBitmap(40, 40);
        // The shift by 15 brings negative coordinates into the larger bitmap. The cases run from
        // -5 to 12, which become 10 to 27, well within 40.
        full.DrawLine(c.x1 + 15, c.y1 + 15, c.x2 + 15, c.y2 + 15, 5);
        PointSet expected;
        for (auto [x, y] : DrawnPoints(full))
            if (x - 15 >= 2 && x - 15 < 8 && y - 15 >= 2 && y - 15 < 8)
                expected.insert({x - 15, y - 15});
        EXPECT_EQ(DrawnPoints(clipped), expected) << c.name;
    }
}

TEST(BitmapLineTest, DottedLineDrawsOnlyLowDrawsAndPicksColourFromASecondDraw)
{
    // Draws: point 1 low -> second draw high bit set (84); point 2 high -> skipped;
    // point 3 exactly the limit -> second draw high bit clear (83).
    std::vector<uint32_t> draws = {0x10u, 0x80000000u, 0x33333334u, 0x33333333u, 0x7FFFFFFFu};
    size_t next = 0;
    // The at call throws when more numbers are asked for than listed, so a surplus draw fails the
    // test as surely as a missing one.
    auto source = [&] { return draws.at(next++); };
    Bitmap b = TestBitmap(6, 3);
    b.DrawDottedLine(source, 0, 0, 3, 0);
    // Points 1 and 3 take two draws and the skipped point 2 takes one, five in all. The limit
    // 0x33333333 is about a fifth of the 32-bit range, and a draw equal to it still counts as low.
    EXPECT_EQ(next, draws.size());
    EXPECT_EQ(IndexAt(b, 1, 0), 84);
    EXPECT_EQ(IndexAt(b, 2, 0), -1);
    EXPECT_EQ(IndexAt(b, 3, 0), 83);
    EXPECT_EQ(IndexAt(b, 0, 0), -1);
}

TEST(BitmapLineTest, DottedLineOutsideTheClipMakesNoColourDraw)
{
    std::vector<uint32_t> draws = {0u, 0u, 0u};
    size_t next = 0;
    Bitmap b = TestBitmap(4, 4);
    b.SetClip(0, 0, 2, 4);
    // (1,0) inside takes two draws; (2,0) and (3,0) outside one each.
    draws.push_back(0u);
    b.DrawDottedLine([&] { return draws.at(next++); }, 0, 0, 3, 0);
    // Clipped points still take their first draw, so two for (1, 0) and one for each of the others
    // make four.
    EXPECT_EQ(next, 4u);
    EXPECT_EQ(DrawnPoints(b), (PointSet{{1, 0}}));
}

// Reference: every sprite pixel that is non-zero and inside the clip.
Bitmap ReferenceSprite(const Sprite& s, int x, int y, int clipX1, int clipY1, int clipX2, int clipY2)
{
    Bitmap b = TestBitmap(10, 10);
    for (int r = 0; r < s.height; ++r)
        for (int c = 0; c < s.width; ++c) {
            int px = x + c, py = y + r;
            // Rows are pitch bytes apart, not width, so padding at the end of a row is stepped
            // over.
            uint8_t v = s.pixels[r * s.pitch + c];
            // Index 0 is transparent and leaves the square undrawn.
            if (v && px >= clipX1 && px < clipX2 && py >= clipY1 && py < clipY2)
                b.At(px, py) = TestColours()[v];
        }
    return b;
}

TEST(BitmapSpriteTest, ClippedAtEveryEdge)
{
    // 4x3 sprite with distinct indices and one transparent pixel, pitch wider than the width.
    static const uint8_t pix[3 * 5] = {1, 2, 3, 4, 99, 5, 0, 7, 8, 99, 9, 10, 11, 12, 99};
    // The 99s sit in the padding column. One of them in the image would mean that rows were
    // stepped by the width 4 instead of the pitch 5.
    Sprite s{pix, 4, 3, 5};
    struct Case {
        const char* name;
        int x, y;
    };
    // With the clip from 2 to 7, the sprite at x = 0 keeps its columns 2 and 3, and at x = 6 its
    // columns 0 and 1. At y = 8 it starts right on the excluded edge, so nothing may show.
    const Case cases[] = {
        {"inside", 3, 3},       {"left half out", 0, 4}, {"right half out", 6, 4},
        {"top out", 3, 0},      {"bottom out", 3, 7},    {"top-left corner", 0, 1},
        {"bottom-right", 7, 6}, {"wholly left", -3, 3},  {"wholly below", 3, 8},
    };
    for (const Case& c : cases) {
        Bitmap b = TestBitmap(10, 10);
        b.SetClip(2, 2, 8, 8);
        b.DrawSprite(s, c.x, c.y);
        EXPECT_EQ(IndexImage(b), IndexImage(ReferenceSprite(s, c.x, c.y, 2, 2, 8, 8))) << c.name;
    }
}

TEST(BitmapSpriteTest, HalfOutOnTheLeftDrawsTheRightHalfFromTheClipEdge)
{
    static const uint8_t pix[4] = {1, 2, 3, 4};
    Bitmap b = TestBitmap(6, 1);
    // The clip cuts off columns 0 and 1, and reading must skip the same two source pixels.
    // Starting the source at its first pixel would show 1, 2 where 3, 4 belong.
    b.SetClip(2, 0, 6, 1);
    b.DrawSprite({pix, 4, 1, 4}, 0, 0);
    EXPECT_EQ(IndexImage(b), (std::vector<int>{-1, -1, 3, 4, -1, -1}));
}

TEST(BitmapSpriteTest, DitheredSolidSpriteIsACheckerboardAnchoredAtTheFirstDrawnPixel)
{
    std::array<uint8_t, 16> solid;
    solid.fill(7);
    Sprite s{solid.data(), 4, 4, 4};
    for (int phase : {0, 1}) {
        Bitmap b = TestBitmap(6, 6);
        b.DrawSpriteDithered(s, 1, 1, phase);
        // A square is drawn when phase, row and column add up to an odd number. Phase 0 leaves the
        // first pixel blank and draws its neighbour, and phase 1 swaps the two.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_EQ(IndexAt(b, 1 + c, 1 + r), ((phase ^ r ^ c) & 1) ? 7 : -1);
    }
    // Moving the sprite one pixel to the left across the clip edge keeps the drawn squares: the
    // pattern counts from the first drawn pixel, not from the sprite.
    Bitmap at0 = TestBitmap(6, 6), across = TestBitmap(6, 6);
    at0.SetClip(1, 0, 6, 6);
    across.SetClip(1, 0, 6, 6);
    // Both sprites draw their first pixel in column 1: this one starts there, the other loses
    // column 0 to the clip. A pattern counted from the sprite's own corner would make the two
    // images opposites.
    at0.DrawSpriteDithered(s, 1, 0, 0);
    across.DrawSpriteDithered(s, 0, 0, 0);
    for (int r = 0; r < 4; ++r)
        for (int c = 1; c < 4; ++c)
            EXPECT_EQ(IndexAt(across, c, r), IndexAt(at0, c, r)) << c << "," << r;
    // Inside the clip, moving it one pixel moves the pattern with it.
    Bitmap moved = TestBitmap(6, 6);
    // The first drawn pixel is now (2, 1), which phase 0 leaves blank, so the drawn squares begin
    // at (3, 1).
    moved.DrawSpriteDithered(s, 2, 1, 0);
    EXPECT_EQ(IndexAt(moved, 2, 1), -1);
    EXPECT_EQ(IndexAt(moved, 3, 1), 7);
}

TEST(BitmapSpriteTest, FireConeShades)
{
    // The cone is a 16 by 16 image, and the entries after the six test values stay 0, which must
    // draw nothing at any shade.
    uint8_t cone[256] = {};
    const uint8_t values[] = {50, 112, 113, 115, 117, 200};
    for (int i = 0; i < 6; ++i)
        cone[i] = values[i];
    struct Case {
        int shade;
        std::vector<int> expected;  // per value above
    };
    // Shades 0, 1 and 2 lower a value by 5, 3 and 1, and results below 112 are not drawn. At shade
    // 0, 117 becomes 112 and stays, while 115 becomes 110 and vanishes. Shades 3 and -1 leave the
    // values as they are, even the 50.
    const Case cases[] = {
        {0, {-1, -1, -1, -1, 112, 195}},     {1, {-1, -1, -1, 112, 114, 197}},
        {2, {-1, -1, 112, 114, 116, 199}},   {3, {50, 112, 113, 115, 117, 200}},
        {-1, {50, 112, 113, 115, 117, 200}},
    };
    for (const Case& c : cases) {
        Bitmap b = TestBitmap(16, 16);
        b.DrawFireCone(c.shade, cone, 0, 0);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(IndexAt(b, i, 0), c.expected[i]) << "shade " << c.shade << " value " << i;
        // Ties the number of drawn points to the visible values, so a stray pixel elsewhere in the
        // cone is caught too.
        EXPECT_EQ(DrawnPoints(b).size(),
                  static_cast<size_t>(
                      std::count_if(c.expected.begin(), c.expected.end(), [](int v) { return v >= 0; })));
    }
}

TEST(BitmapSpriteTest, ScaledSpriteSizesAndSampling)
{
    static const uint8_t pix[4] = {1, 2, 3, 4};  // 2x2
    Sprite s{pix, 2, 2, 2};
    Bitmap up = TestBitmap(6, 6);
    // At scale 2 each source pixel covers a 2 by 2 block. Square (2, 2) is one step from the
    // corner, 1 / 2 gives 0, and so it still shows the first pixel.
    up.DrawSpriteScaled(s, 1, 1, 2.0f);
    EXPECT_EQ(DrawnPoints(up).size(), 16u);
    EXPECT_EQ(IndexAt(up, 1, 1), 1);
    EXPECT_EQ(IndexAt(up, 2, 2), 1);
    EXPECT_EQ(IndexAt(up, 3, 1), 2);
    EXPECT_EQ(IndexAt(up, 4, 4), 4);

    static const uint8_t big[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    Bitmap down = TestBitmap(4, 4);
    // At half size every second pixel is taken, not an average: (1, 0) reads source column 2,
    // value 3, and (0, 1) reads row 2, value 9.
    down.DrawSpriteScaled({big, 4, 4, 4}, 0, 0, 0.5f);
    EXPECT_EQ(DrawnPoints(down), (PointSet{{0, 0}, {1, 0}, {0, 1}, {1, 1}}));
    EXPECT_EQ(IndexAt(down, 1, 0), 3);
    EXPECT_EQ(IndexAt(down, 0, 1), 9);

    Bitmap tiny = TestBitmap(4, 4);
    // Two pixels times 0.01 would round to nothing, but a sprite keeps a size of at least one
    // pixel.
    tiny.DrawSpriteScaled(s, 0, 0, 0.01f);
    EXPECT_EQ(DrawnPoints(tiny), (PointSet{{0, 0}}));

    Bitmap clipped = TestBitmap(6, 6);
    // The scaled sprite covers 1 to 4 both ways and the clip ends before 3, which leaves 2 by 2
    // squares.
    clipped.SetClip(0, 0, 3, 3);
    clipped.DrawSpriteScaled(s, 1, 1, 2.0f);
    EXPECT_EQ(DrawnPoints(clipped).size(), 4u);
}

TEST(BitmapFillTest, FillsAreClippedAndColoursClamped)
{
    Bitmap b = TestBitmap(8, 8);
    b.SetClip(1, 1, 7, 7);
    b.FillRect(-5, -5, 8, 8, 300);  // covers up to (2, 2); colour above 255 clamps
    EXPECT_EQ(DrawnPoints(b), (PointSet{{1, 1}, {2, 1}, {1, 2}, {2, 2}}));
    EXPECT_EQ(IndexAt(b, 1, 1), 255);
    b.FillBar(5, 6, 10, -4);  // two rows, but row 7 is clipped; negative colour clamps to 0
    EXPECT_EQ(IndexAt(b, 6, 6), 0);
    EXPECT_EQ(IndexAt(b, 7, 6), -1);
    EXPECT_EQ(IndexAt(b, 6, 7), -1);
    // A width of zero or less draws nothing. Square (3, 3) lies inside the clip and was not
    // touched by the fills above, so a stray pixel would show there.
    b.FillRect(3, 3, 0, 5, 1);
    b.FillRect(3, 3, -2, 5, 1);
    EXPECT_EQ(IndexAt(b, 3, 3), -1);
}

TEST(BitmapFillTest, BoxHasCutCorners)
{
    Bitmap b = TestBitmap(10, 6);
    // These arguments give a box of six columns by four rows. The two middle rows run the full
    // width, the top and bottom rows lose a square at each end, and 24 - 4 = 20 squares are drawn.
    b.DrawBox(1, 1, 4, 4, 3);  // h = 4, w = 3
    PointSet expected;
    for (int x = 1; x < 1 + 6; ++x)
        for (int y = 2; y < 4; ++y)
            expected.insert({x, y});
    for (int x = 2; x < 2 + 4; ++x) {
        expected.insert({x, 1});
        expected.insert({x, 4});
    }
    EXPECT_EQ(DrawnPoints(b), expected);
}

TEST(BitmapFillTest, ClearIgnoresClipAndClearRowsIsLimited)
{
    Bitmap b = TestBitmap(3, 4);
    b.SetClip(1, 1, 2, 2);
    b.Clear(6);
    for (int v : IndexImage(b))
        EXPECT_EQ(v, 6);
    b.ClearRows(-2, 3);  // rows -2..0 -> only row 0
    b.ClearRows(3, 10);  // rows 3.. -> only row 3
    // The clip holds only the square (1, 1), yet whole rows are emptied, so ClearRows ignores it
    // just as Clear does.
    EXPECT_EQ(IndexImage(b), (std::vector<int>{-1, -1, -1, 6, 6, 6, 6, 6, 6, -1, -1, -1}));
    b.ClearToZero();
    EXPECT_TRUE(DrawnPoints(b).empty());
}

TEST(BitmapCopyTest, CopyFromReusesAndResetsClip)
{
    Bitmap src = TestBitmap(3, 2);
    src.Clear(4);
    src.modernMode = 1;
    src.animationPhase = 17;
    Bitmap dst = TestBitmap(3, 2);
    dst.SetClip(1, 1, 2, 2);
    // Remembers where the pixels are stored: a copy between bitmaps of equal size must reuse that
    // storage, not allocate anew.
    const uint32_t* before = dst.pixels.data();
    dst.CopyFrom(src);
    EXPECT_EQ(dst.pixels.data(), before);
    EXPECT_EQ(dst.pixels, src.pixels);
    EXPECT_EQ(dst.modernMode, 1);
    EXPECT_EQ(dst.animationPhase, 17);
    // The narrow clip set above must be gone, leaving the clip at the full 3 by 2 bitmap.
    EXPECT_EQ(dst.clipX2, 3);
    EXPECT_EQ(dst.clipY1, 0);

    // With a different size the target takes on the source's dimensions, so 25 pixels shrink to 3
    // * 2 = 6.
    Bitmap other = TestBitmap(5, 5);
    other.CopyFrom(src);
    EXPECT_EQ(other.width, 3);
    EXPECT_EQ(other.pitch, 3);
    EXPECT_EQ(other.pixels.size(), 6u);
}

TEST(BitmapCopyTest, CopyRectIsClippedToTargetAndSource)
{
    Bitmap src = TestBitmap(4, 4);
    src.Clear(8);
    Bitmap dst = TestBitmap(6, 6);
    dst.SetClip(0, 0, 6, 3);
    // The position (2, 1) applies to source and target alike. The source ends at column 4, which
    // leaves columns 2 and 3, and the target's clip ends at row 3, which leaves rows 1 and 2.
    dst.CopyRect(src, 2, 1, 10, 10);
    PointSet expected;
    for (int y = 1; y < 3; ++y)
        for (int x = 2; x < 4; ++x)
            expected.insert({x, y});
    EXPECT_EQ(DrawnPoints(dst), expected);
}

TEST(BitmapFrameTest, ProgressFrameWalksThePerimeter)
{
    const int w = 5, h = 4;
    auto countIn = [](const Bitmap& b, int colour) {
        int n = 0;
        for (int v : IndexImage(b))
            n += v == colour;
        return n;
    };
    // Every perimeter point not skipped by the pattern, nothing inside.
    Bitmap empty = TestBitmap(8, 8);
    empty.DrawProgressFrame(1, 1, 20, 30, 0, 70, w, h, 0);
    Bitmap full = TestBitmap(8, 8);
    full.DrawProgressFrame(1, 1, 20, 30, 70, 70, w, h, 0);
    Bitmap zeroMax = TestBitmap(8, 8);
    // A maximum of 0 must not lead to a division by zero; the frame is drawn as if nothing were
    // done yet.
    zeroMax.DrawProgressFrame(1, 1, 20, 30, 5, 0, w, h, 0);
    // The corners belong to two sides each and are counted once: 2 * 5 + 2 * 4 - 4 = 14 points.
    int perimeter = 2 * w + 2 * h - 4;
    int drawn = 0;
    for (int k = 0; k < perimeter; ++k)
        drawn += !ProgressFrameSkips(0, k);
    // Guards the counts below: if the pattern skipped all points or none, they would say nothing
    // about the dashes.
    EXPECT_GT(drawn, 0);
    EXPECT_LT(drawn, perimeter);
    EXPECT_EQ(countIn(empty, 20), drawn);
    EXPECT_EQ(countIn(full, 30), drawn);
    EXPECT_EQ(countIn(zeroMax, 20), drawn);
    // The frame starts at 1, so its far edges fall on 1 + 5 - 1 = 5 and 1 + 4 - 1 = 4, which equal
    // w and h.
    for (auto [x, y] : DrawnPoints(full))
        EXPECT_TRUE(x == 1 || x == w || y == 1 || y == h) << x << "," << y;
    // The first point is the top-left corner, walked down the left side first.
    Bitmap half = TestBitmap(8, 8);
    // Half of 14 points is 7, so points 0 and 1 are well inside the finished part and take the
    // second colour.
    half.DrawProgressFrame(1, 1, 20, 30, 1, 2, w, h, 0);  // points 0, 1 drawn
    EXPECT_EQ(IndexAt(half, 1, 1), 30);
    EXPECT_EQ(IndexAt(half, 1, 2), 30);
    // A different pattern moves the dashes.
    Bitmap shifted = TestBitmap(8, 8);
    shifted.DrawProgressFrame(1, 1, 20, 30, 0, 70, w, h, 1);
    EXPECT_NE(IndexImage(shifted), IndexImage(empty));
}

TEST(BitmapGraphTest, BarsFromTheBaseLineAndAFrameWithoutCorners)
{
    const double values[] = {0.0, 2.4, 2.5, -1.6, 0.0};
    Bitmap b = TestBitmap(5, 10);
    // Each value has its own column, and the first and last lie under the frame. Bars include the
    // base row: 2.4 rounds to 2 and fills rows 5 up to 3, while negative values go downwards in
    // the second colour.
    b.DrawGraph(values, 10, 0, 0, 40, 41, true);  // base = 5
    EXPECT_EQ(IndexAt(b, 1, 5), 40);
    EXPECT_EQ(IndexAt(b, 1, 3), 40);
    EXPECT_EQ(IndexAt(b, 1, 2), -1);
    EXPECT_EQ(IndexAt(b, 2, 2), 40);  // 2.5 rounds to 3
    EXPECT_EQ(IndexAt(b, 3, 5), 41);
    EXPECT_EQ(IndexAt(b, 3, 7), 41);  // -1.6 rounds to -2
    EXPECT_EQ(IndexAt(b, 3, 8), -1);
    for (int x = 1; x < 4; ++x) {
        EXPECT_EQ(IndexAt(b, x, 0), 7);
        EXPECT_EQ(IndexAt(b, x, 9), 7);
    }
    for (int y = 1; y < 9; ++y) {
        EXPECT_EQ(IndexAt(b, 0, y), 7);
        EXPECT_EQ(IndexAt(b, 4, y), 7);
    }
    for (auto [x, y] : std::initializer_list<std::pair<int, int>>{{0, 0}, {4, 0}, {0, 9}, {4, 9}})
        EXPECT_EQ(IndexAt(b, x, y), -1);
}

TEST(BitmapHeatmapTest, ColourByRankAmongNonZeroCells)
{
    struct Case {
        std::vector<int> cells;
        std::vector<int> expected;
    };
    // The colours fit 104 + 16 * (smaller non-zero cells) / (all non-zero cells), rounded down. In
    // the first case 9 has two smaller cells among three, and 32 / 3 gives 10, hence 114. Equal
    // cells share a colour, negative ones are ranked too, and zeros are painted with index 0.
    const Case cases[] = {
        {{0, 5, 5, 9}, {0, 104, 104, 114}},   {{1, 2, 3, 4}, {104, 108, 112, 116}},
        {{7, 7, 7, 7}, {104, 104, 104, 104}}, {{0, 0, 0, 0}, {0, 0, 0, 0}},
        {{-3, 0, 2, 0}, {104, 0, 112, 0}},
    };
    for (const Case& c : cases) {
        Bitmap b = TestBitmap(2, 2);
        b.DrawHeatmap(0, 0, 2, 2, c.cells);
        EXPECT_EQ(IndexImage(b), c.expected);
    }
    // DrawHeatmap also takes an object with these three member names. A type local to the test can
    // be passed only because that overload is a template.
    struct Map {
        int cellsW = 2, cellsH = 1;
        std::vector<int> cells{0, 3};
    } map;
    Bitmap b = TestBitmap(4, 2);
    b.SetClip(0, 0, 2, 1);
    b.DrawHeatmap(1, 0, map);
    // The first cell is a zero and paints index 0 at column 1. The second falls on column 2,
    // outside the clip, and stays undrawn.
    EXPECT_EQ(IndexImage(b), (std::vector<int>{-1, 0, -1, -1, -1, -1, -1, -1}));
}

TEST(DownscaleBoxFilterTest, AveragesBlocksAndKeepsCornerOfEmptyBlocks)
{
    // 4x2 source into 2x1: each block 2x2.
    const uint32_t src[8] = {0x00100000, 0x00300000, 0x000000FF, 0x00000001,
                             0x00100000, 0x00300000, 0x00000000, 0x00000002};
    uint32_t out[2] = {};
    DownscaleBoxFilter(src, 4, 2, 4, out, 2, 1, 2);
    // Channels are averaged one by one: red is (0x10 + 0x30 + 0x10 + 0x30) / 4 = 0x20. Alpha comes
    // out as 0xFF although the source has 0 there.
    EXPECT_EQ(out[0], 0xFF200000u);
    // The sum is 258, and 258 / 4 is cut to 64, not rounded to 65.
    EXPECT_EQ(out[1], 0xFF000000u | ((0xFF + 1 + 0 + 2) / 4));
    // Upscaling leaves empty blocks: they take the source pixel at their corner.
    const uint32_t one[2] = {0x00123456, 0x00ABCDEF};
    uint32_t wide[4] = {};
    // Going from two pixels to four, the corner of target column x is source column x * 2 / 4,
    // which gives 0, 0, 1, 1. Without the corner rule an empty block would have a pixel count of 0
    // to divide by.
    DownscaleBoxFilter(one, 2, 1, 2, wide, 4, 1, 4);
    EXPECT_EQ(wide[0], 0xFF123456u);
    EXPECT_EQ(wide[1], 0xFF123456u);
    EXPECT_EQ(wide[2], 0xFFABCDEFu);
    EXPECT_EQ(wide[3], 0xFFABCDEFu);
}

}  // namespace

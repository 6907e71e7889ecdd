/*
 * Checks the game's integer math for exact equality with independent references. The direction
 * table is compared with floating-point sine and cosine scaled by 65536, and lengths and roots
 * with worked values up to the edge of 32 bits. The sine series is compared with the same series
 * in 128-bit arithmetic; a compiler without such integers gets a skipping test of the same name
 * instead.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/Math.h"

TEST(MathTest, SineTableHoldsRoundedValuesForAllDirections)
{
    InitSineTable();
    for (int k = 0; k < 128; ++k) {
        // A full turn has 128 steps: k = 32 gives pi / 2, whose negated sine makes entry 0 equal
        // to -65536, which is left.
        double theta = k * 2.0 * M_PI / 128.0;
        EXPECT_EQ(sineTable[k][0], int32_t(std::lround(-65536.0 * std::sin(theta)))) << k;
        EXPECT_EQ(sineTable[k][1], int32_t(std::lround(65536.0 * std::cos(theta)))) << k;
    }
    // Down, left, up, right.
    EXPECT_EQ(sineTable[0][0], 0);
    EXPECT_EQ(sineTable[0][1], 65536);
    EXPECT_EQ(sineTable[32][0], -65536);
    EXPECT_EQ(sineTable[32][1], 0);
    EXPECT_EQ(sineTable[64][0], 0);
    EXPECT_EQ(sineTable[64][1], -65536);
    EXPECT_EQ(sineTable[96][0], 65536);
    EXPECT_EQ(sineTable[96][1], 0);
}

TEST(MathTest, VectorLength)
{
    struct Case {
        int32_t a, b;
        uint32_t length;
    };
    // 46341 squared is past the signed 32-bit maximum but fits unsigned. 40000, 40000 sums to
    // 3200000000, whose root 56568.5 is cut to 56568.
    const Case cases[] = {
        {3, 4, 5},         {0, 0, 0},
        {-3, -4, 5},       {1, 1, 1},
        {65535, 0, 65535}, {46341, 0, 46341},
        {0, -7, 7},        {65536, 0, 0},  // the sum wraps to 0 in 32 bits
        {65536, 1, 1},     {40000, 40000, 56568},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VectorLength(c.a, c.b), c.length) << c.a << "," << c.b;
}

TEST(MathTest, IntSqrtIsTheFloorRoot)
{
    for (uint32_t r : {0u, 1u, 2u, 3u, 255u, 4096u, 46340u, 65534u, 65535u}) {
        uint32_t sq = r * r;
        EXPECT_EQ(IntSqrt(sq), r);
        if (sq > 0) {
            EXPECT_EQ(IntSqrt(sq - 1), r - 1);
        }
        if (r < 65535) {
            EXPECT_EQ(IntSqrt(sq + 2 * r), r);  // just below (r+1)^2
        }
    }
    // Equals 65535 * 65535 + 2 * 65535, the case the loop leaves out.
    EXPECT_EQ(IntSqrt(0xffffffffu), 65535u);
}

#if defined(__SIZEOF_INT128__)
// The series as first written, in 128-bit arithmetic.
int64_t SineSeriesWide(int64_t theta)
{
    using i128 = __int128;
    const i128 t = theta;
    // Values carry 62 fraction bits, so a product has 124 and is shifted back by 62.
    const i128 theta2 = (t * t) >> 62;
    i128 term = t, sum = t;
    for (int n = 1; n < 16 && term != 0; ++n) {
        // The divisor is 6 for n = 1 and 20 for n = 2, which builds up 3! and 5!. Shift and
        // division both round, so their order settles the low bits.
        term = -((term * theta2) >> 62) / ((2 * n) * (2 * n + 1));
        sum += term;
    }
    return int64_t(sum);
}

TEST(MathTest, SineSeriesMatchesTheWideArithmeticOverItsWholeRange)
{
    constexpr int64_t kPiOver64 = 226375608064910089LL;
    constexpr int64_t kEnd = kPiOver64 * 32;  // pi / 2
    for (int k = 0; k <= 32; ++k)
        ASSERT_EQ(SineSeries(kPiOver64 * k), SineSeriesWide(kPiOver64 * k)) << k;
    // A dense sweep with odd steps, so the low bits take every kind of value, and both ends.
    const int64_t step = kEnd / 1000003;
    for (int64_t theta = 0; theta <= kEnd; theta += step + (theta & 0xfff))
        ASSERT_EQ(SineSeries(theta), SineSeriesWide(theta)) << theta;
    for (int64_t theta : {int64_t(1), int64_t(2), kEnd - 1, kEnd})
        ASSERT_EQ(SineSeries(theta), SineSeriesWide(theta)) << theta;
    EXPECT_EQ(QuarterSine(0), 0);
    EXPECT_EQ(QuarterSine(16), 46341);
    EXPECT_EQ(QuarterSine(32), 65536);
}
#else
TEST(MathTest, SineSeriesMatchesTheWideArithmeticOverItsWholeRange)
{
    GTEST_SKIP() << "no 128-bit integers on this compiler to compare with";
}
#endif

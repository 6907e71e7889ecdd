#include <gtest/gtest.h>

#include <cmath>

#include "game/Math.h"

TEST(MathTest, SineTableHoldsRoundedValuesForAllDirections)
{
    InitSineTable();
    for (int k = 0; k < 128; ++k) {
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
    const Case cases[] = {
        {3, 4, 5},          {0, 0, 0},          {-3, -4, 5},   {1, 1, 1},
        {65535, 0, 65535},  {46341, 0, 46341},  {0, -7, 7},
        {65536, 0, 0},      // the sum wraps to 0 in 32 bits
        {65536, 1, 1},
        {40000, 40000, 56568},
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
    EXPECT_EQ(IntSqrt(0xffffffffu), 65535u);
}

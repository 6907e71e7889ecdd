// Integer directions, the logistic curve and the line-of-sight sum the bots score with.
#include <gtest/gtest.h>

#include <cstdlib>

#include "ai/AiMath.h"
#include "game/Math.h"
#include "tests/ai/AiTestCommon.h"

namespace {

constexpr int32_t D = 1 << 16;  // one of 128 directions

TEST(AiMath, Atan2CardinalAndDiagonalDirections)
{
    struct Case {
        int64_t y, x;
        int32_t expected;
    };
    const Case cases[] = {
        {0, 5, 0},        {5, 0, 32 * D},  {0, -5, 64 * D},   {-5, 0, -32 * D}, {7, 7, 16 * D},
        {-7, 7, -16 * D}, {7, -7, 48 * D}, {-7, -7, -48 * D}, {0, 0, 0},        {1, 1 << 28, 0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ai::Atan2(c.y, c.x), c.expected, 8) << c.y << "," << c.x;
}

TEST(AiMath, Atan2FollowsTheSineTableWithinAFraction)
{
    // Every table direction's vector gives back its own direction, in the table's convention
    // (x = -sin, y = cos: entry 0 points down, which is +y, a quarter turn from +x).
    for (int k = 0; k < 128; ++k) {
        int32_t a = ai::Atan2(sineTable[k][1], sineTable[k][0]);
        int32_t expected = ai::WrapAngle(int64_t(k) * D + 32 * D);
        EXPECT_LE(std::abs(ai::WrapAngle(int64_t(a) - expected)), D / 64) << k;
    }
}

TEST(AiMath, AimElevationMatchesTheDirectionTheWormShoots)
{
    // The elevation of the aim equals the elevation of the table vector the worm fires along,
    // seen from the side it faces, for both facing sides.
    for (int angle = 12; angle <= 116; ++angle) {
        int32_t dx = sineTable[angle][0], dy = sineTable[angle][1];
        int32_t fromShot = ai::ElevationTo(dx, dy);
        int32_t aim = ai::AimElevation(angle << 16);
        EXPECT_LE(std::abs(ai::WrapAngle(int64_t(aim) - fromShot)), D / 64) << angle;
    }
}

TEST(AiMath, WrapAngleKeepsTheHalfOpenRange)
{
    EXPECT_EQ(ai::WrapAngle(64 * D), 64 * D);
    EXPECT_EQ(ai::WrapAngle(-64 * D), 64 * D);
    EXPECT_EQ(ai::WrapAngle(65 * D), -63 * D);
    EXPECT_EQ(ai::WrapAngle(int64_t(300) * D), 44 * D);
    EXPECT_EQ(ai::WrapAngle(int64_t(-300) * D), -44 * D);
}

TEST(AiMath, LogisticHalfIsOddMonotoneAndBounded)
{
    EXPECT_EQ(ai::LogisticHalf(0), 0);
    EXPECT_NEAR(ai::LogisticHalf(1 << 16), 15143, 8);  // 1 / (1 + e^-1) - 1/2
    EXPECT_NEAR(ai::LogisticHalf(2 << 16), 24956, 8);
    int32_t last = 0;
    for (int64_t t = 0; t < (20 << 16); t += 977) {
        int32_t v = ai::LogisticHalf(t);
        EXPECT_GE(v, last);
        EXPECT_LT(v, 32768);
        EXPECT_EQ(ai::LogisticHalf(-t), -v);
        last = v;
    }
}

TEST(AiMath, LineObstructionCountsDirtAndRockAndStops)
{
    aitest::Arena a(100, 40, 40);
    const int y = 20;
    EXPECT_EQ(ai::LineObstruction(*a.game, 10, y, 90, y, 100), 0) << "open line";
    a.Fill(50, 0, 51, 40, fixture::Dirt);  // one column: hit once or not at all every 2 px
    a.Fill(50, 0, 52, 40, fixture::Dirt);  // two columns: exactly one sample
    EXPECT_EQ(ai::LineObstruction(*a.game, 10, y, 90, y, 100), 2);
    a.Fill(60, 0, 62, 40, fixture::Rock);
    EXPECT_EQ(ai::LineObstruction(*a.game, 10, y, 90, y, 100), 5) << "rock counts 3";
    EXPECT_EQ(ai::LineObstruction(*a.game, 10, y, 90, y, 1), 2) << "stops past the limit";
    EXPECT_EQ(ai::LineObstruction(*a.game, 10, y, 10, y, 100), 0) << "no distance";
    // Outside the level reads colour 0, background in this TC.
    EXPECT_EQ(ai::LineObstruction(*a.game, -50, -30, -10, -30, 100), 0);
}

}  // namespace
